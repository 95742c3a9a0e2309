#!/usr/bin/env python3
"""The browser build played in headless Chromium, against the desktop build under Xvfb.

    python3 tests/web/scenarios.py <web folder> <linux build dir> [--seed N] [--keep DIR]

The web folder (index.html, qbgame.js, qbgame.wasm, qbgame.data) is served from a sub-path
(/games/qv/) of a server on 127.0.0.1, and the page opened with ?seed=N. In order:

  a. the title appears (a lit canvas showing the logo) and, outside its moving parts, is the
     very picture the desktop's qbgame draws at 800 x 600 with QB_SEED=N;
  b. the menus take the keys (NUMBER OF FROGS 2 -> 1, frog 1's colour 0 -> 2 in FROGS SETTINGS:
     the title then equals the desktop's with those settings), Enter starts a level, and
     holding player 1's jump key lifts the frog (found by its colour) off its pad;
  c. after a reload the title still shows NUMBER OF FROGS: 1, and the settings file in the
     page's file system (kept in IndexedDB) holds both changes;
  d. no console error and no uncaught exception all along, and no request leaves the page's
     folder on the server's origin;
  f. (before e, on the title) Alt+Enter makes the page full screen, and Alt+Enter again
     leaves it;
  e. EXIT on the title leaves the page in its "thanks" state, showing its thanks note and
     nothing else (no canvas, no other note);
  g. in a second browser that starts sound only after a key or a click (the first lets sound
     start at once), the page shows "Press a key or click for sound" once the game runs, and
     a key takes the hint away and sets an AudioContext playing;
  h. in that browser, opened in a 1280 x 720 viewport, the canvas is 1280 x 720 (drawn at the
     size it is shown), the title stands in its middle with dark bars at the sides, and the
     page does not scroll;
  i. in that browser, with a standard gamepad offered through the browser's gamepad interface
     (headless Chromium has none of its own: the page is given one that the test steers), the
     pad alone goes through the menus as b's keys did, starts a level with A, and its d-pad
     lifts frog 1 off its pad.

The page's pictures are compared with the desktop's pixel by pixel, outside the title's moving
parts. The two draw through different GL implementations (SwiftShader in Chromium, Mesa's
software driver swrast_dri under Xvfb), which round texture filtering and blending apart: the
same title differs in about 66,000 pixels by one level of 255 and in some 1,200 at edges by 2
to 6 levels.
So a channel may differ by QB_WEB_LEVELS levels (default 8); the pixels that differ at all and
the largest difference are always printed. A wrong digit in a menu line differs by far more.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the checkout
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402

WIDTH, HEIGHT = 800, 600

# The parts of the 800 x 600 title that move, as x0, y0, x1, y1 (inclusive): the logo, which
# sways by a unit sideways and six up and down; the selected menu line with its marker, whose
# colour pulses; the credits, which fade in and out in turn. Measured as every pixel that
# changed over 80 pictures of 320 s of game time (QB_TICK_SPEED=64, every credit shown) at seed
# 5, with a margin of two pixels; at seeds 1 to 4 nothing outside these changed in 30 more.
MOVING = [(229, 83, 600, 200), (36, 272, 311, 295), (136, 508, 663, 559)]

# Frog 1 is given colour 2 (1.0, 0.1, 0.7): a pink that nothing else of a level shows. Its
# score in the HUD, in the same colour, stands below HUD_TOP.
HUD_TOP = 562

SETTINGS_FILE = "/home/web_user/.config/Harrowmil/QuonbrelVesk/Quonbrel.cfg"


class Failure(Exception):
    pass


def log(text):
    print("web: " + text, flush=True)


# --- Pictures ---------------------------------------------------------------------------------
def magick(*args):
    result = subprocess.run(["convert", *args], capture_output=True, text=True)
    if result.returncode != 0:
        raise Failure(f"convert {' '.join(args)}: {result.stderr.strip()}")
    return result.stdout.strip()


def lit(png):
    return magick(png, "-format", "%[fx:mean>0.02]", "info:") == "1"


def size(png):
    return magick(png, "-format", "%wx%h", "info:")


def on_title(png):
    """The logo's bright green lights the top of the picture (where g > 0.85, r < 0.5 and
    b < 0.45); a level shows none of it there."""
    logo = magick(
        png, "-crop", "100%x40%+0+0", "+repage",
        "(", "-clone", "0", "-channel", "G", "-separate", "+channel", "-threshold", "85%", ")",
        "(", "-clone", "0", "-channel", "R", "-separate", "+channel", "-negate", "-threshold", "50%", ")",
        "(", "-clone", "0", "-channel", "B", "-separate", "+channel", "-negate", "-threshold", "55%", ")",
        "-delete", "0", "-evaluate-sequence", "min", "-format", "%[fx:int(1000*mean)]", "info:",
    )
    return int(logo) > 15


def masked(png, out):
    draw = []
    for x0, y0, x1, y1 in MOVING:
        draw += ["-draw", f"rectangle {x0},{y0} {x1},{y1}"]
    magick(png, "-fill", "black", *draw, out)
    return out


def raw_rgb(png):
    return subprocess.run(["convert", png, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout


def differing(a, b, diff_png=None, levels=0):
    """(pixels that differ at all, pixels with a channel that differs by more than levels, the
    largest difference of a channel) between a and b outside the moving parts; diff_png shows
    where they differ."""
    ma, mb = masked(a, a + ".masked.png"), masked(b, b + ".masked.png")
    if diff_png:
        subprocess.run(["compare", "-metric", "AE", ma, mb, diff_png], capture_output=True)
    pa, pb = raw_rgb(ma), raw_rgb(mb)
    if len(pa) != len(pb):
        raise Failure(f"{a} and {b} are not of one size")
    differ = over = largest = 0
    for i in range(0, len(pa), 3):
        d = max(abs(pa[i] - pb[i]), abs(pa[i + 1] - pb[i + 1]), abs(pa[i + 2] - pb[i + 2]))
        if d:
            differ += 1
            over += d > levels
            largest = max(largest, d)
    return differ, over, largest


def frog(png):
    """(x, y, area) of the centre of the largest patch of frog 1's pink above the HUD, or None.
    Pink: r > 0.45, g < 0.35, b > 0.3."""
    out = magick(
        png, "-crop", f"{WIDTH}x{HUD_TOP}+0+0", "+repage",
        "(", "-clone", "0", "-channel", "R", "-separate", "+channel", "-threshold", "45%", ")",
        "(", "-clone", "0", "-channel", "G", "-separate", "+channel", "-negate", "-threshold", "65%", ")",
        "(", "-clone", "0", "-channel", "B", "-separate", "+channel", "-threshold", "30%", ")",
        "-delete", "0", "-evaluate-sequence", "min",
        "-define", "connected-components:verbose=true", "-define", "connected-components:area-threshold=1",
        "-connected-components", "8", "null:",
    )
    best = None
    for line in out.splitlines()[1:]:
        fields = line.split()
        if len(fields) >= 5 and fields[-1] == "gray(255)":
            x, y = (float(v) for v in fields[2].split(","))
            area = int(fields[3])
            if area >= 40 and (best is None or area > best[2]):
                best = (x, y, area)
    return best


# --- The desktop build under Xvfb -------------------------------------------------------------
class Display:
    """DISPLAY as given, or an Xvfb of our own, started by tests/xvfb.inc as every other test's."""

    def __init__(self):
        self.pid = None
        self.name = os.environ.get("DISPLAY")
        if self.name:
            return
        xvfb_inc = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "xvfb.inc")
        # The server outlives the shell that started it (its output goes to /dev/null, so the
        # pipe closes when the shell ends); close() stops it.
        started = subprocess.run(
            ["bash", "-c", 'source "$0" && xvfb_start && echo "$DISPLAY $XVFB_PID"', xvfb_inc],
            capture_output=True, text=True,
        )
        fields = started.stdout.split()
        if started.returncode != 0 or len(fields) != 2:
            raise Failure(f"Xvfb did not start {started.stderr.strip()}".strip())
        self.name, self.pid = fields[0], int(fields[1])

    def close(self):
        if self.pid:
            try:
                os.kill(self.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            self.pid = None


def settings_text(game=None):
    text = '<Graphics>\r\n <resx type="Integer">800</resx>\r\n <resy type="Integer">600</resy>\r\n</Graphics>\r\n'
    if game:
        text += "<Game>\r\n"
        for key, value in game.items():
            text += f' <{key} type="Integer">{value}</{key}>\r\n'
        text += "</Game>\r\n"
    return text


def steady(grab, out, what, timeout=60):
    """Grabs pictures (grab(path)) until the title shows and two in a row agree outside the
    moving parts; leaves the last one in out."""
    end = time.monotonic() + timeout
    previous = out + ".previous.png"
    have_previous = False
    while time.monotonic() < end:
        if grab(out) and lit(out) and on_title(out):
            if have_previous and differing(previous, out)[0] == 0:
                return out
            shutil.copy(out, previous)
            have_previous = True
        time.sleep(0.2)
    raise Failure(f"{what}: no steady title picture in {timeout} s")


def end_program(process):
    """Asks the desktop program to end, as closing its window would; kills it after 30 s."""
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=30)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def linux_title(build, seed, game, display, work, name):
    """The desktop qbgame's title at 800 x 600 with that seed and those Game settings."""
    config = os.path.join(work, name + "-config")
    os.makedirs(os.path.join(config, "Harrowmil", "QuonbrelVesk"))
    with open(os.path.join(config, "Harrowmil", "QuonbrelVesk", "Quonbrel.cfg"), "w", newline="") as f:
        f.write(settings_text(game))
    env = dict(os.environ, DISPLAY=display.name, XDG_CONFIG_HOME=config, QB_SEED=str(seed),
               ALSOFT_DRIVERS="null", SDL_AUDIODRIVER="dummy")
    env.pop("QB_TICK_SPEED", None)
    with open(os.path.join(work, name + ".log"), "wb") as out:
        game_process = subprocess.Popen([os.path.join(build, "qbgame")], env=env, stdout=out, stderr=out)
    try:
        window = None
        end = time.monotonic() + 60
        while window is None:
            if game_process.poll() is not None:
                raise Failure(f"the desktop qbgame ended during start-up: {open(out.name).read()}")
            if time.monotonic() > end:
                raise Failure("the desktop qbgame showed no window")
            tree = subprocess.run(["xwininfo", "-root", "-tree"], env=env, capture_output=True, text=True).stdout
            match = re.search(r'^\s*(0x[0-9a-f]+) "Quonbrel Vesk": \("qbgame"', tree, re.M)
            if match:
                window = match.group(1)
            else:
                time.sleep(0.1)

        def grab(path):
            # A window not yet mapped cannot be grabbed.
            return subprocess.run(["import", "-window", window, path], env=env, capture_output=True).returncode == 0

        shot = steady(grab, os.path.join(work, name + ".png"), "the desktop qbgame")
        if size(shot) != f"{WIDTH}x{HEIGHT}":
            raise Failure(f"the desktop qbgame's window is {size(shot)}, not {WIDTH}x{HEIGHT}")
        return shot
    finally:
        end_program(game_process)


