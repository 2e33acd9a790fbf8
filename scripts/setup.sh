#!/usr/bin/env bash
# Installs the Debian packages the game, its tools and its tests need, and any named on its
# command line (setup-web.sh's); quiet when all are there.
set -euo pipefail
packages=("$@"
  build-essential cmake ninja-build pkg-config ccache
  libsdl2-dev libsdl2-mixer-dev libepoxy-dev libstb-dev fonts-dejavu-core fonts-noto-cjk python3-fonttools
  libbullet-dev librecast-dev libsqlite3-dev libcurl4-openssl-dev nlohmann-json3-dev libglm-dev
  libimgui-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev libboost-dev
  xvfb xauth xdotool libgl1-mesa-dri libegl1 sox
  clang-14 libclang-rt-14-dev
  sqlite3
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "setup: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
