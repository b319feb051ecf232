"""Writing an output file whole or not at all: into a temporary file beside it, renamed over it
once everything is written, so that a failure (a full disk, a number that cannot be written, an
interrupt) leaves the earlier file as it was and no cut one."""

import contextlib
import os
import stat
import tempfile

from .errors import Fail, os_message, shown


@contextlib.contextmanager
def replacing(path, mode="w", **options):
    """Opens a file to write for path; on leaving, it becomes path. A path that is not a
    regular file (/dev/null, a pipe) is written directly: there is nothing to replace; so is
    an existing file in a folder where no other file can be made."""
    try:
        target = os.path.realpath(path)
        try:
            existing = os.stat(target)
        except FileNotFoundError:
            existing = None
        direct = existing is not None and not stat.S_ISREG(existing.st_mode)
        if not direct:
            folder, name = os.path.split(target)
            try:
                fd, temporary = tempfile.mkstemp(prefix="." + name + ".", suffix=".part",
                                                 dir=folder)
            except PermissionError:
                # A writable file in a folder that is not: it can only be written in place.
                direct = existing is not None
                if not direct:
                    raise
    except OSError as e:
        raise Fail("cannot write %s: %s" % (shown(path), os_message(e)), 2)
    if direct:
        with open(path, mode, **options) as f:
            yield f
        return
    try:
        with open(fd, mode, **options) as f:
            yield f
        # The mode open() would have given: an existing file's, or what the umask allows.
        if existing is not None:
            os.chmod(temporary, stat.S_IMODE(existing.st_mode))
        else:
            umask = os.umask(0)
            os.umask(umask)
            os.chmod(temporary, 0o666 & ~umask)
        os.replace(temporary, target)
    except OSError as e:
        _remove(temporary)
        raise Fail("cannot write %s: %s" % (shown(path), os_message(e)), 2)
    except BaseException:
        _remove(temporary)
        raise


def _remove(path):
    try:
        os.unlink(path)
    except OSError:
        pass