# --- The page ---------------------------------------------------------------------------------
class Game:
    """The page in the browser, with the game's keys and pictures of its canvas."""

    # Player 1's default keys (the menus take them too): the arrows, right Ctrl to choose.
    UP, DOWN, LEFT, RIGHT, SELECT = "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "ControlRight"

    def __init__(self, page, work, keep):
        self.page = page
        self.work = work
        self.keep = keep
        self.shots = 0

    def grab(self, path):
        return self.page.screenshot(path, {"x": 0, "y": 0, "width": WIDTH, "height": HEIGHT})

    def keep_shot(self, path, name):
        if self.keep:
            shutil.copy(path, os.path.join(self.keep, name + ".png"))

    def state(self):
        return self.page.evaluate("document.body.dataset.state")

    def canvas_size(self):
        return self.page.evaluate(
            "(() => { const c = document.getElementById('canvas'); const r = c.getBoundingClientRect();"
            " return [c.width, c.height, r.x, r.y, r.width, r.height]; })()"
        )

    def title(self, name):
        """Waits for the page to run and show a steady title; the picture's path."""
        self.page.wait_for("document.body.dataset.state !== 'loading'", timeout=180, what="the game's start")
        if self.state() != "running":
            raise Failure(f"the page's state is {self.state()!r}, not 'running': {self.page.errors()}")
        shot = steady(self.grab, os.path.join(self.work, name + ".png"), "the page", timeout=120)
        self.keep_shot(shot, name)
        return shot

    def press(self, key, times=1):
        self.page.key(key, times=times)

    def wait_picture(self, test, what, timeout=60):
        end = time.monotonic() + timeout
        path = os.path.join(self.work, "probe.png")
        while time.monotonic() < end:
            self.grab(path)
            if test(path):
                return path
            time.sleep(0.1)
        self.keep_shot(path, "failed-" + re.sub(r"\W+", "_", what))
        raise Failure(f"{what}: not seen in {timeout} s")

    def settings(self):
        """The settings file as the page's file system holds it ('' when there is none)."""
        return self.page.evaluate(
            f"(() => {{ try {{ return FS.readFile({SETTINGS_FILE!r}, {{encoding: 'utf8'}}); }} catch (e) {{ return ''; }} }})()"
        )

    def require_fs(self):
        """The build exports FS: a page without it has lost what keeps the settings."""
        if self.page.evaluate("typeof FS") != "object":
            raise Failure("the page has no FS (the build exports it): its settings cannot be read")


