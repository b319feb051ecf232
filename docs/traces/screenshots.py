#!/usr/bin/python3
"""Makes the trace page's pictures in docs/ again from a build, in headless Chromium:

    /usr/bin/python3 docs/traces/screenshots.py BUILD_DIR [OUT_DIR]

into OUT_DIR (default: docs/, over the committed ones): one per routine at a step that shows
its shape, the race of the README, a phone's view, and the playground's two where the build has
its module. They are reduced to 256 colours without dithering, which keeps them small and the
palette's colours exact."""

import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
DOCS = HERE.parent
sys.path.insert(0, str(DOCS.parent / "tests" / "report"))
import devtools  # noqa: E402
from PIL import Image  # noqa: E402

# One raster thread, nothing drawn on other threads: the anti-aliasing of a few pixels
# otherwise depends on the machine's load more often, and a picture made twice differs.
STILL = ("--disable-threaded-animation", "--disable-threaded-scrolling",
         "--disable-checker-imaging", "--disable-partial-raster", "--num-raster-threads=1",
         "--disable-features=PaintHolding")

# name, traces (sortbench-trace arguments), clock, width, mobile
SHOTS = [
    ("trace-qui", [("qui", "ran", "16", "--seed", "7")], 35, 1200, False),
    ("trace-quio", [("quio", "ran", "45", "--seed", "11")], 400, 1200, False),
    ("trace-hea", [("hea", "ran", "16", "--seed", "7")], 120, 1200, False),
    ("trace-heao", [("heao", "ran", "16", "--seed", "7")], 40, 1200, False),
    ("trace-mer", [("mer", "ran", "16", "--seed", "7")], 60, 1200, False),
    ("trace-mero", [("mero", "ran", "16", "--seed", "7")], 80, 1200, False),
    ("trace-page", [("qui", "ran", "60", "--seed", "21"), ("mer", "ran", "60", "--seed", "21")],
     520, 1400, False),
    ("trace-phone", [("hea", "ran", "16", "--seed", "7")], 120, 390, True),
]
# name, address, width: the playground, where the build has its module.
PLAYGROUND_SHOTS = [
    ("playground", "values=5,3,9,1,7,-2,8,3&methods=qui,quio,hea,mer&step=40", 1400),
    ("playground-4096", "arrangement=ran&size=4096&seed=7&methods=quio,hea&step=60000", 1400),
]


def main(build, out=DOCS):
    tracer, report = os.path.join(build, "sortbench-trace"), os.path.join(build, "sortbench-report")
    browser = shutil.which("chromium") or shutil.which("chromium-browser")
    devtools.FLAGS = devtools.FLAGS + STILL
    b = devtools.launch(browser)
    with tempfile.TemporaryDirectory() as work:
        try:
            for name, traces, clock, width, mobile in SHOTS:
                paths = []
                for k, args in enumerate(traces):
                    path = os.path.join(work, "%s-%d.json" % (name, k))
                    with open(path, "w") as f:
                        subprocess.run([tracer, *args], stdout=f, check=True)
                    paths.append(path)
                page = os.path.join(work, name + ".html")
                subprocess.run([report, "trace", *paths, "--html", page], check=True)
                url = pathlib.Path(page).as_uri() + "#step=%d" % clock
                height = 844 if mobile else 800
                devtools.open_page(b, url, width, height, mobile)
                if not mobile:
                    # The whole page, down to the step's words and the context.
                    height = int(devtools.evaluate(
                        b, "Math.ceil(document.querySelector('.keys').getBoundingClientRect()"
                           ".top) + 8"))
                    devtools.open_page(b, url, width, height, mobile)
                take(b, pathlib.Path(out) / (name + ".png"))
            page = os.path.join(work, "playground.html")
            made = subprocess.run([report, "playground", "--html", page], capture_output=True)
            for name, address, width in PLAYGROUND_SHOTS if made.returncode == 0 else ():
                url = pathlib.Path(page).as_uri() + "#" + address
                devtools.open_page(b, url, width, 800)
                devtools.evaluate(b, "playground.ready")
                height = int(devtools.evaluate(b, "document.documentElement.scrollHeight"))
                devtools.open_page(b, url, width, height)
                # The tracing time differs from run to run; the rest of the line stays.
                devtools.evaluate(b, "playground.ready.then(function () { var s = "
                                     "document.getElementById('status'); s.textContent = "
                                     "s.textContent.replace(/ in [0-9]+ ms$/, ''); })")
                take(b, pathlib.Path(out) / (name + ".png"))
        finally:
            devtools.close(b)


def take(b, shot):
    devtools.screenshot(b, str(shot))
    image = Image.open(shot).convert("RGB").quantize(
        colors=256, method=Image.Quantize.FASTOCTREE, dither=Image.Dither.NONE)
    image.save(shot, optimize=True)
    print("%s: %dx%d, %d bytes" % (shot.name, *image.size, shot.stat().st_size))


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: screenshots.py BUILD_DIR [OUT_DIR]")
    main(*sys.argv[1:])
