"""The browser build's tests, in headless Chromium over the DevTools protocol.

  browser_test.py --site build-web/site --root .           the tests; ends with "N passed, N failed"
  browser_test.py --site build-web/site --root . --shots docs   the phone-size pictures of the README

Needs the desktop game (build/app/tovrel) for the pictures and end frames it compares against."""

import argparse
import asyncio
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Browser, Server, decode_png  # noqa: E402

LANDSCAPE = (844, 390)
PORTRAIT = (390, 844)
STARTED = "window.tovrelStarted !== undefined && Module._tovrel_frames !== undefined"


class Failure(Exception):
    pass


def check(cond, why):
    if not cond:
        raise Failure(why)


class Context:
    def __init__(self, args):
        self.site = os.path.abspath(args.site)
        self.root = os.path.abspath(args.root)
        self.desktop = os.path.join(self.root, "build", "app", "tovrel")
        self.solutions = os.path.join(self.root, "content", "solutions")
        self.shots = args.shots
        if not os.access(self.desktop, os.X_OK):
            raise SystemExit("web tests: the desktop game is missing at %s (cmake --build build)" % self.desktop)

    def names(self):
        return sorted(f[:-5] for f in os.listdir(self.solutions) if f.endswith(".json"))

    def solution(self, name):
        with open(os.path.join(self.solutions, name + ".json")) as f:
            return json.load(f)

    def desktop_run(self, name):
        with tempfile.TemporaryDirectory() as data:
            start = time.perf_counter()
            out = subprocess.run([self.desktop, "--headless", "--data-dir", data, "--input",
                                  os.path.join(self.solutions, name + ".json")],
                                 capture_output=True, text=True, timeout=600, check=True).stdout
            seconds = time.perf_counter() - start
        return json.loads(out.strip().splitlines()[-1]), seconds

    def desktop_picture(self, scene, size, frames):
        with tempfile.TemporaryDirectory() as data:
            png = os.path.join(data, "shot.png")
            subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1280x900x24", self.desktop, "--data-dir", data,
                            "--windowed", "%dx%d" % size, "--scene", scene, "--frames", str(frames),
                            "--screenshot", png], capture_output=True, timeout=600, check=True)
            with open(png, "rb") as f:
                return decode_png(f.read())


async def started_page(browser, server, path, size=LANDSCAPE, frames=1):
    page = await browser.new_page(*size)
    await page.goto(server.url(path))
    await page.wait_for(STARTED, 120)
    if frames:
        await page.wait_for("Module._tovrel_frames() >= %d" % frames, 120)
    return page


def bright_mask(picture, box):
    """The pixels of `box` (fractions of the picture: x0, y0, x1, y1) that are near white."""
    w, h, rows = picture
    x0, y0, x1, y1 = int(box[0] * w), int(box[1] * h), int(box[2] * w), int(box[3] * h)
    mask = set()
    for y in range(y0, y1):
        row = rows[y]
        for x in range(x0, x1):
            r, g, b = row[4 * x], row[4 * x + 1], row[4 * x + 2]
            if r > 200 and g > 200 and b > 200:
                mask.add((x, y))
    return mask


def spread(picture):
    """How far the picture is from one flat colour: the standard deviation of its grey levels."""
    w, h, rows = picture
    greys = [sum(rows[y][4 * x:4 * x + 3]) / 3 for y in range(0, h, 4) for x in range(0, w, 4)]
    return statistics.pstdev(greys)


# --- The tests.

async def test_menu_loads_offline(ctx):
    """The page loads without a console error, the menu shows its title where the desktop draws
    it, and once the offline copy is kept the page plays again with the server gone."""
    server = Server(ctx.site)
    browser = await Browser().start()
    try:
        page = await started_page(browser, server, "", frames=90)
        check(not page.errors, "console errors: %s" % page.errors[:5])
        shot = decode_png(await page.screenshot())
        check(spread(shot) > 8, "the menu is blank (grey spread %.1f)" % spread(shot))
        # The title's white letters: where the desktop's window draws them at the same size.
        title = (0.0, 0.0, 0.5, 0.35)
        ours = bright_mask(shot, title)
        theirs = bright_mask(ctx.desktop_picture("GoodMenu", LANDSCAPE, 90), title)
        check(len(theirs) > 500, "the desktop's menu has no title to compare with (%d pixels)" % len(theirs))
        overlap = len(ours & theirs) / max(len(ours | theirs), 1)
        check(overlap > 0.8, "title pixels: %.0f%% in common with the desktop's" % (overlap * 100))
        # The offline copy: every file in the worker's keep, then the site without its server.
        await page.wait_for("navigator.serviceWorker.ready.then(r => !!r.active)", 60)
        await page.wait_for("caches.keys().then(k => Promise.all(k.map(n => caches.open(n).then(c => c.keys()))))"
                            ".then(all => all.some(keys => keys.length >= 8))", 60)
        server.close()
        server = None
        await page.goto(None, reload=True)
        await page.wait_for(STARTED, 120)
        await page.wait_for("Module._tovrel_frames() >= 30", 120)
        check(not page.errors, "offline reload: %s" % page.errors[:5])
        return "title overlap %.0f%%, offline reload plays" % (overlap * 100)
    finally:
        await browser.close()
        if server:
            server.close()


