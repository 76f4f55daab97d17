#!/usr/bin/env bash
# Installs the build into a staging folder (DESTDIR) under an unusual prefix,
# hides the source and build folders, and runs the installed programs: the
# program's --help (which names the files it found), asm51 on a small source
# that reads mod51, kit51 on the HEX it wrote, kitload writing and running it
# on its virtual kit, and each program's --version. Checks the manual pages
# (compressed, rendered without warnings), the copyright, the MIME type and
# the desktop entry. Then builds the Debian package and checks its files,
# dependencies, version, binaries and, where lintian is installed, that
# lintian finds no error and no warning.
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
for f in share/man/man1/ktx5170.1.gz share/man/man1/asm51.1.gz share/man/man1/kit51.1.gz \
         share/man/man1/kitload.1.gz share/doc/ktx5170/copyright share/doc/ktx5170/changelog.Debian.gz \
         lib/udev/rules.d/60-ktx5170-ftdi.rules share/mime/packages/ktx5170.xml \
         share/ktx5170/exemplos/Makefile share/ktx5170/exemplos/leds.asm; do
  [ -f "$stage$prefix/$f" ] || fail "$f is not installed"
done
# Each manual page is compressed as Debian wants (no name or time stamp
# inside) and renders without a warning.
for page in ktx5170 asm51 kit51 kitload; do
  gz=$stage$prefix/share/man/man1/$page.1.gz
  gzip -t "$gz" || fail "$page.1.gz is not gzip"
  read -r _ _ _ flags m0 m1 m2 m3 < <(od -An -tu1 -N8 "$gz")
  (( (flags & 8) == 0 && m0 + m1 + m2 + m3 == 0 )) || fail "$page.1.gz keeps a name or a time stamp"
  if command -v groff >/dev/null; then
    warnings=$(gzip -dc "$gz" | preconv | groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$warnings" ] || fail "groff warns on $page.1: $warnings"
  fi
  if command -v man >/dev/null; then
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man warns on $page.1: $warnings"
    LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$gz" 2>/dev/null | grep -q -- '--version' \
      || fail "$page.1 does not describe --version"
  fi
done
# The copyright file is machine-readable and names the MIT licence.
head -1 "$stage$prefix/share/doc/ktx5170/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  || fail "copyright is not in the machine-readable format"
grep -q '^License: MIT$' "$stage$prefix/share/doc/ktx5170/copyright" || fail "copyright names no MIT licence"
# The desktop entry takes a file of the MIME type that the package defines.
grep -q '^Exec=ktx5170 %f$' "$stage$prefix/share/applications/ktx5170.desktop" || fail "Exec takes no file"
grep -q '^MimeType=text/x-asm51;$' "$stage$prefix/share/applications/ktx5170.desktop" || fail "no MimeType"
if command -v update-mime-database >/dev/null; then
  mkdir -p "$work/mime/packages"
  cp "$stage$prefix/share/mime/packages/ktx5170.xml" "$work/mime/packages/"
  # (Its note that the folder is not searched by applications is no fault.)
  XDG_DATA_DIRS=$work update-mime-database "$work/mime" >"$work/mime.out" 2>&1 \
    || { cat "$work/mime.out" >&2; fail "update-mime-database"; }
  ! grep -qi 'warn\|error' "$work/mime.out" || { cat "$work/mime.out" >&2; fail "update-mime-database warns"; }
  for ext in asm a51 inc; do
    grep -q "^text/x-asm51:\*\.$ext\$" "$work/mime/globs" || fail "*.$ext is not text/x-asm51"
  done
fi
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
for p in ktx5170 asm51 kit51 kitload; do
  "$bin/\$p" --version >version.out || { echo "FAIL: \$p --version" >&2; exit 1; }
  head -1 version.out >>versions.out
done
help=\$("$bin/ktx5170" --help)
grep -q -- '--port' <<<"\$help" || { echo "FAIL: ktx5170 --help" >&2; exit 1; }
grep -q "montador  $bin/asm51\$" <<<"\$help" || { echo "FAIL: assembler not found: \$help" >&2; exit 1; }
grep -q "mod51     $stage$prefix/share/ktx5170/mod51\$" <<<"\$help" || { echo "FAIL: mod51 not found: \$help" >&2; exit 1; }
grep -q "ajuda     $stage$prefix/share/ktx5170/KTX-5170.HLP\$" <<<"\$help" || { echo "FAIL: help file not found: \$help" >&2; exit 1; }
"$bin/asm51" PISCA.ASM >asm.out || { cat asm.out >&2; echo "FAIL: asm51" >&2; exit 1; }
ls | grep -qi '^pisca\.hex\$' || { echo "FAIL: no HEX written" >&2; exit 1; }
hex=\$(ls | grep -i '^pisca\.hex\$')
st=0; "$bin/kit51" --max 50 "\$hex" >kit.out 2>kit.err || st=\$?
# 0: the program returned to the monitor (3 would be a cut by --max).
[ "\$st" -eq 0 ] || { cat kit.out kit.err >&2; echo "FAIL: kit51 exit \$st" >&2; exit 1; }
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

# One version for the four programs, the package's upstream version.
versions=$(cat "$work/run/versions.out")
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
version=$(dpkg-deb -f "$deb" Version)
expected=$(printf '%s (KTX-5170) %s\n' ktx5170 "${version%-*}" asm51 "${version%-*}" \
             kit51 "${version%-*}" kitload "${version%-*}")
[ "$versions" = "$expected" ] || fail "the programs' versions differ from the package's $version: $versions"
for f in ./usr/share/man/man1/ktx5170.1.gz ./usr/share/doc/ktx5170/copyright \
         ./usr/share/doc/ktx5170/changelog.Debian.gz ./usr/lib/udev/rules.d/60-ktx5170-ftdi.rules \
         ./usr/share/mime/packages/ktx5170.xml ./usr/share/ktx5170/exemplos/leds.asm; do
  grep -q " $f\$" <<<"$files" || fail "the package lacks $f"
done
# The Debian changelog's entry is the package's version.
dpkg-deb -x "$deb" "$work/root"
gzip -dc "$work/root/usr/share/doc/ktx5170/changelog.Debian.gz" | head -1 | grep -q "^ktx5170 ($version) " \
  || fail "changelog.Debian.gz does not start with version $version"
# Programs stripped and linked dynamically, as Debian wants.
for p in ktx5170 asm51 kit51 kitload; do
  info=$(file -b "$work/root/usr/bin/$p")
  grep -q 'dynamically linked' <<<"$info" || fail "$p is not linked dynamically: $info"
  grep -q ', stripped' <<<"$info" || fail "$p is not stripped: $info"
done
# lintian, where installed: no error and no warning.
if command -v lintian >/dev/null; then
  tags=$(lintian "$deb" 2>/dev/null | grep -E '^[EW]: ' || true)
  [ -z "$tags" ] || fail "lintian: $tags"
fi
echo "installed and packaged: $(basename "$deb")"
echo "Depends: $depends"