def setting(text, key):
    match = re.search(r"<%s [^>]*>\s*([^<\s]*)\s*</%s>" % (key, key), text or "")
    return match.group(1) if match else None


class Checks:
    """The scenarios' outcomes. A picture that differs is noted and the run goes on (the
    later scenarios do not need it); a state that does not come ends the run."""

    NAMES = {"a": "title", "b": "menus, level and frog", "c": "settings kept over a reload",
             "f": "full screen", "e": "EXIT", "d": "console and requests", "g": "sound waits for the player",
             "h": "a wide viewport", "i": "a gamepad"}

    def __init__(self):
        self.reached = []
        self.failures = {}

    def start(self, scenario):
        self.reached.append(scenario)

    def fail(self, scenario, text):
        log(f"FAIL: {scenario}. {text}")
        self.failures.setdefault(scenario, []).append(text)

    def summary(self):
        passed = [s for s in self.NAMES if s in self.reached and s not in self.failures]
        for scenario, name in self.NAMES.items():
            outcome = "passed" if scenario in passed else "FAILED" if scenario in self.reached else "not reached"
            log(f"{scenario}. {name}: {outcome}")
        return len(passed), len(self.NAMES) - len(passed)


def compare_titles(checks, scenario, web, linux, name, work, keep, levels):
    diff_png = os.path.join(work, name + "-diff.png")
    differ, over, largest = differing(web, linux, diff_png, levels)
    log(f"{scenario}. {name}: outside the moving parts {differ} pixels differ from the desktop's title, "
        f"by {largest} levels at most; {over} by more than {levels}")
    if keep:
        shutil.copy(diff_png, os.path.join(keep, name.replace(" ", "-") + "-diff.png"))
    if over:
        checks.fail(scenario, f"{name}: the page's title differs from the desktop's in {over} pixels "
                    f"by more than {levels} levels")