async def touch_solution(page, solution, size):
    """Plays a stored timeline's taps as real touch events, each in the frame the timeline names."""
    sw, sh = solution.get("screen", [1280, 720])
    taps = sorted((e["frame"], e["tap"]) for e in solution["events"] if "tap" in e)
    check(len(taps) == len(solution["events"]), "the timeline has events other than taps")
    for frame, (x, y) in taps:
        # The timeline's screen has its origin at the bottom left; the page's at the top left.
        point = [(0, (x / sw * size[0], (1 - y / sh) * size[1]))]
        await page.eval("Module._tovrel_set_budget(%d)" % (frame - 1))
        await page.wait_for("Module._tovrel_frames() >= %d" % (frame - 1), 120, every=0.005)
        await page.touch("touchStart", point)
        await page.eval("Module._tovrel_set_budget(%d)" % frame)
        await page.wait_for("Module._tovrel_frames() >= %d" % frame, 120, every=0.005)
        await page.touch("touchEnd", [])
    await page.eval("Module._tovrel_set_budget(-1)")


async def test_touch_level1_and_reload(ctx):
    """Level1's stored solution played by touch completes it; a reload as soon as the page has
    synced the store keeps the level completed and its best time."""
    server = Server(ctx.site)
    browser = await Browser().start()
    try:
        page = await started_page(browser, server, "?scene=Level1&fixed=1&hold=1", frames=0)
        await touch_solution(page, ctx.solution("Level1"), LANDSCAPE)
        outcome = json.loads(await page.wait_for(
            "(o => JSON.parse(o).ended ? o : '')(UTF8ToString(Module._tovrel_outcome()))", 180, every=0.05))
        check(outcome["completed"], "Level1 did not complete: %s" % outcome)
        ended = time.perf_counter()
        await page.wait_for("(s => s.requested > 0 && s.durable >= s.requested && !s.busy && !s.scheduled)"
                            "(Module.tovrelStore)", 30, every=0.005)
        synced_ms = (time.perf_counter() - ended) * 1000
        stored = await page.eval("Module.ccall('tovrel_store_int', 'number', ['string', 'number'], ['level1completed', 0])")
        check(stored == 1, "level1completed is %s before the reload" % stored)
        await page.goto(None, reload=True)
        await page.wait_for(STARTED, 120)
        completed = await page.eval(
            "Module.ccall('tovrel_store_int', 'number', ['string', 'number'], ['level1completed', 0])")
        # Level1's current layout keeps its best under its layout version's key (ContentVersions.h).
        best = await page.eval("Module.ccall('tovrel_store_float', 'number', ['string', 'number'], ['level1v2time', -1])")
        check(completed == 1, "after the reload level1completed is %s" % completed)
        check(abs(best - outcome["score"]) < 1e-3, "after the reload the best is %s, the run took %s" % (best, outcome["score"]))
        check(not page.errors, "console errors: %s" % page.errors[:5])
        stored_end = ctx.desktop_run("Level1")[0].get("endFrame")
        return "ended at frame %d (desktop %s), synced %.0f ms after the end, kept over the reload" % (
            outcome["endFrame"], stored_end, synced_ms)
    finally:
        await browser.close()
        server.close()


async def test_back_gesture_pauses(ctx):
    """Two fingers at once grow and shrink the sphere without a fault; the back gesture then
    pauses the level and leaves the player on the page."""
    server = Server(ctx.site)
    browser = await Browser().start()
    try:
        page = await started_page(browser, server, "?scene=Level1&fixed=1", frames=60)
        w, h = LANDSCAPE
        await page.touch("touchStart", [(0, (w * 0.25, h * 0.5)), (1, (w * 0.75, h * 0.5))])
        await page.touch("touchEnd", [])
        await page.wait_for("Module._tovrel_frames() >= 90", 60)
        check(await page.eval("Module._tovrel_time_scale()") == 1, "the level is not running before the gesture")
        url = await page.eval("location.href")
        await page.eval("history.back()")
        await page.wait_for("Module._tovrel_time_scale() === 0", 30)
        check(await page.eval("location.href") == url, "the back gesture left the page")
        check(not page.errors, "console errors: %s" % page.errors[:5])
        return "paused at frame %d, still on the page" % await page.eval("Module._tovrel_frames()")
    finally:
        await browser.close()
        server.close()


