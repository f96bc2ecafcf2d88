#!/usr/bin/env bash
# The EEPROM files of a program copied under a long name (the probe program under Wine,
# run twice from a fresh working folder per name). The EEPROM's longest path is
# "rootfs/app/data/config/<name>-eeprom.dat.tmp", 38 characters more than the name:
# - a name of 221 characters (the path at 259 characters, the most that fits): the two
#   saves of the first run leave the main file and the ".old" file, the second run loads
#   the image, and nothing is said;
# - a name of 222 characters (one too many) or of 230 (the main, ".old" and ".tmp" paths
#   would be one if cut): nothing is loaded and no file is made under any name, and each
#   run says once that a path was refused.
# Usage: gw_eeprom_name_test.sh WINE_RUNNER PROBE_EXE
set -u
runner=$1 probe=$2
# A short folder, so that the program's whole path stays within what Windows reports
# as the program's path (259 characters).
work=$(mktemp -d /tmp/gwe.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; fail=1; fi; }

name_of() { # a program name of $1 characters, ending in ".exe"
  printf 'hmisim-%s.exe' "$(printf 'n%.0s' $(seq $(($1 - 11))))"
}

for length in 221 222 230; do
  name=$(name_of "$length")
  dir="$work/$length"
  mkdir -p "$dir"
  cp "$probe" "$dir/$name"
  for run in 1 2; do
    (cd "$dir" && "$runner" "$dir/$name") >"$dir/out$run" 2>&1
    echo "--- name of $length characters, run $run:"
    cat "$dir/out$run"
  done
  config="$dir/rootfs/app/data/config"
  files=$(ls -A "$config" 2>/dev/null | sed 's/^hmisim-n*\.exe//' | tr '\n' ' ')
  echo "config folder (names without the program's): $files"
  if [ "$length" -eq 221 ]; then
    check "221: the probe ran twice" "grep -q 'probe: written' '$dir/out1' && grep -q 'probe: written' '$dir/out2'"
    check "221: the second run loads the saved image" "grep -q 'loaded 42 43' '$dir/out2'"
    check "221: main and .old files, nothing else" "[ '$files' = '-eeprom.dat -eeprom.dat.old ' ]"
    check "221: nothing refused" "! grep -q refused '$dir/out1' '$dir/out2'"
  else
    check "$length: the probe ran twice" "grep -q 'probe: written' '$dir/out1' && grep -q 'probe: written' '$dir/out2'"
    check "$length: nothing loaded" "grep -q 'loaded FF FF' '$dir/out2'"
    check "$length: no file made" "[ -z '$files' ]"
    check "$length: the refusal said once in each run" \
      "[ \$(grep -c refused '$dir/out1') -eq 1 ] && [ \$(grep -c refused '$dir/out2') -eq 1 ]"
  fi
done
exit $fail
