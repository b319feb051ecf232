"""The one exception the command line turns into a message and an exit status."""


class Fail(Exception):
    def __init__(self, message, status=2):
        super().__init__(message)
        self.status = status


def os_message(e):
    return e.strerror or str(e)
