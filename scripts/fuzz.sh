#!/usr/bin/env bash
# Runs one fuzz target for a while: bash scripts/fuzz.sh scene|timeline|json|store|cli SECONDS
# Builds the harnesses with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in
# build-fuzz/ and starts from a corpus of the shipped files, kept in build-fuzz/corpus-TARGET.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
target="${1:?usage: fuzz.sh scene|timeline|json|store|cli SECONDS}"
seconds="${2:-60}"
options=(-max_len=65536)
case "$target" in
  scene) seeds=("$here"/content/scenes/*.json "$here"/content/prefabs/*.json) ;;
  timeline) seeds=("$here"/content/solutions/*.json) ;;
  json) seeds=("$here"/content/*/*.json); options=(-max_len=4096 -dict="$here/fuzz/json.dict") ;;
  store) seeds=(); options=(-max_len=131072) ;;  # real stores, made by the harness below
  cli) seeds=(); options=(-max_len=512 -dict="$here/fuzz/cli.dict") ;;
  *) echo "fuzz.sh: unknown target '$target' (scene, timeline, json, store or cli)" >&2; exit 2 ;;
esac
build="$here/build-fuzz"
# Warnings are errors here as in the release build: clang finds some that g++ does not.
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVREL_FUZZ=ON \
    -DTOVREL_BENCH=OFF -DTOVREL_WERROR=ON >/dev/null
else
  cmake -S "$here" -B "$build" -DTOVREL_WERROR=ON >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target "fuzz_$target" >/dev/null
corpus="$build/corpus-$target"
mkdir -p "$corpus"
[ ${#seeds[@]} -gt 0 ] && { cp -n "${seeds[@]}" "$corpus"/ 2>/dev/null || true; }
if [ "$target" = store ] && [ -z "$(ls -A "$corpus")" ]; then
  TOVREL_FUZZ_SEED_DIR="$corpus" "$build/fuzz/fuzz_store"
fi
if [ "$target" = cli ] && [ -z "$(ls -A "$corpus")" ]; then
  # Command lines as the game and its tests use them, arguments split at NUL bytes.
  printf -- '--headless\0--scene\0Level1\0--frames\0120' >"$corpus/seed-run"
  printf -- '--data-dir\0/tmp/x\0--input\0/dev/null\0--seed\0' >"$corpus/seed-files"
  printf -- '--check-content\0--content-dir\0.\0--windowed\0800x600' >"$corpus/seed-check"
fi
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
cd "$build"
"$build/fuzz/fuzz_$target" -max_total_time="$seconds" "${options[@]}" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$corpus" 2>&1 | grep -E "^(stat::|#[0-9]+ +DONE|==[0-9]+==ERROR|SUMMARY)" || true
# libFuzzer writes crash-* files into the working folder when it finds something.
if ls "$build"/crash-* "$build"/leak-* "$build"/timeout-* >/dev/null 2>&1; then
  echo "fuzz.sh: $target found a failing input:" "$build"/crash-* "$build"/leak-* "$build"/timeout-* 2>/dev/null
  exit 1
fi
echo "fuzz.sh: $target ran $seconds s without a failure"
