#!/usr/bin/env bash
# The example programs, as a student meets them, in a copy of examples/ in a
# temporary folder:
#   check_example.sh make ASM51 KITLOAD EXAMPLES_DIR
#     the folder's Makefile builds every example's .hex with the given asm51
#     and loads one into kitload's virtual kit;
#   check_example.sh run ASM51 KIT51 EXAMPLES_DIR NAME [LABEL]
#     NAME.asm assembles with no error and no warning, and kit51 runs it for
#     a few hundred thousand instructions: the program counter is still
#     inside the program's code, and at LABEL (from the listing's symbol
#     table) when the example ends up waiting there;
#   check_example.sh board ASM51 KIT51 EXAMPLES_DIR NAME PRESET
#     NAME.asm runs in kit51 for half a second of kit time on the built-in
#     board PRESET: a normal end, nothing on stderr, no note for the student
#     (a serial rate that is off, LCD writes lost), and the board shows
#     something.
set -euo pipefail
mode=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d /tmp/ktx-examples.XXXXXX)
trap 'rm -rf "$work"' EXIT

case $mode in
make)
  asm51=$2 kitload=$3 examples=$4
  cp -r "$examples" "$work/ex"
  make -s -C "$work/ex" ASM51="$asm51" KITLOAD="$kitload" >"$work/make.out" 2>&1 \
    || { cat "$work/make.out" >&2; fail "make"; }
  for src in "$work"/ex/*.asm; do
    [ -s "${src%.asm}.hex" ] || fail "make built no $(basename "${src%.asm}").hex"
  done
  # Nothing left to do the second time.
  again=$(make -C "$work/ex" ASM51="$asm51" KITLOAD="$kitload" 2>&1)
  grep -q "Nothing to be done\|Nada a ser feito" <<<"$again" || fail "make rebuilt: $again"
  XDG_CONFIG_HOME="$work" make -s -C "$work/ex" ASM51="$asm51" KITLOAD="$kitload" \
    carregar EXEMPLO=leds >"$work/load.out" 2>&1 || { cat "$work/load.out" >&2; fail "make carregar"; }
  grep -q "bytes gravados e verificados" "$work/load.out" || { cat "$work/load.out" >&2; fail "not loaded"; }
  grep -q "^PC=0000 " "$work/load.out" || { cat "$work/load.out" >&2; fail "no registers after loading"; }
  make -s -C "$work/ex" limpar
  [ -z "$(ls "$work/ex" | grep -vi -e '\.asm$' -e '^Makefile$')" ] || fail "limpar left: $(ls "$work/ex")"
  ;;
run)
  asm51=$2 kit51=$3 examples=$4 name=$5 label=${6:-}
  mkdir "$work/ex"
  cp "$examples/$name.asm" "$work/ex/"
  cd "$work/ex"
  out=$("$asm51" "$name.asm" 2>&1) || fail "asm51 $name.asm: $out"
  grep -q ": 0 erros; " <<<"$out" || fail "asm51 $name.asm: $out"
  grep -qi "aviso" <<<"$out" && fail "asm51 $name.asm warns: $out"
  hex=$(ls | grep -i "^$name\.hex\$") || fail "no HEX for $name"
  # The program's code: from its lowest to its highest loaded address.
  low=-1 high=-1
  while IFS= read -r rec; do
    rec=${rec%$'\r'}
    [ "${rec:0:1}" = ":" ] && [ "${rec:7:2}" = "00" ] || continue
    n=$((16#${rec:1:2})) a=$((16#${rec:3:4}))
    (( n > 0 )) || continue
    (( low < 0 || a < low )) && low=$a
    (( a + n - 1 > high )) && high=$((a + n - 1))
  done <"$hex"
  (( low >= 0 )) || fail "no code in $hex"
  # Lab programs loop forever: --max cuts them (status 3).
  st=0; run=$("$kit51" --max 300000 "$hex" 2>/dev/null) || st=$?
  [ "$st" -eq 3 ] || fail "kit51 $hex: exit $st"
  pc=$(sed -n 's/^PC=\([0-9A-F]\{4\}\) .*/\1/p' <<<"$run")
  [ -n "$pc" ] || fail "kit51 printed no PC: $run"
  (( 16#$pc >= low && 16#$pc <= high )) || fail "$name ran out of its code ($low..$high): $run"
  if [ -n "$label" ]; then
    at=$(sed -n "s/^$label[ .]*CODE *\([0-9A-F]\{4\}\)H.*/\1/p" "$name.lst")
    [ -n "$at" ] || fail "no label $label in $name.lst"
    [ "$pc" = "$at" ] || fail "$name does not wait at $label ($at): $run"
  fi
  echo "$name: $run"
  ;;
board)
  asm51=$2 kit51=$3 examples=$4 name=$5 preset=$6
  mkdir "$work/ex"
  cp "$examples/$name.asm" "$work/ex/"
  cd "$work/ex"
  out=$("$asm51" "$name.asm" 2>&1) || fail "asm51 $name.asm: $out"
  hex=$(ls | grep -i "^$name\.hex\$") || fail "no HEX for $name"
  st=0; run=$("$kit51" --board "$preset" --time 500ms "$hex" 2>"$work/err") || st=$?
  [ "$st" -eq 0 ] || fail "kit51 --board $preset $hex: exit $st: $(cat "$work/err")"
  [ ! -s "$work/err" ] || fail "kit51 --board $preset $hex wrote to stderr: $(cat "$work/err")"
  grep -q "^PC=" <<<"$run" || fail "kit51 printed no PC: $run"
  grep -q "^t=" <<<"$run" || fail "the board $preset showed nothing for $name: $run"
  grep -q "^t=[0-9.]*ms nota=" <<<"$run" && fail "a note for $name on $preset: $run"
  echo "$name on $preset: $run"
  ;;
*) fail "mode $mode" ;;
esac
