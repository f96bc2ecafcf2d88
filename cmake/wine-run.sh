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
# Listing the tests of a binary (ctest's discovery) is retried: under heavy load Wine
# now and then fails to start a program at all, with no output, and one such failure
# would drop a whole binary's tests from the run. A test's own run is never retried.
case " $* " in
  *" --gtest_list_tests "*)
    for attempt in 1 2 3; do
      out=$(wine "$@")
      rc=$?
      if [ "$rc" -eq 0 ] && [ -n "$out" ]; then
        printf '%s\n' "$out"
        exit 0
      fi
      echo "wine-run: listing attempt $attempt failed (exit $rc)" >&2
      sleep 2
    done
    printf '%s\n' "$out"
    exit "$rc"
    ;;
esac
exec wine "$@"
