#!/usr/bin/env bash
# The browser build: WebAssembly and WebGL 2, played by touch, offline after its first load.
#   bash scripts/web.sh            build into build-web/site/ and serve it on 127.0.0.1
#   bash scripts/web.sh --test     build, then run the browser tests in headless Chromium
#   bash scripts/web.sh --build    build only
#   bash scripts/web.sh --bench    build, then time the first frame and the replays against the desktop
#   bash scripts/web.sh --shots    build, then remake the README's phone-size pictures in docs/
# Installs what is missing (Debian packages only), builds the libraries once from Debian's source
# packages into a cache kept between runs (TOVREL_WEB_CACHE, default ~/.cache/tovrel-web), keyed
# by their versions, Emscripten's and scripts/web-deps.sh. TOVREL_WEB_PORT picks the port (8640).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
mode="serve"
case "${1:-}" in
    "") ;;
    --test) mode="test" ;;
    --build) mode="build" ;;
    --bench) mode="bench" ;;
    --shots) mode="shots" ;;
    *) echo "usage: bash scripts/web.sh [--test|--build|--bench|--shots]" >&2; exit 2 ;;
esac
jobs="${TOVREL_WEB_JOBS:-$(nproc)}"
say() { echo "web: $*"; }
# Debian's Python, which has Debian's websockets (another python3 may come first on the PATH).
py=/usr/bin/python3

# --- What the build needs, from Debian.
packages=(emscripten node-acorn dpkg-dev tcl cmake make python3 python3-websockets chromium
          libglm-dev nlohmann-json3-dev libcli11-dev libstb-dev fonts-dejavu-core)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
# apt-get source needs the source lists: one entry of our own beside the system's binary ones.
srclist=/etc/apt/sources.list.d/tovrel-web-src.sources
fresh_lists=0
if [ ! -f "$srclist" ]; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $sudo tee "$srclist" >/dev/null
    else
        printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' |
            $sudo tee "$srclist" >/dev/null
    fi
    fresh_lists=1
