#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (only those missing),
# then configures and builds into build/. Sourced by run.sh and test.sh.
set -euo pipefail

VELMORA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VELMORA_BUILD="${VELMORA_BUILD:-$VELMORA_ROOT/build}"

velmora_packages=(
  cmake ninja-build g++ pkg-config ccache
  qtbase5-dev libqt5sql5-sqlite libqt5websockets5-dev qtconnectivity5-dev
  qtmultimedia5-dev libqt5multimedia5-plugins
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly gstreamer1.0-libav
  libhidapi-dev libudev-dev libx11-dev libxtst-dev libxi-dev libxext-dev
  libsbc-dev libbenchmark-dev xvfb x11-utils libqt5svg5 dbus-daemon fonts-wqy-microhei
  libxcb1-dev python3-gi gir1.2-gtk-3.0 xdotool x11-xkb-utils
  openbox libqt5x11extras5-dev xcompmgr icewm
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils pulseaudio libasound2-plugins
  ibus ibus-libpinyin ibus-gtk3 fcitx5 fcitx5-chinese-addons fcitx5-frontend-gtk3 fcitx5-frontend-qt5
)

velmora_install_missing() {
  local missing=()
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Let worktrees and clean clones share one compiler cache.
export CCACHE_BASEDIR="$VELMORA_ROOT"
export CCACHE_NOHASHDIR=1

velmora_build() {
  velmora_install_missing "${velmora_packages[@]}"
  if [ ! -f "$VELMORA_BUILD/build.ninja" ] \
    || ! grep -q '^CMAKE_COMPILE_WARNING_AS_ERROR:[A-Z]*=ON$' "$VELMORA_BUILD/CMakeCache.txt"; then
    cmake -S "$VELMORA_ROOT" -B "$VELMORA_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_COMPILE_WARNING_AS_ERROR:BOOL=ON >/dev/null
  fi
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build "$VELMORA_BUILD" "${targets[@]}" -- -j"${VELMORA_JOBS:-$(nproc)}" \
    | { grep -v -e '^\[' -e '^ninja: no work to do' || true; }
  return "${PIPESTATUS[0]}"
}
