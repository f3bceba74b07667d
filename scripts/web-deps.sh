#!/usr/bin/env bash
# Builds the libraries of the browser build from Debian's source packages into PREFIX (include/,
# lib/), only the parts the game links. Called by scripts/web.sh, which keys PREFIX by this file,
# Emscripten's version and the packages' versions, so a change here builds them again.
#   bash scripts/web-deps.sh PREFIX JOBS
set -euo pipefail
prefix="$1"
jobs="${2:-4}"
work="$prefix.work"
rm -rf "$work" "$prefix"
mkdir -p "$work/src" "$prefix/include" "$prefix/lib"
cd "$work/src"

# Debian's patches stay applied as Debian ships them.
apt-get source -qq libsdl2 libsdl2-mixer libsdl2-ttf freetype libogg libvorbis bullet sqlite3 >"$work/apt-source.log" 2>&1 ||
    { cat "$work/apt-source.log" >&2; echo "web-deps: apt-get source failed" >&2; exit 1; }
src() { find "$work/src" -maxdepth 1 -mindepth 1 -type d -name "$1-[0-9]*" | head -1; }

opt=(-O2)
cc() { emcc "${opt[@]}" "$@"; }
# Compiles the listed C files into lib/NAME.a: lib NAME FLAGS... -- FILES...
lib() {
    local name="$1" flags=() files=() seen=0 objs=() f o i=0
    shift
    for a in "$@"; do
        if [ "$a" = "--" ]; then seen=1; elif [ $seen = 0 ]; then flags+=("$a"); else files+=("$a"); fi
    done
    mkdir -p "$work/obj/$name"
    for f in "${files[@]}"; do
        # Numbered: a library may repeat a file name in its folders.
        i=$((i + 1))
        o="$work/obj/$name/$i-$(basename "${f%.*}").o"
        objs+=("$o")
        cc "${flags[@]}" -c "$f" -o "$o" &
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
    done
    wait
    emar rcs "$prefix/lib/$name.a" "${objs[@]}"
}