def run(args):
    work = tempfile.mkdtemp(prefix="qb-web-")
    keep = args.keep
    if keep:
        os.makedirs(keep, exist_ok=True)
    levels = int(os.environ.get("QB_WEB_LEVELS", "8"))
    changed = {"NumberOfFrogs": 1, "Frog1_color": 2}
    checks = Checks()
    display = None
    try:
        display = Display()
        linux_default = linux_title(args.build, args.seed, None, display, work, "linux-title")
        linux_changed = linux_title(args.build, args.seed, changed, display, work, "linux-title-changed")
        if keep:
            for shot in (linux_default, linux_changed):
                shutil.copy(shot, os.path.join(keep, os.path.basename(shot)))
    except Failure as failure:
        checks.start("a")
        checks.fail("a", f"the desktop's title to compare with: {failure}")
        log(f"the pictures are left in {work}")
        return checks.summary()
    finally:
        if display:
            display.close()

    # The folder served from a sub-path: it must work from any path.
    root = os.path.join(work, "site")
    os.makedirs(os.path.join(root, "games"))
    os.symlink(os.path.abspath(args.web), os.path.join(root, "games", "qv"))
    with open(os.path.join(keep or work, "chromium.log"), "wb") as browser_log, \
            cdp.StaticServer(root) as server, cdp.Browser(log=browser_log) as browser:
        page = browser.page(WIDTH, HEIGHT)
        game = Game(page, work, keep)
        folder = server.origin + "/games/qv/"
        scenario = "a"
        try:
            checks.start("a")
            page.navigate(f"{folder}?seed={args.seed}")
            web_title = game.title("web-title")
            canvas = game.canvas_size()
            if canvas[:2] != [WIDTH, HEIGHT] or canvas[4:] != [WIDTH, HEIGHT]:
                checks.fail("a", f"the canvas is {canvas[0]}x{canvas[1]} drawn over {canvas[4]}x{canvas[5]}, "
                            f"not {WIDTH}x{HEIGHT} over the whole page")
            compare_titles(checks, "a", web_title, linux_default, "title", work, keep, levels)

            scenario = "b"
            checks.start("b")
            game.press(Game.DOWN)  # NUMBER OF FROGS
            game.press(Game.LEFT)  # 2 -> 1
            game.press(Game.DOWN)  # FROGS SETTINGS
            game.press(Game.SELECT)
            game.press(Game.DOWN)  # FROG 1 COLOR
            game.press(Game.RIGHT, 2)  # 0 -> 2
            game.press(Game.DOWN)  # RETURN TO MENU
            game.press(Game.SELECT)  # back on FROGS SETTINGS
            game.press(Game.UP, 2)  # START NEW GAME
            menus = game.title("web-title-changed")
            compare_titles(checks, "b", menus, linux_changed, "title after the menus", work, keep, levels)
            game.press("Enter")  # a new player's first choice: Enter chooses beside the tongue keys
            game.wait_picture(lambda p: not on_title(p), "a level after Enter on START NEW GAME")
            log("b. Enter on START NEW GAME started a level")
            rest = frog_at_rest(game)
            log(f"b. frog 1 rests at ({rest[0]:.0f}, {rest[1]:.0f})")
            highest = jump(game, rest)
            if highest is None or rest[1] - highest < LIFT:
                checks.fail("b", f"holding player 1's jump key did not lift frog 1 (resting at y {rest[1]:.0f}, "
                            f"highest seen {highest})")
            else:
                log(f"b. holding player 1's jump key lifted frog 1 by {rest[1] - highest:.0f} pixels")

            scenario = "c"
            checks.start("c")
            game.require_fs()
            page.wait_for(
                f"(() => {{ try {{ return /NumberOfFrogs[^>]*>\\s*1\\s*</.test(FS.readFile({SETTINGS_FILE!r}, {{encoding: 'utf8'}})); }}"
                " catch (e) { return false; } })()",
                timeout=30, what="the settings file with NumberOfFrogs 1",
            )
            page.reload()
            reloaded = game.title("web-title-reloaded")
            compare_titles(checks, "c", reloaded, linux_changed, "title after a reload", work, keep, levels)
            game.require_fs()
            text = game.settings()
            got = {key: setting(text, key) for key in changed}
            if got != {key: str(value) for key, value in changed.items()}:
                checks.fail("c", f"after a reload the settings file holds {got}, not {changed}:\n{text}")
            else:
                log(f"c. after a reload the settings file holds {got}")

            scenario = "f"
            checks.start("f")
            for want, what in (("!== null", "full screen"), ("=== null", "the page again")):
                page.chord("AltLeft", "Enter", 1)
                page.wait_for(f"document.fullscreenElement {want}", timeout=10, what=f"Alt+Enter: {what}")
            log("f. Alt+Enter made the page full screen, and again left it")

            scenario = "e"
            checks.start("e")
            game.press(Game.UP)  # EXIT
            game.press(Game.SELECT)
            page.wait_for("document.body.dataset.state === 'thanks'", timeout=30, what="the page's thanks state")
            game.keep_shot(game.grab(os.path.join(work, "thanks.png")), "web-thanks")
            # The page then shows its thanks note and nothing else: no game, no other note.
            shown = page.evaluate(
                "(() => { const c = document.getElementById('canvas'), t = document.getElementById('thanks');"
                " return {text: document.body.innerText.trim(), thanks: t ? t.innerText.trim() : '',"
                " canvas: !!c && c.getClientRects().length > 0}; })()"
            )
            if not re.match(r"(?i)thanks for playing", shown["thanks"]) or shown["text"] != shown["thanks"]:
                checks.fail("e", f"the page in its thanks state shows {shown['text']!r}, not only its thanks note")
            elif shown["canvas"]:
                checks.fail("e", "the page in its thanks state still shows the game's canvas")
            else:
                log(f"e. EXIT left the page in its thanks state, showing only {shown['text']!r}")
        except (Failure, cdp.Timeout, cdp.ProtocolError) as failure:
            checks.fail(scenario, str(failure))

        # d. The console and the requests, over all of the above.
        checks.start("d")
        for problem in report(page, server, folder):
            checks.fail("d", problem)
    second_browser(args.web, work, keep, checks)
    if checks.failures and not keep:
        log(f"the pictures are left in {work}")
    else:
        shutil.rmtree(work, ignore_errors=True)
    return checks.summary()


