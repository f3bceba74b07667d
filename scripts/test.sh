#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs the whole test suite.
# TOVREL_PRESET=debug-asan runs it under the sanitizers (without the browser leg).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
preset="${TOVREL_PRESET:-release}"
bash "$here/scripts/setup.sh"
cmake --preset "$preset" >/dev/null
build="$here/build"
[ "$preset" = "debug-asan" ] && build="$here/build-asan"
jobs="$(nproc)"
cmake --build "$build" -j"$jobs"
# Short fuzz runs keep the harnesses building and finding nothing (TOVREL_SKIP_FUZZ=1 skips them).
if [ "${TOVREL_SKIP_FUZZ:-0}" != "1" ] && command -v clang++ >/dev/null; then
  bash "$here/scripts/fuzz.sh" scene 45
  bash "$here/scripts/fuzz.sh" timeline 20
  bash "$here/scripts/fuzz.sh" json 15
  bash "$here/scripts/fuzz.sh" store 15
  bash "$here/scripts/fuzz.sh" cli 15
fi
# The windowed tests need a display: give them a virtual one when there is none.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1280x720x24" ctest --preset "$preset" -j"$jobs"
else
  ctest --preset "$preset" -j"$jobs"
fi
# Then the same game in a real browser (TOVREL_SKIP_WEB=1 skips it, and says so).
if [ "${TOVREL_SKIP_WEB:-0}" = "1" ]; then
  echo "test.sh: the browser tests were skipped (TOVREL_SKIP_WEB=1)"
elif [ "$preset" = "release" ]; then
  bash "$here/scripts/web.sh" --test
fi
