#!/usr/bin/env bash
# Installs what is missing (Debian 12), builds, and then either starts the
# program or runs every test headless.
#   ./setup.sh run [program options]   build and start the program
#   ./setup.sh test                     build and run all tests (ctest)
#   ./setup.sh sanitize                 the same tests built with AddressSanitizer
#                                       and UndefinedBehaviorSanitizer (build-sanitize/)
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-liberation fonts-dejavu-core qt6-translations-l10n desktop-file-utils
  sdcc-ucsim as31 srecord
  make lintian man-db groff-base shared-mime-info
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

run_tests() {
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 600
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
    run_tests
    ;;
  sanitize)
    install_missing
    # A folder of its own: the sanitizers' code and run-time libraries do not
    # mix with the ordinary build (which links asm51 and kit51 statically).
    cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DKTX_SANITIZE=ON >/dev/null
    cmake --build build-sanitize
    # The first error ends the test program that made it, with its stack;
    # leaks are checked at each test program's exit.
    export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    # The system libraries' own leaks (fontconfig's configuration) are not
    # this program's: tests/sanitizer/lsan.supp names them.
    export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0
    cd build-sanitize
    run_tests
    ;;
  *)
    echo "usage: $0 run [options] | $0 test | $0 sanitize" >&2
    exit 2
    ;;
esac