fi
if [ ${#missing[@]} -gt 0 ] || [ $fresh_lists = 1 ]; then
    say "installing ${missing[*]:-source lists}"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    [ ${#missing[@]} -gt 0 ] && $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
# Emscripten runs on the Node on the PATH and needs Debian's acorn, which another Node does not see.
if ! node -e 'require("acorn")' >/dev/null 2>&1; then export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"; fi

# --- The libraries, once per version.
emver="$(cat /usr/share/emscripten/emscripten-version.txt 2>/dev/null | tr -d '"' || echo unknown)"
source_versions() {
    srcvers=""
    for s in libsdl2 libsdl2-mixer libsdl2-ttf freetype libogg libvorbis bullet sqlite3; do
        v="$(apt-cache showsrc --only-source "$s" 2>/dev/null | awk '/^Version:/{print $2}' | sort -V | tail -1)"
        [ -n "$v" ] || return 1
        srcvers+="$s=$v "
    done
}
# Source lists gone stale or cleaned away: fetched again once.
if ! source_versions; then
    $sudo apt-get update -qq
    source_versions || { echo "web: Debian's source packages cannot be found (see $srclist)" >&2; exit 1; }
fi
key="$( (echo "$emver $srcvers"; cat "$root/scripts/web-deps.sh") | sha256sum | cut -c1-16)"
cache="${TOVREL_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tovrel-web}"
deps="$cache/deps-$key"
if [ ! -f "$deps/.done" ]; then
    say "building the libraries from Debian's sources into $deps (once)"
    start=$SECONDS
    mkdir -p "$cache"
    bash "$root/scripts/web-deps.sh" "$deps" "$jobs"
    echo "$emver $srcvers" >"$deps/.done"
    say "libraries built in $((SECONDS - start)) s"
    # Builds for other versions are not used again.
    find "$cache" -mindepth 1 -maxdepth 1 -name 'deps-*' ! -name "deps-$key*" -exec rm -rf {} +
fi

# --- The sounds and music, made by the desktop build's tool; the tests also compare with the
# desktop game itself.
audio="$root/build/content/audio"
desktop_targets=()
[ -f "$audio/music_menu.ogg" ] || desktop_targets+=(tovrel_assets)
[ "$mode" != serve ] && [ "$mode" != build ] && [ ! -x "$root/build/app/tovrel" ] && desktop_targets+=(tovrel)
if [ ${#desktop_targets[@]} -gt 0 ]; then
    say "building the desktop build's ${desktop_targets[*]}"
    bash "$root/scripts/setup.sh"
    [ -f "$root/build/CMakeCache.txt" ] || (cd "$root" && cmake --preset release >/dev/null)
    cmake --build "$root/build" --target "${desktop_targets[@]}" -j"$jobs" >/dev/null
fi

# --- The game.
out="$root/build-web"
headers="$out/include"
mkdir -p "$headers"
# Header-only libraries from their Debian packages, without the rest of the host's include folder.
for h in glm nlohmann CLI stb; do
    [ -d "/usr/include/$h" ] || { echo "web: /usr/include/$h is missing" >&2; exit 1; }
    ln -sfn "/usr/include/$h" "$headers/$h"
done
start=$SECONDS
if [ ! -f "$out/CMakeCache.txt" ]; then
    emcmake cmake -S "$root/web" -B "$out" -DCMAKE_BUILD_TYPE=Release -DTOVREL_WEB_DEPS="$deps" \
        -DTOVREL_WEB_HEADERS="$headers" -DTOVREL_WEB_AUDIO="$audio" >"$out/configure.log" 2>&1 ||
        { cat "$out/configure.log" >&2; exit 1; }
else
    cmake "$out" -DTOVREL_WEB_DEPS="$deps" >/dev/null
fi
cmake --build "$out" -j"$jobs" 2>&1 | grep -E "error|warning:" | head -40 || true
cmake --build "$out" -j"$jobs" >/dev/null 2>&1 || { cmake --build "$out" 2>&1 | tail -40; echo "web: build failed" >&2; exit 1; }

# --- The site: the page, the game, its packed content, the manifest, the icons, the offline worker.
site="$out/site"
cp "$site/tovrel.html" "$site/index.html"
cp "$root/web/manifest.webmanifest" "$site/"
cp "$root/dist/org.tovrel.Tovrel.svg" "$site/icon.svg"
for size in 192 512; do
    icon="$site/icon-$size.png"
    if [ ! -f "$icon" ] || [ "$root/dist/org.tovrel.Tovrel.svg" -nt "$icon" ]; then
        "$py" "$root/tests/web/render_icon.py" "$root/dist/org.tovrel.Tovrel.svg" "$icon" "$size"
    fi
done
files=(index.html tovrel.js tovrel.wasm tovrel.data manifest.webmanifest icon.svg icon-192.png icon-512.png)
version="$(cd "$site" && cat "${files[@]}" | sha256sum | cut -c1-12)"
list="$(printf '"%s",' "${files[@]}")"
sed -e "s/@VERSION@/$version/" -e "s/@FILES@/${list%,}/" "$root/web/sw.js" >"$site/sw.js"
rm -f "$site/tovrel.html"
say "built build-web/site in $((SECONDS - start)) s ($(du -sh "$site" | cut -f1), $(cd "$site" && cat tovrel.wasm tovrel.js tovrel.data index.html | gzip -9 | wc -c | awk '{printf "%.1f MiB", $1/1048576}') gzipped)"

case "$mode" in
    build) exit 0 ;;
    test) exec "$py" "$root/tests/web/browser_test.py" --site "$site" --root "$root" ;;
    bench) exec "$py" "$root/bench/web_bench.py" --site "$site" --root "$root" ;;
    shots) exec "$py" "$root/tests/web/browser_test.py" --site "$site" --root "$root" --shots "$root/docs" ;;
esac
port="${TOVREL_WEB_PORT:-8640}"
say "serving on http://127.0.0.1:$port/ (Ctrl+C stops; any static host serves build-web/site the same)"
exec "$py" -m http.server "$port" --bind 127.0.0.1 --directory "$site"
