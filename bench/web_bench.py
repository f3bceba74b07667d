"""The browser build's benchmark page: time to the first frame after the page load in headless
Chromium, and the headless replays of every stored solution in the page beside the desktop binary.
  web_bench.py --site build-web/site --root .      (bash scripts/web.sh --bench)"""

import argparse
import asyncio
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from browser_test import LANDSCAPE, Context, replay_all  # noqa: E402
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
    results = await replay_all(ctx, parallel=1)
    print("%-12s %7s %10s %10s %9s" % ("solution", "frames", "browser s", "desktop s", "ratio"))
    ratios, frames, browser_s, desktop_s = [], [], [], []
    total_b = total_d = 0.0
    for name, (outcome, seconds, _) in sorted(results.items()):
        _, dseconds = ctx.desktop_run(name)
        ratios.append(dseconds / seconds)
        frames.append(outcome["frames"])
        browser_s.append(seconds)
        desktop_s.append(dseconds)
        total_b += seconds
        total_d += dseconds
        print("%-12s %7d %10.3f %10.3f %8.2fx" % (name, outcome["frames"] if outcome else -1, seconds, dseconds,
                                                 dseconds / seconds))
    print("browser speed / desktop speed (desktop seconds over browser seconds; the desktop's include its "
          "process start): median %.2f, lowest %.2f, all replays %.2f" % (statistics.median(ratios), min(ratios),
                                                                        total_d / total_b))
    # A run's seconds as a start (page or process, scene load, the code warming up) plus a cost per
    # frame: the slopes compare the frames themselves.
    bs, bi = line_fit(frames, browser_s)
    ds, di = line_fit(frames, desktop_s)
    print("per frame: browser %.1f us, desktop %.1f us, browser speed / desktop speed %.2f; "
          "start of a run: browser %.0f ms, desktop %.0f ms" % (bs * 1e6, ds * 1e6, ds / bs, bi * 1e3, di * 1e3))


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
