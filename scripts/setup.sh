#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, run and test the engine.
# Safe to run again: packages already present are skipped.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git
  clang libclang-rt-14-dev
  googletest libgtest-dev libbenchmark-dev
  libsdl2-dev libgl-dev libassimp-dev zlib1g-dev libspng-dev libvorbis-dev libogg-dev
  libjsmn-dev libpolyclipping-dev xvfb xauth xdotool lua5.4 liblua5.4-dev python3
  python3-pil python3-websockets imagemagick love
  x11-utils sox vorbis-tools
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
  else
    echo "Missing packages (${missing[*]}) and not root: run this script as root." >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y "${missing[@]}"
