#!/usr/bin/env bash
# Installs the Debian packages Tovrel needs, only those missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git ccache
  libsdl2-dev libx11-dev libglew-dev libsdl2-mixer-dev libsdl2-ttf-dev fonts-dejavu-core
  libbullet-dev libglm-dev nlohmann-json3-dev libsqlite3-dev libcli11-dev libstb-dev
  libgtest-dev libgmock-dev libbenchmark-dev libvorbis-dev
  xvfb xauth libgl1-mesa-dri libglx-mesa0 mesa-utils
  clang libclang-rt-14-dev glslang-tools
  desktop-file-utils appstream
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
