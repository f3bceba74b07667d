"""Draws the game's SVG icon as a square PNG with headless Chromium: render_icon.py SVG PNG SIZE."""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import chromium_flags, chromium_path  # noqa: E402


def main():
    svg, png, size = sys.argv[1], os.path.abspath(sys.argv[2]), int(sys.argv[3])
    work = tempfile.mkdtemp(prefix="tovrel-icon-")
    try:
        page = os.path.join(work, "icon.html")
        with open(page, "w") as f:
            f.write('<html><body style="margin:0;background:transparent">'
                    f'<img src="file://{os.path.abspath(svg)}" style="width:{size}px;height:{size}px;display:block">'
                    "</body></html>")
        flags = [f for f in chromium_flags(os.path.join(work, "profile")) if f != "--mute-audio"]
        subprocess.run([chromium_path(), *flags, f"--screenshot={png}", f"--window-size={size},{size}",
                        "--default-background-color=00000000", "file://" + page],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        if not os.path.getsize(png):
            raise SystemExit("render_icon: Chromium wrote an empty " + png)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
