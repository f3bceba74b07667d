#!/usr/bin/env bash
# Kills the game at random moments around a level's end, ROUNDS times (default 300), and checks after
# each kill that the store is intact, holds a whole result or none, and never loses a stored one.
# Usage: bash scripts/killloop.sh [ROUNDS]   (after a build: cmake --preset release && cmake --build build)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${1:-300}"
case "$rounds" in ''|*[!0-9]*) echo "killloop.sh: ROUNDS must be a whole number" >&2; exit 2 ;; esac
bin="$here/build/tests/tests_app"
[ -x "$bin" ] || { echo "killloop.sh: $bin is missing; build first" >&2; exit 2; }
TOVREL_KILL_ROUNDS="$rounds" "$bin" --gtest_filter='HardeningCliTest.KilledAtRandomAroundALevelsEndTheStoreIsNeverTorn' \
  --gtest_brief=1 | grep -E "kill loop:|FAILED|PASSED|Failure|round"
