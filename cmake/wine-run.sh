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
# Under heavy load Wine now and then fails to start a program at all: it ends at once,
# with a failed exit and no output. Listing the tests of a binary (ctest's discovery) is
# retried, since one such failure would drop a whole binary's tests from the run. A
# test's run is retried only in that same case: every test program prints GoogleTest's
# banner before anything else, so a run that printed anything, or passed, is the test's
# own result and stands.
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
out_file=$(mktemp)
trap 'rm -f "$out_file"' EXIT
for attempt in 1 2 3; do
  wine "$@" | tee "$out_file"
  rc=${PIPESTATUS[0]}
  if [ "$rc" -eq 0 ] || [ -s "$out_file" ]; then
    exit "$rc"
  fi
  echo "wine-run: Wine did not start the program, attempt $attempt (exit $rc)" >&2
  sleep 2
done
exit "$rc"
