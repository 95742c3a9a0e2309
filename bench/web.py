#!/usr/bin/env python3
"""Figures for the browser build, each printed beside its goal (not checked); bench/web.sh runs it.

    python3 bench/web.py <web folder> <linux build dir> [--seconds N]

- the sizes of the zip beside the folder (<folder>.zip), of qbgame.wasm and of qbgame.data;
- the time from the page's navigation start to the game's first drawn frame (its first clear of
  the colour buffer), to the first animation frame after a draw, and to the first picture of its
  canvas that shows the title (the time read once the picture has come, so it is late by up to a
  look and a picture's making; a picture taken draws the page by itself, so it may come before
  that animation frame);
- frames per second of the title and of a level at 800 x 600 in headless Chromium beside the
  desktop qbgame's under an Xvfb of its own, over N seconds each (default 10). Both are counted
  the same way: a frame is a presented picture. On the page, an animation frame before which the
  game drew through WebGL since the one before (a script added ahead of the page's own wraps the
  draw calls and runs a requestAnimationFrame loop: the game's loop runs on timers, and the page
  is presented at most once an animation frame); on the desktop, an SDL_GL_SwapWindow (bench/swapcount.c, preloaded). The
  level is the first one START NEW GAME gives with the default settings. Beside the page's
  presented frames stand the frames the game drew there (clears of the colour buffer per
  second): more drawn than presented means pictures the browser never showed.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
import cdp  # noqa: E402
import scenarios  # noqa: E402
from scenarios import WIDTH, HEIGHT, on_title, lit  # noqa: E402

MiB = 1024 * 1024

# Counts the animation frames in which the canvas was drawn: window.qbFrames holds the
# performance.now() of each.
COUNTER = """
(() => {
  const drawn = {now: false};
  window.qbFrames = [];
  window.qbClears = [];
  for (const proto of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
    if (!proto) continue;
    for (const name of ['drawArrays', 'drawElements', 'clear']) {
      const real = proto.prototype[name];
      proto.prototype[name] = function (mask) {
        drawn.now = true;
        if (name === 'clear' && (mask & 0x4000)) window.qbClears.push(performance.now());
        return real.apply(this, arguments);
      };
    }
  }
  // The game's loop runs on timers (it sleeps between frames); the page is presented at
  // most once an animation frame, so a frame counts when the game drew since the last one.
  const tick = (t) => {
    if (drawn.now) window.qbFrames.push(performance.now());
    drawn.now = false;
    window.requestAnimationFrame(tick);
  };
  window.requestAnimationFrame(tick);
})();
"""


def say(text):
    print(text, flush=True)


def sizes(web):
    zip_path = os.path.normpath(web) + ".zip"
    rows = []
    if os.path.exists(zip_path):
        rows.append(("zip", os.path.getsize(zip_path), 10 * MiB))
    else:
        say(f"  (no {zip_path}: scripts/web makes it)")
    rows.append(("qbgame.wasm", os.path.getsize(os.path.join(web, "qbgame.wasm")), 8 * MiB))
    rows.append(("qbgame.data", os.path.getsize(os.path.join(web, "qbgame.data")), 16 * MiB))
    for name, size, goal in rows:
        say(f"  {name:12} {size / MiB:7.2f} MiB   (goal < {goal // MiB} MiB)")


def page_figures(web, seconds, work):
    root = os.path.join(work, "site")
    os.makedirs(root)
    os.symlink(os.path.abspath(web), os.path.join(root, "qv"))
    shot = os.path.join(work, "page.png")
    with open(os.path.join(work, "chromium.log"), "wb") as log, cdp.StaticServer(root) as server, \
            cdp.Browser(log=log) as browser:
        page = browser.page(WIDTH, HEIGHT)
        page.send("Page.addScriptToEvaluateOnNewDocument", {"source": COUNTER})
        page.send("Page.navigate", {"url": server.origin + "/qv/?seed=3"})
        end = time.monotonic() + 180
        title_at = None
        while title_at is None:
            if time.monotonic() > end:
                raise cdp.Timeout("the page showed no title in 180 s")
            now = page.evaluate("typeof window.qbFrames === 'undefined' ? -1 : performance.now()")
            if now >= 0 and page.evaluate("document.body && document.body.dataset.state") == "running":
                page.screenshot(shot, {"x": 0, "y": 0, "width": WIDTH, "height": HEIGHT})
                # The time after the picture: a picture may take long to come.
                taken = page.evaluate("performance.now()")
                if lit(shot) and on_title(shot):
                    title_at = taken
            time.sleep(0.1)
        first = page.evaluate("[window.qbClears[0], window.qbFrames[0]]")
        say(f"  page: first frame drawn {first[0] / 1000:.2f} s after navigation start (first presented "
            f"{first[1] / 1000:.2f} s), title seen at {title_at / 1000:.2f} s   (goal: title < 5 s)")

        def per_second(times):
            return (len(times) - 1) / ((times[-1] - times[0]) / 1000) if len(times) > 1 else 0.0

        def rate():
            page.evaluate("window.qbFrames.length = 0, window.qbClears.length = 0")
            time.sleep(seconds)
            return per_second(page.evaluate("window.qbFrames")), per_second(page.evaluate("window.qbClears"))

        title_fps = rate()
        page.key("ControlRight")
        wait_for_level(lambda: page.screenshot(shot, {"x": 0, "y": 0, "width": WIDTH, "height": HEIGHT}),
                       "the page")
        level_fps = rate()
        return title_fps, level_fps


def wait_for_level(grab, what):
    """After START NEW GAME: grabs pictures (grab() gives the path) until one is not the title,
    then lets the level settle for a second."""
    end = time.monotonic() + 60
    while on_title(grab()):
        if time.monotonic() > end:
            raise scenarios.Failure(f"START NEW GAME gave {what} no level in 60 s")
        time.sleep(0.2)
    time.sleep(1)


def desktop_figures(build, seconds, work, shim):
    display = scenarios.Display()
    config = os.path.join(work, "config")
    os.makedirs(os.path.join(config, "Harrowmil", "QuonbrelVesk"))
    with open(os.path.join(config, "Harrowmil", "QuonbrelVesk", "Quonbrel.cfg"), "w", newline="") as f:
        f.write(scenarios.settings_text())
    swaps = os.path.join(work, "swaps.txt")
    env = dict(os.environ, DISPLAY=display.name, XDG_CONFIG_HOME=config, QB_SEED="3", ALSOFT_DRIVERS="null",
               SDL_AUDIODRIVER="dummy", LD_PRELOAD=shim, QB_SWAP_LOG=swaps)
    env.pop("QB_TICK_SPEED", None)
    shot = os.path.join(work, "desktop.png")
    with open(os.path.join(work, "qbgame.log"), "wb") as out:
        game = subprocess.Popen([os.path.join(build, "qbgame")], env=env, stdout=out, stderr=out)
    try:
        end = time.monotonic() + 60
        window = None
        while True:
            if game.poll() is not None or time.monotonic() > end:
                raise scenarios.Failure("the desktop qbgame showed no title")
            tree = subprocess.run(["xwininfo", "-root", "-tree"], env=env, capture_output=True, text=True).stdout
            match = re.search(r'^\s*(0x[0-9a-f]+) "Quonbrel Vesk": \("qbgame"', tree, re.M)
            if match:
                window = match.group(1)
                if subprocess.run(["import", "-window", window, shot], env=env, capture_output=True).returncode == 0 \
                        and lit(shot) and on_title(shot):
                    break
            time.sleep(0.1)

        def rate():
            start = time.monotonic_ns()
            time.sleep(seconds)
            stop = time.monotonic_ns()
            with open(swaps) as f:
                times = [int(line) for line in f if line.strip()]
            times = [t for t in times if start <= t <= stop]
            return (len(times) - 1) / ((times[-1] - times[0]) / 1e9) if len(times) > 1 else 0.0

        title_fps = rate()
        subprocess.run(["xdotool", "windowfocus", "--sync", str(int(window, 16))], env=env, capture_output=True)
        subprocess.run(["xdotool", "key", "--delay", "100", "Control_R"], env=env, capture_output=True)
        def grab_desktop():
            subprocess.run(["import", "-window", window, shot], env=env, capture_output=True)
            return shot

        wait_for_level(grab_desktop, "the desktop qbgame")
        level_fps = rate()
        return title_fps, level_fps
    finally:
        scenarios.end_program(game)
        display.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("web")
    parser.add_argument("build")
    parser.add_argument("--shim", required=True, help="bench/swapcount.c built as a shared library")
    parser.add_argument("--seconds", type=float, default=10)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="qb-bench-web-")
    try:
        say("== sizes")
        sizes(args.web)
        say("== start and frames at 800x600 (headless Chromium with SwiftShader; desktop under Xvfb)")
        page = page_figures(args.web, args.seconds, work)
        desktop = desktop_figures(args.build, args.seconds, work, args.shim)
        for name, (p, drawn), d in (("title", page[0], desktop[0]), ("level", page[1], desktop[1])):
            ratio = 100 * p / d if d else 0
            say(f"  {name}: page {p:5.1f} fps ({drawn:5.1f} drawn), desktop {d:5.1f} fps, ratio {ratio:3.0f} %"
                f"   (goal: page >= 30 fps, ratio >= 50 %)")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
