"""The docs stay true: every tracked file is on the map of docs/architecture.md and every file
the map names exists; every relative link of a document resolves; and the generated artefacts
(the worked examples' traces and pages, the trace page's pictures) are what the build makes
of them now, byte for byte, so that a committed one cannot go stale."""

import os
import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

from helpers import REPO
from test_page import find_chromium

sys.path.insert(0, str(REPO / "tests"))
import check_links  # noqa: E402



def tracked_files():
    try:
        listed = subprocess.run(["git", "ls-files", "-z"], cwd=REPO, capture_output=True,
                                check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return None
    return [name for name in listed.decode().split("\0") if name]


def mapped_names(text):
    """The paths the map names: each heading "### dir/: ..." sets the folder of the
    backquoted names that open its bullets ("- `a`, `b`: what they are"); a name ending in /
    stands for its whole folder."""
    names, folder = set(), None
    for line in text[text.index("## Map of the files"):].splitlines():
        heading = re.match(r"### (?:`?([\w./-]+/)`?:?|Top level)", line)
        if heading:
            folder = heading.group(1) or ""
            continue
        if folder is None or not line.startswith("- `"):
            continue
        head = line[2:].split(":", 1)[0] if "`:" in line else line[2:]
        for name in re.findall(r"`([^`]+)`", head):
            names.add(folder + name)
    return names


def covered(path, names):
    return path in names or any(n.endswith("/") and path.startswith(n) for n in names)


class MapTest(unittest.TestCase):
    def setUp(self):
        self.files = tracked_files()
        if self.files is None:
            self.skipTest("not a git checkout")
        self.names = mapped_names((REPO / "docs" / "architecture.md").read_text())

    def test_every_tracked_file_is_on_the_map(self):
        # Data and seed corpora are named by their folder's line.
        missing = [f for f in self.files if not covered(f, self.names)]
        self.assertEqual(missing, [], "docs/architecture.md does not name these files")

    def test_every_file_on_the_map_exists(self):
        stale = sorted(n for n in self.names
                       if not (REPO / n).exists() and not n.endswith("/"))
        self.assertEqual(stale, [], "docs/architecture.md names files that are not there")


class LinksTest(unittest.TestCase):
    def test_every_relative_link_resolves(self):
        documents = [REPO / "README.md", *sorted((REPO / "docs").rglob("*.md"))]
        self.assertEqual(check_links.broken(documents), [])


def build_dir():
    tracer = os.environ.get("SORTBENCH_TRACE")
    return pathlib.Path(tracer).parent if tracer and os.path.exists(tracer) else None


@unittest.skipUnless(build_dir(), "SORTBENCH_TRACE names no sortbench-trace program")
class GoldenTest(unittest.TestCase):
    """A failure here means a change moved what the build makes: look at the new files and,
    when they are right, make them again with cmake --build BUILD --target docs-artefacts."""

    def assertSameFiles(self, made, committed, names):
        stale = [name for name in names
                 if (made / name).read_bytes() != (committed / name).read_bytes()]
        self.assertEqual(stale, [], "stale in %s (cmake --build BUILD --target docs-artefacts)"
                         % committed.relative_to(REPO))

    def test_worked_examples(self):
        committed = REPO / "docs" / "traces"
        with tempfile.TemporaryDirectory() as out:
            subprocess.run(["bash", str(committed / "remake.sh"), str(build_dir()), out],
                           check=True, capture_output=True)
            made = sorted(os.listdir(out))
            self.assertEqual(made, sorted(p.name for p in committed.glob("*.*")
                                          if p.suffix in (".json", ".html")))
            self.assertSameFiles(pathlib.Path(out), committed, made)

    @unittest.skipUnless(find_chromium() or os.environ.get("CI"), "needs Chromium")
    def test_screenshots(self):
        self.assertIsNotNone(find_chromium(), "CI must have Chromium: .ci/run installs it")
        committed = REPO / "docs"
        stale = None
        # Now and then a busy machine moves a few anti-aliased pixels of one picture; a picture
        # that differs three times over is stale.
        for _ in range(3):
            with tempfile.TemporaryDirectory() as out:
                subprocess.run([sys.executable, str(committed / "traces" / "screenshots.py"),
                                str(build_dir()), out], check=True, capture_output=True)
                made = sorted(os.listdir(out))
                self.assertTrue(made)
                stale = [name for name in (made if stale is None else stale)
                         if (pathlib.Path(out) / name).read_bytes()
                         != (committed / name).read_bytes()]
            if not stale:
                return
        self.fail("stale in docs: %s (cmake --build BUILD --target docs-artefacts)"
                  % ", ".join(stale))

if __name__ == "__main__":
    unittest.main()
