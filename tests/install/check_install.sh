#!/usr/bin/env bash
# Installs the build into a staging folder (DESTDIR) under an unusual prefix,
# hides the source and build folders, and runs the installed programs: the
# program's --help (which names the files it found), asm51 on a small source
# that reads mod51, kit51 on the HEX it wrote, kitload writing and running it
# on its virtual kit. Then builds the
# Debian package and checks its files and dependencies.
#   check_install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
work=$(mktemp -d /tmp/ktx-install.XXXXXX)
trap 'rm -rf "$work"' EXIT
prefix=/opt/ktx-test
stage=$work/stage

fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >/dev/null
bin=$stage$prefix/bin
for p in ktx5170 asm51 kit51 kitload; do
  [ -x "$bin/$p" ] || fail "$p is not installed in bin/"
done
for f in share/ktx5170/mod51 share/ktx5170/KTX-5170.HLP share/applications/ktx5170.desktop \
         share/icons/hicolor/scalable/apps/ktx5170.svg share/icons/hicolor/48x48/apps/ktx5170.png; do
  [ -f "$stage$prefix/$f" ] || fail "$f is not installed"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$stage$prefix/share/applications/ktx5170.desktop" \
    || fail "desktop entry does not validate"
fi

mkdir -p "$work/run"
cat >"$work/run/PISCA.ASM" <<'ASM'
; P1 recebe 5AH, A lê P1 e o programa volta ao monitor.
$MOD51
        ORG     0
        MOV     P1,#5AH
        MOV     A,P1
        RET
        END
ASM

# What runs with the source and build folders out of reach.
cat >"$work/inside.sh" <<INSIDE
set -euo pipefail
cd "$work/run"
[ ! -e "$build/app/ktx5170" ] || { echo "FAIL: the build folder is still reachable" >&2; exit 1; }
help=\$("$bin/ktx5170" --help)
grep -q -- '--port' <<<"\$help" || { echo "FAIL: ktx5170 --help" >&2; exit 1; }
grep -q "montador  $bin/asm51\$" <<<"\$help" || { echo "FAIL: assembler not found: \$help" >&2; exit 1; }
grep -q "mod51     $stage$prefix/share/ktx5170/mod51\$" <<<"\$help" || { echo "FAIL: mod51 not found: \$help" >&2; exit 1; }
grep -q "ajuda     $stage$prefix/share/ktx5170/KTX-5170.HLP\$" <<<"\$help" || { echo "FAIL: help file not found: \$help" >&2; exit 1; }
"$bin/asm51" PISCA.ASM >asm.out || { cat asm.out >&2; echo "FAIL: asm51" >&2; exit 1; }
ls | grep -qi '^pisca\.hex\$' || { echo "FAIL: no HEX written" >&2; exit 1; }
hex=\$(ls | grep -i '^pisca\.hex\$')
"$bin/kit51" --max 50 "\$hex" >kit.out || { cat kit.out >&2; echo "FAIL: kit51" >&2; exit 1; }
grep -q 'A=5A' kit.out || { cat kit.out >&2; echo "FAIL: kit51 did not run the program" >&2; exit 1; }
XDG_CONFIG_HOME="$work/run" "$bin/kitload" --port virtual write "\$hex" run 0000 regs >load.out 2>load.err \
  || { cat load.err >&2; echo "FAIL: kitload" >&2; exit 1; }
grep -q 'A=5A' load.out || { cat load.out load.err >&2; echo "FAIL: kitload did not load and run the program" >&2; exit 1; }
INSIDE

# Hide the folders behind empty ones in a private mount namespace.
hide="mount -t tmpfs none '$build' && mount -t tmpfs none '$src'"
if [ "$(id -u)" -eq 0 ] && unshare -m true 2>/dev/null; then
  unshare -m bash -c "$hide && bash '$work/inside.sh'"
elif unshare -rm true 2>/dev/null; then
  unshare -rm bash -c "$hide && bash '$work/inside.sh'"
else
  echo "note: no mount namespace here; running with the folders in place" >&2
  sed -i '/the build folder is still reachable/d' "$work/inside.sh"
  bash "$work/inside.sh"
fi

# The Debian package.
(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.out" 2>&1) \
  || { cat "$work/cpack.out" >&2; fail "cpack -G DEB"; }
deb=$(ls "$work"/pkg/ktx5170_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no ktx5170_*.deb built"
depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6widgets6 libqt6serialport6 qt6-qpa-plugins fonts-liberation; do
  grep -q "$d" <<<"$depends" || fail "the package does not depend on $d: $depends"
done
files=$(dpkg-deb -c "$deb")
for f in ./usr/bin/ktx5170 ./usr/bin/asm51 ./usr/bin/kit51 ./usr/bin/kitload ./usr/share/ktx5170/mod51 \
         ./usr/share/ktx5170/KTX-5170.HLP ./usr/share/applications/ktx5170.desktop; do
  grep -q " $f\$" <<<"$files" || fail "the package lacks $f"
done
echo "installed and packaged: $(basename "$deb")"
echo "Depends: $depends"
