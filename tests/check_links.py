#!/usr/bin/python3
"""Lists the relative links of Markdown documents whose target is not there:

    check_links.py DIR      (every .md below DIR; status 1 when any link is broken)

Used on the source tree and on an installed copy of the docs, where a document must find the
others and its pictures where it was put."""

import pathlib
import re
import sys

LINK = re.compile(r"\]\(([^)\s]+)\)")


def broken(documents):
    """(document, target) of every relative link whose file does not exist."""
    found = []
    for document in documents:
        text = pathlib.Path(document).read_text(encoding="utf-8")
        # Code spans and blocks hold examples, not links.
        text = re.sub(r"```.*?```|`[^`\n]*`", "", text, flags=re.S)
        for target in LINK.findall(text):
            path = target.split("#", 1)[0]
            if not path or re.match(r"[a-z]+:", path):
                continue
            if not (pathlib.Path(document).parent / path).exists():
                found.append((str(document), target))
    return found


def main(argv):
    if len(argv) != 2:
        print("usage: check_links.py DIR", file=sys.stderr)
        return 2
    found = broken(sorted(pathlib.Path(argv[1]).rglob("*.md")))
    for document, target in found:
        print("%s: broken link %s" % (document, target))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
