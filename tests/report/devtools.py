"""Headless Chromium driven over its DevTools pipe: a page opened at a given size, as a phone
or a desktop, scripts evaluated in it and screenshots taken. Only the standard library: the
protocol is JSON messages ending in a NUL byte on file descriptors 3 (to the browser) and 4."""

import base64
import fcntl
import json
import os
import select
import subprocess
import tempfile

WAIT = 120  # seconds for any one answer, page loads included

FLAGS = ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--hide-scrollbars")


def launch(browser):
    """A browser with a pipe to talk to it: a dict for send() and close()."""
    profile = tempfile.TemporaryDirectory()
    to_browser_r, to_browser_w = os.pipe()
    from_browser_r, from_browser_w = os.pipe()
    # Above 4, so that putting one end at 3 cannot close the other before it is moved to 4.
    low = (to_browser_r, from_browser_w)
    to_browser_r, from_browser_w = (fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 10) for fd in low)
    for fd in low:
        os.close(fd)
    command = [browser, *FLAGS, "--remote-debugging-pipe", "--user-data-dir=" + profile.name]
    if os.geteuid() == 0:
        command.insert(1, "--no-sandbox")

    def wire():
        # The child's descriptors 3 and 4 are the pipe's ends.
        os.dup2(to_browser_r, 3)
        os.dup2(from_browser_w, 4)
    # The sanitized build's Python tests preload the sanitizers' runtimes: the browser is not
    # ours to check, and under them it is too slow to answer.
    env = {k: v for k, v in os.environ.items() if k not in ("LD_PRELOAD", "ASAN_OPTIONS")}
    proc = subprocess.Popen(command + ["about:blank"], stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            preexec_fn=wire, pass_fds=(3, 4), env=env)
    os.close(to_browser_r)
    os.close(from_browser_w)
    return {"proc": proc, "profile": profile, "out": os.fdopen(to_browser_w, "wb"),
            "in": from_browser_r, "id": 0, "buffer": b"", "session": None,
            "events": [], "requests": []}


def _message(b):
    while b"\0" not in b["buffer"]:
        # A browser that hangs fails the test instead of stalling it.
        if not select.select([b["in"]], [], [], WAIT)[0]:
            raise RuntimeError("the browser said nothing for %d s" % WAIT)
        chunk = os.read(b["in"], 1 << 16)
        if not chunk:
            raise RuntimeError("the browser closed its pipe")
        b["buffer"] += chunk
    text, b["buffer"] = b["buffer"].split(b"\0", 1)
    message = json.loads(text)
    # Every address the page asks for, so that a test can tell it fetched nothing.
    if message.get("method") == "Network.requestWillBeSent":
        b["requests"].append(message["params"]["request"]["url"])
    return message


def send(b, method, session=True, **params):
    """Sends one command and waits for its answer; raises on an error answer."""
    b["id"] += 1
    message = {"id": b["id"], "method": method, "params": params}
    if session and b["session"]:
        message["sessionId"] = b["session"]
    b["out"].write(json.dumps(message).encode() + b"\0")
    b["out"].flush()
    while True:
        answer = _message(b)
        if answer.get("id") == b["id"]:
            if "error" in answer:
                raise RuntimeError("%s: %s" % (method, answer["error"]))
            return answer.get("result", {})
        if "method" in answer:
            b["events"].append(answer["method"])


def wait_event(b, method):
    while method not in b["events"]:
        answer = _message(b)
        if "method" in answer:
            b["events"].append(answer["method"])
    b["events"].remove(method)


def open_page(b, url, width, height, mobile=False):
    """Opens url in a tab of width x height CSS pixels (a phone's touch screen when mobile)."""
    target = send(b, "Target.createTarget", session=False, url="about:blank")["targetId"]
    b["session"] = send(b, "Target.attachToTarget", session=False, targetId=target,
                        flatten=True)["sessionId"]
    send(b, "Emulation.setDeviceMetricsOverride", width=width, height=height,
         deviceScaleFactor=2 if mobile else 1, mobile=mobile)
    if mobile:
        send(b, "Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
    send(b, "Page.enable")
    send(b, "Network.enable")
    b["events"] = []
    b["requests"] = []
    send(b, "Page.navigate", url=url)
    wait_event(b, "Page.loadEventFired")


def evaluate(b, expression):
    """The value of a script expression (a promise is waited for), as JSON makes it."""
    result = send(b, "Runtime.evaluate", expression=expression, awaitPromise=True,
                  returnByValue=True)
    if "exceptionDetails" in result:
        details = result["exceptionDetails"]
        raise RuntimeError(details.get("exception", {}).get("description") or details["text"])
    return result["result"].get("value")


# The keys a test presses: (code, Windows key code, text typed).
KEYS = {"Enter": ("Enter", 13, "\r"), "Backspace": ("Backspace", 8, None),
        "Escape": ("Escape", 27, None), "ArrowDown": ("ArrowDown", 40, None),
        "ArrowUp": ("ArrowUp", 38, None), "ArrowLeft": ("ArrowLeft", 37, None),
        "ArrowRight": ("ArrowRight", 39, None), "PageDown": ("PageDown", 34, None),
        "+": ("Equal", 187, "+"), "-": ("Minus", 189, "-"), " ": ("Space", 32, " ")}
KEYS.update({str(d): ("Digit%d" % d, 48 + d, str(d)) for d in range(10)})


def press(b, key):
    """A key pressed and let go as the keyboard sends it, to whatever has the focus."""
    code, vk, text = KEYS[key]
    down = dict(key=key, code=code, windowsVirtualKeyCode=vk)
    if text:
        send(b, "Input.dispatchKeyEvent", type="keyDown", text=text, **down)
    else:
        send(b, "Input.dispatchKeyEvent", type="rawKeyDown", **down)
    send(b, "Input.dispatchKeyEvent", type="keyUp", **down)


def click(b, x, y):
    for kind in ("mousePressed", "mouseReleased"):
        send(b, "Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)


def screenshot(b, path):
    data = send(b, "Page.captureScreenshot", format="png")["data"]
    with open(path, "wb") as f:
        f.write(base64.b64decode(data))


def close(b):
    try:
        send(b, "Browser.close", session=False)
    except (RuntimeError, OSError, ValueError):
        pass
    try:
        b["proc"].wait(timeout=20)
    except subprocess.TimeoutExpired:
        b["proc"].kill()
        b["proc"].wait()
    b["out"].close()
    os.close(b["in"])
    b["profile"].cleanup()
