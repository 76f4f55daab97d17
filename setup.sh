#!/usr/bin/env bash
# Installs what is missing (Debian 12), builds, and then either starts the
# program or runs every test headless.
#   ./setup.sh run [program options]   build and start the program
#   ./setup.sh test                     build and run all tests (ctest)
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-liberation fonts-dejavu-core qt6-translations-l10n desktop-file-utils
  sdcc-ucsim as31 srecord
)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build
}

mode=${1:-}
shift || true
case "$mode" in
  run)
    install_missing
    build
    # No kit named on the command line: the virtual kit.
    [ $# -eq 0 ] && set -- --virtual-kit
    exec ./build/app/ktx5170 "$@"
    ;;
  test)
    install_missing
    build
    cd build
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 600
    ;;
  *)
    echo "usage: $0 run [options] | $0 test" >&2
    exit 2
    ;;
esac
