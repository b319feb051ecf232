"""The one exception the command line turns into a message and an exit status."""


class Fail(Exception):
    def __init__(self, message, status=2):
        super().__init__(message)
        self.status = status


def os_message(e):
    return e.strerror or str(e)


def shown(name):
    """A file name as the outputs show it: control characters (escape sequences among them,
    which a terminal would act on) written as \\xNN or \\uNNNN, and so is a backslash, so that
    the escaped form is never ambiguous."""
    out = []
    for ch in name:
        code = ord(ch)
        if ch == "\\":
            out.append("\\\\")
        elif not ch.isprintable():  # C0 and C1 controls, DEL, separators and the like
            out.append("\\x%02x" % code if code < 0x100 else
                       "\\u%04x" % code if code < 0x10000 else "\\U%08x" % code)
        else:
            out.append(ch)
    return "".join(out)
