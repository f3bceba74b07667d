"""The browser build's benchmark page: time to the first frame after the page load in headless
Chromium, and the headless replays of every stored solution in the page beside the desktop binary.
  web_bench.py --site build-web/site --root .      (bash scripts/web.sh --bench)"""

import argparse
import asyncio
import json
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from browser_test import LANDSCAPE, Context  # noqa: E402
from cdp import Browser, Server  # noqa: E402


async def bench(ctx):
    server = Server(ctx.site)
    try:
        firsts, loads = [], []
        for _ in range(5):
            browser = await Browser().start()  # a new profile: nothing cached, as at a first visit
            try:
                page = await browser.new_page(*LANDSCAPE)
                await page.goto(server.url(""))
                await page.wait_for("window.Module && Module.tovrelFirstFrame !== undefined", 120, every=0.01)
                t = await page.eval("({first: Module.tovrelFirstFrame, "
                                    "load: performance.getEntriesByType('navigation')[0].loadEventEnd})")
                firsts.append(t["first"])
                loads.append(t["load"])
            finally:
                await browser.close()
        print("first frame, ms after the navigation began (cold profile, 5 runs): median %.0f (%s); "
              "page load event: median %.0f" % (statistics.median(firsts), ", ".join("%.0f" % f for f in firsts),
                                                 statistics.median(loads)))
    finally:
        server.close()
    # Each solution in a page of its own: the first replay (with the page's start, the scene's first
    # load and the code still warming up) and three more in the same page, the median of which is
    # the game's own pace.
    server = Server(ctx.site)
    browser = await Browser().start()
    rows = []
    try:
        for name in ctx.names():
            page = await browser.new_page(*LANDSCAPE)
            await page.goto(server.url("?headless=" + name))
            await page.wait_for("window.tovrelDone !== undefined", 600, every=0.02)
            first = (await page.eval("window.tovrelDone - window.tovrelStarted")) / 1000
            again = []
            for i in range(3):
                again.append(await page.eval(
                    "(() => { const t = performance.now(); Module.callMain(['--headless', '--data-dir', '/tmp/again%d', "
                    "'--input', '/content/solutions/%s.json']); return performance.now() - t; })()" % (i, name)) / 1000)
            outcome = json.loads(next(l for l in reversed(await page.eval("window.tovrelLines")) if l.startswith("{")))
            await page.close()
            _, desktop = ctx.desktop_run(name)
            rows.append((name, outcome["frames"], first, statistics.median(again), desktop))
    finally:
        await browser.close()
        server.close()
    print("%-12s %7s %10s %10s %10s %8s" % ("solution", "frames", "page 1st s", "page s", "desktop s", "ratio"))
    for name, frames, first, warm, desktop in rows:
        print("%-12s %7d %10.3f %10.3f %10.3f %7.2fx" % (name, frames, first, warm, desktop, desktop / warm))
    ratios = [d / w for _, _, _, w, d in rows]
    print("browser speed / desktop speed (desktop seconds, process start included, over the page's repeated "
          "replay): median %.2f, lowest %.2f, all replays %.2f; a page's first replay takes %.2f of the desktop's "
          "speed" % (statistics.median(ratios), min(ratios), sum(r[4] for r in rows) / sum(r[3] for r in rows),
                     sum(r[4] for r in rows) / sum(r[2] for r in rows)))
    frames = [r[1] for r in rows]
    bs, bi = line_fit(frames, [r[3] for r in rows])
    ds, di = line_fit(frames, [r[4] for r in rows])
    print("per frame: page %.1f us, desktop %.1f us; start of a run: page %.0f ms, desktop %.0f ms"
          % (bs * 1e6, ds * 1e6, bi * 1e3, di * 1e3))


def line_fit(xs, ys):
    """Least-squares slope and intercept of ys over xs."""
    mx, my = statistics.fmean(xs), statistics.fmean(ys)
    slope = sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sum((x - mx) ** 2 for x in xs)
    return slope, my - slope * mx


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--site", required=True)
    ap.add_argument("--root", required=True)
    args = ap.parse_args()
    args.shots = None
    asyncio.run(bench(Context(args)))


if __name__ == "__main__":
    main()