# Runs before the page's scripts: keeps every AudioContext made in window.qbAudio.
AUDIO_CONTEXTS = """
(() => {
  const Original = window.AudioContext;
  window.qbAudio = [];
  if (!Original) return;
  const Kept = function (options) { const c = new Original(options); window.qbAudio.push(c); return c; };
  Kept.prototype = Original.prototype;
  window.AudioContext = Kept;
})();
"""
SOUND_HINT = ("document.body.classList.contains('silent')"
              " && getComputedStyle(document.getElementById('sound')).display !== 'none'")


WIDE = (1280, 720)


def second_browser(web, work, keep, checks):
    """g, h and i, in a browser of their own."""
    with open(os.path.join(keep or work, "chromium-silent.log"), "wb") as browser_log, \
            cdp.StaticServer(web) as server, cdp.Browser(log=browser_log, autoplay=False) as browser:
        page = browser.page(WIDTH, HEIGHT)
        page.send("Page.addScriptToEvaluateOnNewDocument", {"source": AUDIO_CONTEXTS})
        for scenario, check in (("g", sound_waits), ("h", wide_viewport), ("i", gamepad)):
            checks.start(scenario)
            try:
                check(page, server, Game(page, work, keep), checks)
            except (Failure, cdp.Timeout, cdp.ProtocolError) as failure:
                checks.fail(scenario, str(failure))
        if page.errors():
            checks.fail("i", "errors on the console: " + " | ".join(page.errors()))