# SDL2 for Emscripten from its own configuration header (include/SDL_config_emscripten.h): video
# (WebGL through the canvas), events, audio, timers, joysticks, no threads (the page has none to
# give). Compiled file by file: its CMake build spends minutes testing the compiler first.
sdl="$(src libsdl2)"
sdlinc="$prefix/include/SDL2"
mkdir -p "$sdlinc"
cp "$sdl"/include/*.h "$sdlinc/"
sfiles=()
while IFS= read -r f; do sfiles+=("$f"); done < <(cd "$sdl/src" && ls ./*.c \
    {atomic,audio,cpuinfo,dynapi,events,file,haptic,joystick,libm,locale,misc,power,render,sensor,stdlib,thread,timer,video}/*.c \
    render/{opengles2,software}/*.c audio/{emscripten,dummy,disk}/*.c video/{emscripten,yuv2rgb}/*.c \
    joystick/{emscripten,virtual}/*.c haptic/dummy/*.c sensor/dummy/*.c loadso/dlopen/*.c filesystem/emscripten/*.c \
    power/emscripten/*.c locale/emscripten/*.c misc/emscripten/*.c thread/generic/*.c timer/unix/*.c \
    hidapi/SDL_hidapi.c | sed "s|^|$sdl/src/|")
lib libSDL2 -I"$sdl/include" -Wno-everything -- "${sfiles[@]}"

# Ogg and Vorbis (the decoder the desktop's SDL_mixer uses for the music).
ogg="$(src libogg)"
mkdir -p "$prefix/include/ogg"
cp "$ogg"/include/ogg/ogg.h "$ogg"/include/ogg/os_types.h "$prefix/include/ogg/"
cat >"$prefix/include/ogg/config_types.h" <<'EOF'
#ifndef __CONFIG_TYPES_H__
#define __CONFIG_TYPES_H__
#include <stdint.h>
typedef int16_t ogg_int16_t;
typedef uint16_t ogg_uint16_t;
typedef int32_t ogg_int32_t;
typedef uint32_t ogg_uint32_t;
typedef int64_t ogg_int64_t;
typedef uint64_t ogg_uint64_t;
#endif
EOF
lib libogg -I"$prefix/include" -- "$ogg"/src/bitwise.c "$ogg"/src/framing.c
vorbis="$(src libvorbis)"
mkdir -p "$prefix/include/vorbis"
cp "$vorbis"/include/vorbis/codec.h "$vorbis"/include/vorbis/vorbisfile.h "$prefix/include/vorbis/"
vfiles=()
for f in mdct smallft block envelope window lsp lpc analysis synthesis psy info floor1 floor0 res0 mapping0 registry \
    codebook sharedbook lookup bitrate vorbisfile; do vfiles+=("$vorbis/lib/$f.c"); done
lib libvorbis -I"$prefix/include" -I"$vorbis/lib" -Wno-everything -- "${vfiles[@]}"

# SDL_mixer: WAV and Ogg Vorbis only.
mixer="$(src libsdl2-mixer)"
cp "$mixer/include/SDL_mixer.h" "$sdlinc/"
mfiles=("$mixer"/src/{mixer,music,effect_position,effect_stereoreverse,effects_internal,utils}.c
        "$mixer"/src/codecs/{load_aiff,load_voc,music_wav,music_ogg,mp3utils}.c)
lib libSDL2_mixer -I"$sdlinc" -I"$prefix/include" -I"$mixer/include" -I"$mixer/src" -I"$mixer/src/codecs" \
    -DMUSIC_WAV -DMUSIC_OGG -- "${mfiles[@]}"

# FreeType: TrueType outlines, rendered smooth, hinted by the auto-hinter; no compressed fonts.
ft="$(src freetype)"
emcmake cmake -S "$ft" -B "$work/ft" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON >"$work/ft.log" 2>&1 || { tail -30 "$work/ft.log" >&2; exit 1; }
cmake --build "$work/ft" -j"$jobs" >>"$work/ft.log" 2>&1 || { tail -30 "$work/ft.log" >&2; exit 1; }
cmake --install "$work/ft" >>"$work/ft.log" 2>&1

# SDL_ttf: one file over FreeType.
ttf="$(src libsdl2-ttf)"
cp "$ttf/SDL_ttf.h" "$sdlinc/"
lib libSDL2_ttf -I"$sdlinc" -I"$prefix/include/freetype2" -DTTF_USE_HARFBUZZ=0 -- "$ttf/SDL_ttf.c"

# Bullet: the three libraries the game links, in single precision as Debian's libbullet-dev.
bullet="$(src bullet)"
for part in LinearMath BulletCollision BulletDynamics; do
    files=()
    while IFS= read -r f; do files+=("$f"); done < <(find "$bullet/src/$part" -name '*.cpp' | sort)
    # One object name per file: the parts repeat base names in their subfolders.
    mkdir -p "$work/obj/$part"
    objs=()
    for f in "${files[@]}"; do
        o="$work/obj/$part/$(echo "${f#"$bullet"/src/}" | tr / _).o"
        objs+=("$o")
        em++ "${opt[@]}" -I"$bullet/src" -Wno-everything -c "$f" -o "$o" &
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
    done
    wait
    emar rcs "$prefix/lib/lib$part.a" "${objs[@]}"
done
(cd "$bullet/src" && find . -name '*.h' -exec install -D -m 644 {} "$prefix/include/bullet/{}" \;)

# SQLite: the amalgamation, made by the source tree's own tools on the host, then one file.
sqlite="$(src sqlite3)"
mkdir -p "$work/sqlite"
(cd "$work/sqlite" && "$sqlite/configure" --disable-tcl >"$work/sqlite.log" 2>&1 && make sqlite3.c >>"$work/sqlite.log" 2>&1) ||
    { tail -30 "$work/sqlite.log" >&2; exit 1; }
cp "$work/sqlite/sqlite3.h" "$prefix/include/"
lib libsqlite3 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0 -- "$work/sqlite/sqlite3.c"

rm -rf "$work"
echo "web-deps: built into $prefix"
