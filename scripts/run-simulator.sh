#!/usr/bin/env bash
# The main job's simulator option: builds the Windows simulator hmisim.exe with mingw and
# runs it. On Windows run build/mingw/simulator/hmisim.exe directly; here it runs under
# Wine. With a display ($DISPLAY) the window stays until it is closed; without one it runs
# for a while on a virtual display, its window is saved as a screenshot, and it is closed.
#   bash scripts/run.sh --simulator [--seconds N]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=10
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
bash scripts/install-deps.sh
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "$(nproc)" --target hmisim
exe="$PWD/build/mingw/simulator/hmisim.exe"
work="$PWD/build/mingw/simulator/run"
mkdir -p "$work"
export WINEPREFIX="$PWD/build/mingw/simulator/wineprefix"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
if [ ! -d "$WINEPREFIX/drive_c" ]; then
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
fi
echo "hmisim built at $exe; it runs in $work (its files below rootfs/)"
if [ -n "${DISPLAY:-}" ]; then
  cd "$work" && exec wine "$exe"
fi
shot="$work/hmisim-window.png"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -u
  cd "$1"
  wine "$2" &
  sim=$!
  win=""
  for _ in $(seq 1 150); do
    win=$(xdotool search --name "PC Simulator" 2>/dev/null | head -1) && [ -n "$win" ] && break
    sleep 0.2
  done
  sleep "$3"
  [ -n "$win" ] && import -window "$win" "$4"
  [ -n "$win" ] && xdotool key --window "$win" Escape
  wait "$sim"
' run "$work" "$exe" "$seconds" "$shot"
wineserver -w || true
echo "simulator window saved as $shot"