def sound_waits(page, server, game, checks):
    """g. In a browser that starts sound only for a player's key or click, the page shows its
    hint once the game runs; a key takes the hint away and sets an AudioContext playing, on
    which the title's music plays."""
    page.navigate(server.origin + "/")
    page.wait_for("document.body.dataset.state === 'running' && window.qbAudio.length > 0",
                  timeout=180, what="the game's start with an AudioContext")
    page.wait_for(SOUND_HINT, timeout=30, what="the hint to press a key for sound")
    states = page.evaluate("window.qbAudio.map(c => c.state)")
    if "running" in states:
        checks.fail("g", f"an AudioContext plays before any key ({states}) while the hint shows")
    page.key("ArrowDown")
    page.wait_for(f"!({SOUND_HINT}) && window.qbAudio.some(c => c.state === 'running')",
                  timeout=30, what="sound playing and the hint gone after a key")
    # The title's music is one of the game's OpenAL sources, playing (AL_PLAYING, 0x1012) on
    # the running context.
    page.wait_for("AL.currentCtx && AL.currentCtx.audioCtx.state === 'running' && "
                  "Object.values(AL.currentCtx.sources).some(s => s.state === 0x1012)",
                  timeout=30, what="the title's music playing through OpenAL")
    log(f"g. the hint showed until a key; then the AudioContexts were {page.evaluate('window.qbAudio.map(c => c.state)')}")