async def headless_replay(browser, server, name):
    page = await browser.new_page(*LANDSCAPE)
    try:
        await page.goto(server.url("?headless=" + name))
        await page.wait_for("window.tovrelDone !== undefined", 600, every=0.05)
        lines = await page.eval("window.tovrelLines")
        seconds = (await page.eval("window.tovrelDone - window.tovrelStarted")) / 1000
        outcome = next((json.loads(l) for l in reversed(lines) if l.startswith("{")), None)
        return outcome, seconds, list(page.errors)
    finally:
        await page.close()


async def replay_all(ctx, parallel=4):
    server = Server(ctx.site)
    browser = await Browser().start()
    try:
        # The first page fills the HTTP cache, so the others load alike.
        results = {}
        names = ctx.names()
        results[names[0]] = await headless_replay(browser, server, names[0])
        queue = list(names[1:])

        async def worker():
            while queue:
                name = queue.pop(0)
                results[name] = await headless_replay(browser, server, name)

        await asyncio.gather(*(worker() for _ in range(parallel)))
        return results
    finally:
        await browser.close()
        server.close()


async def test_every_solution_headless(ctx):
    """Every stored solution replayed by the game's headless mode in the page completes; each end
    frame that differs from the desktop's is reported."""
    results = await replay_all(ctx)
    desktop = dict(zip(results, await asyncio.gather(
        *(asyncio.to_thread(ctx.desktop_run, name) for name in results))))
    failed, notes = [], []
    for name, (outcome, _, errors) in sorted(results.items()):
        if errors:
            failed.append("%s: %s" % (name, errors[:2]))
        elif not outcome or not outcome.get("completed"):
            failed.append("%s: %s" % (name, outcome))
        theirs = desktop[name][0]
        if outcome and outcome.get("endFrame") != theirs.get("endFrame"):
            notes.append("%s ends at frame %s, the desktop at %s" % (name, outcome.get("endFrame"), theirs.get("endFrame")))
    for n in notes:
        print("  note: " + n)
    check(not failed, "; ".join(failed))
    return "%d solutions complete, %d end on another frame than the desktop's" % (len(results), len(notes))


async def phone_pictures(ctx):
    """Pictures of the menu, a level and the summary, held sideways and upright (into --shots),
    each orientation from a first visit."""
    os.makedirs(ctx.shots, exist_ok=True)
    server = Server(ctx.site)
    try:
        for size, tag in ((LANDSCAPE, "landscape"), (PORTRAIT, "portrait")):
            browser = await Browser().start()
            try:
                await phone_pictures_at(ctx, browser, server, size, tag)
            finally:
                await browser.close()
        return "six pictures in " + ctx.shots
    finally:
        server.close()


async def phone_pictures_at(ctx, browser, server, size, tag):
    def save(name, png):
        with open(os.path.join(ctx.shots, "web-%s-%s.png" % (name, tag)), "wb") as f:
            f.write(png)

    page = await started_page(browser, server, "?fixed=1", size, frames=120)
    save("menu", await page.screenshot())
    await page.close()
    page = await started_page(browser, server, "?scene=Level1&fixed=1&hold=1", size, frames=0)
    await touch_solution(page, ctx.solution("Level1"), size)
    await page.wait_for("Module._tovrel_frames() >= 420", 120)
    await page.eval("Module._tovrel_set_budget(0)")
    save("level", await page.screenshot())
    await page.eval("Module._tovrel_set_budget(-1)")
    ended = "JSON.parse(UTF8ToString(Module._tovrel_outcome()))"
    await page.wait_for(ended + ".ended", 180, every=0.05)
    await page.wait_for("Module._tovrel_frames() >= %s.endFrame + 90" % ended, 60)
    save("summary", await page.screenshot())
    check(not page.errors, "console errors: %s" % page.errors[:5])
    await page.close()


TESTS = [test_menu_loads_offline, test_touch_level1_and_reload, test_back_gesture_pauses,
         test_every_solution_headless]


async def run_tests(ctx):
    passed = failed = 0
    for test in TESTS:
        start = time.perf_counter()
        try:
            note = await test(ctx)
            passed += 1
            print("PASS %s (%.1f s): %s" % (test.__name__, time.perf_counter() - start, note), flush=True)
        except Exception as e:  # a failure of any kind fails the test, never the run
            failed += 1
            print("FAIL %s (%.1f s): %s: %s" % (test.__name__, time.perf_counter() - start, type(e).__name__, e),
                  flush=True)
    print("%d passed, %d failed" % (passed, failed))
    return failed == 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--site", required=True)
    ap.add_argument("--root", required=True)
    ap.add_argument("--shots", help="folder for the phone-size pictures")
    args = ap.parse_args()
    ctx = Context(args)
    if args.shots:
        print(asyncio.run(phone_pictures(ctx)))
        return 0
    return 0 if asyncio.run(run_tests(ctx)) else 1


if __name__ == "__main__":
    sys.exit(main())
