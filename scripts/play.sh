#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Tovrel and starts it. Extra arguments go to the game.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
bash "$here/scripts/setup.sh"
cmake --preset release >/dev/null
cmake --build "$here/build" --target tovrel tovrel_assets -j"$(nproc)"
exec "$here/build/app/tovrel" "$@"