def wide_viewport(page, server, game, checks):
    """h. Opened in a 1280 x 720 viewport, the game draws over the whole of it at that size (its
    canvas not stretched), its picture in its own proportions with dark bars at the sides, and
    the page has no scroll bars."""
    width, height = WIDE
    page.send("Emulation.setDeviceMetricsOverride",
              {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
    page.navigate(server.origin + "/")
    page.wait_for("document.body.dataset.state === 'running'", timeout=180, what="the game's start")
    page.wait_for(f"canvas.width === {width} && canvas.height === {height}", timeout=30,
                  what=f"a canvas of {width}x{height}")
    shown = page.evaluate(
        "(() => { const r = canvas.getBoundingClientRect(), d = document.documentElement;"
        " return [r.x, r.y, r.width, r.height, d.scrollWidth, d.scrollHeight, innerWidth, innerHeight]; })()")
    if shown[:4] != [0, 0, width, height] or shown[4] > shown[6] or shown[5] > shown[7]:
        checks.fail("h", f"the canvas shows at {shown[:4]} and the page scrolls to {shown[4:6]} in a "
                    f"{shown[6]}x{shown[7]} viewport")
    path = os.path.join(game.work, "wide.png")
    end = time.monotonic() + 60
    while True:
        page.screenshot(path, {"x": 0, "y": 0, "width": width, "height": height})
        # The middle of the picture, 4:3, holds the title; the game's bars fill the sides.
        middle = path + ".middle.png"
        magick(path, "-gravity", "center", "-crop", f"{height * 4 // 3}x{height}+0+0", "+repage",
               "-resize", f"{WIDTH}x{HEIGHT}!", middle)
        if lit(middle) and on_title(middle):
            break
        if time.monotonic() > end:
            game.keep_shot(path, "failed-wide")
            raise Failure(f"no title in the {width}x{height} viewport")
        time.sleep(0.2)
    game.keep_shot(path, "web-wide")
    sides = [magick(path, "-crop", f"8x{height}+{x}+0", "+repage", "-format", "%[fx:maxima]", "info:")
             for x in (0, width - 8)]
    if any(float(side) > 0.1 for side in sides):
        checks.fail("h", f"the sides of the {width}x{height} picture are not dark bars (brightest {sides})")
    else:
        log(f"h. in a {width}x{height} viewport the canvas is {width}x{height}, the title in its middle, bars at the sides")


# Runs before the page's scripts: a standard gamepad (the browser's button numbers: 0 A,
# 12 to 15 the d-pad's up, down, left and right), the only one navigator.getGamepads() gives;
# window.qbPad.set(button, down) presses or releases one of its buttons.
GAMEPAD = """
(() => {
  const pad = {id: 'Quonbrel Vesk test pad (STANDARD GAMEPAD)', index: 0, connected: true,
               mapping: 'standard', timestamp: 1, axes: [0, 0, 0, 0],
               buttons: Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0}))};
  Object.defineProperty(navigator, 'getGamepads', {value: () => [pad, null, null, null], configurable: true});
  window.qbPad = {
    set(button, down) {
      Object.assign(pad.buttons[button], {pressed: down, touched: down, value: down ? 1 : 0});
      pad.timestamp += 1;
    },
  };
})();
"""
PAD_A, PAD_UP, PAD_DOWN, PAD_LEFT, PAD_RIGHT = 0, 12, 13, 14, 15


def pad_press(page, button, times=1):
    """Presses and releases the pad's button; held long enough for a frame to see it."""
    for _ in range(times):
        page.evaluate(f"window.qbPad.set({button}, true)")
        time.sleep(0.15)
        page.evaluate(f"window.qbPad.set({button}, false)")
        time.sleep(0.2)


def gamepad(page, server, game, checks):
    """i. With a standard gamepad there, the pad alone takes the menus through b's changes,
    starts a level with A, and its d-pad's up lifts frog 1 off its pad."""
    page.send("Emulation.setDeviceMetricsOverride",
              {"width": WIDTH, "height": HEIGHT, "deviceScaleFactor": 1, "mobile": False})
    page.send("Page.addScriptToEvaluateOnNewDocument", {"source": GAMEPAD})
    page.navigate(server.origin + "/")
    game.title("web-pad-title")
    for button, times in ((PAD_DOWN, 1), (PAD_LEFT, 1), (PAD_DOWN, 1), (PAD_A, 1), (PAD_DOWN, 1),
                          (PAD_RIGHT, 2), (PAD_DOWN, 1), (PAD_A, 1), (PAD_UP, 2), (PAD_A, 1)):
        pad_press(page, button, times)
    game.wait_picture(lambda p: not on_title(p), "a level after the pad's A on START NEW GAME")
    rest = frog_at_rest(game)
    highest = jump(game, rest, lambda: page.evaluate(f"window.qbPad.set({PAD_UP}, true)"),
                   lambda: page.evaluate(f"window.qbPad.set({PAD_UP}, false)"))
    if highest is None or rest[1] - highest < LIFT:
        checks.fail("i", f"holding the pad's d-pad up did not lift frog 1 (resting at y {rest[1]:.0f}, "
                    f"highest seen {highest})")
    else:
        log(f"i. the pad went through the menus, started a level, and its d-pad lifted frog 1 by "
            f"{rest[1] - highest:.0f} pixels")


def frog_at_rest(game):
    """Frog 1's place once two pictures 0.5 s apart show it at one height (its pad drifts
    sideways, slowly)."""
    end = time.monotonic() + 60
    before = None
    path = os.path.join(game.work, "frog.png")
    while time.monotonic() < end:
        game.grab(path)
        now = frog(path)
        if now and before and abs(now[1] - before[1]) <= 2 and abs(now[0] - before[0]) <= 15:
            game.keep_shot(path, "web-frog-rest")
            return now
        before = now
        time.sleep(0.5)
    game.keep_shot(path, "failed-frog")
    raise Failure("frog 1 (pink) is not to be seen resting on a pad")


LIFT = 30  # pixels above its resting place that a jump takes frog 1 within a few ticks


def jump(game, rest, press=None, release=None):
    """Holds player 1's jump key (or what press and release press and release) for 0.3 s and
    looks at the frog until it is LIFT pixels above its rest, for 10 s at most; its highest
    place seen (smallest y), or None."""
    press = press or (lambda: game.page.key_down(Game.UP))
    release = release or (lambda: game.page.key_up(Game.UP))
    highest = None
    press()
    start = time.monotonic()
    held = True
    n = 0
    while time.monotonic() - start < 10:
        if held and time.monotonic() - start >= 0.3:
            release()
            held = False
        path = game.grab(os.path.join(game.work, f"jump{n}.png"))
        n += 1
        now = frog(path)
        if now and (highest is None or now[1] < highest):
            highest = now[1]
            game.keep_shot(path, "web-frog-jump")
        if highest is not None and rest[1] - highest >= LIFT and not held:
            break
    if held:
        release()
    return highest


def report(page, server, folder):
    """What the page said and asked for; the problems among it."""
    problems = []
    for level, text in page.console:
        log(f"console {level}: {text}")
    for text in page.exceptions:
        log(f"uncaught: {text}")
    # A page that names no icon gets /favicon.ico asked for by the browser itself; its 404
    # is the browser's, not the page's.
    favicon = server.origin + "/favicon.ico"
    errors = [e for e in page.errors() if not (favicon in e and "404" in e)]
    # WebGL reports the GL errors of a draw call as warnings: a wrong call all the same.
    errors += [f"console {level}: {text}" for level, text in page.console if "GL_INVALID" in text]
    if errors:
        problems.append("errors on the console: " + " | ".join(errors))
    outside = []
    for url in page.requested():
        if url == favicon or url.startswith(folder):
            continue
        if url.startswith("data:") or url.startswith("blob:" + server.origin + "/"):
            continue
        outside.append(url)
    log(f"{len(page.requested())} requests, {len(outside)} outside {folder}")
    if outside:
        problems.append("requests outside the page's folder: " + " ".join(outside))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("web", help="the web folder (index.html, qbgame.js, qbgame.wasm, qbgame.data)")
    parser.add_argument("build", help="the desktop build folder holding qbgame")
    parser.add_argument("--seed", type=int, default=3, help="the seed both games run with (default 3)")
    parser.add_argument("--keep", help="a folder to keep the pictures and the browser's log in")
    args = parser.parse_args()
    passed, failed = run(args)
    print(f"web: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
