#!/usr/bin/env bash
# Runs a Windows test program under Wine with a private prefix per build folder, quiet,
# without Mono or Gecko. Standard output reaches ctest directly.
set -u
prefix_root=${HMI_WINEPREFIX:-${TMPDIR:-/tmp}/hmi-wineprefix-$(id -u)}
export WINEPREFIX="$prefix_root"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
if [ ! -d "$WINEPREFIX/drive_c" ]; then
  # Several tests may start at once: one creates the prefix, the others wait for it.
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -d "$WINEPREFIX/drive_c" ]; then
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w || true
  fi
  flock -u 9
fi
exec wine "$@"
