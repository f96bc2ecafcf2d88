#!/usr/bin/env bash
# The main job's simulator option: builds the Windows simulator hmisim.exe with mingw and
# runs it. On Windows run build/mingw/simulator/hmisim.exe directly; here it runs under
# Wine. With a display ($DISPLAY) the window stays until it is closed; without one it runs
# for --seconds on a virtual display, its window is saved as a screenshot, and it is
# closed with Escape.
#   bash scripts/run.sh --simulator [--seconds N]
# Without a display the run is bounded: the window must appear within $HMISIM_WAIT
# seconds (default 30) and the simulator close within as long after Escape. Any failure
# is said and ends the job non-zero; a screenshot of an earlier run is removed first.
set -euo pipefail
cd "$(dirname "$0")/.."
usage() {
  cat <<'EOF_USAGE'
usage: bash scripts/run.sh --simulator [--seconds N]

Builds the Windows simulator hmisim.exe (mingw) and runs it under Wine. With a display
($DISPLAY) its window stays until it is closed. Without one it runs on a virtual display
for N seconds (--seconds, default 10), its window is saved as
build/mingw/simulator/run/hmisim-window.png, and it is closed.
EOF_USAGE
}
seconds=10
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds)
      if [ $# -lt 2 ] || ! [[ "$2" =~ ^[0-9]+([.][0-9]+)?$ ]]; then
        echo "run.sh --simulator: --seconds takes a number of seconds" >&2
        exit 2
      fi
      seconds="$2"
      shift 2
      ;;
    -h | --help) usage; exit 0 ;;
    *)
      echo "run.sh --simulator: unknown option $1: the simulator takes --seconds N only" \
        "(bash scripts/run.sh --help lists the options of both runs)" >&2
      exit 2
      ;;
  esac
done
wait_s=${HMISIM_WAIT:-30}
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
  timeout 300 wineserver -w || true
fi
echo "hmisim built at $exe; it runs in $work (its files below rootfs/)"
if [ -n "${DISPLAY:-}" ]; then
  cd "$work" && exec wine "$exe"
fi
shot="$work/hmisim-window.png"
rm -f "$shot"
# On the virtual display: wait for the window, let it run, save it, close it. Every
# step has its limit; a failure says why, stops the simulator and ends non-zero.
limit=$((2 * wait_s + ${seconds%.*} + 120))
rc=0
timeout -k 10 "$limit" xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -u
  cd "$1"
  exe=$2 seconds=$3 shot=$4 wait_s=$5
  fail() {
    echo "simulator: $*" >&2
    if kill -0 "$sim" 2>/dev/null; then
      kill "$sim" 2>/dev/null
      for _ in $(seq 50); do kill -0 "$sim" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$sim" 2>/dev/null
    fi
    timeout 60 wineserver -w || true
    exit 1
  }
  ended() {
    wait "$sim"
    fail "the simulator ended (exit $?) $1"
  }
  wine "$exe" &
  sim=$!
  win=""
  deadline=$((SECONDS + wait_s))
  while [ -z "$win" ]; do
    kill -0 "$sim" 2>/dev/null || ended "before its window appeared"
    [ $SECONDS -lt $deadline ] || fail "the simulator window did not appear within $wait_s s"
    win=$(xdotool search --name "PC Simulator" 2>/dev/null | head -1)
    [ -n "$win" ] || sleep 0.2
  done
  sleep "$seconds"
  kill -0 "$sim" 2>/dev/null || ended "before its screenshot"
  if ! timeout 60 import -window "$win" "$shot" || [ ! -s "$shot" ]; then
    rm -f "$shot"
    fail "the screenshot of the simulator window failed"
  fi
  echo "simulator window saved as $shot"
  timeout 10 xdotool key --window "$win" Escape 2>/dev/null || fail "Escape did not reach the simulator window"
  deadline=$((SECONDS + wait_s))
  while kill -0 "$sim" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "the simulator did not close within $wait_s s of Escape"
    sleep 0.2
  done
  wait "$sim" || fail "the simulator ended with exit $? after Escape"
  # Wine ends its own processes while their display is still there.
  timeout 60 wineserver -w || true
' run "$work" "$exe" "$seconds" "$shot" "$wait_s" || rc=$?
timeout 60 wineserver -w || wineserver -k || true
if [ $rc = 124 ] || [ $rc = 137 ]; then
  echo "simulator: the run went over its limit of $limit s" >&2
fi
if [ $rc != 0 ]; then
  echo "simulator: the job failed (exit $rc)" >&2
  exit "$rc"
fi
