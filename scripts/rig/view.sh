#!/usr/bin/env bash
# The developer's look at the terminal: builds the release tree's hmiapp, the rig's
# probes and the rig, boots the rig with hmiapp (and the fake I/O board on its serial
# port when built), and saves its screen as screenshots in build/release/rig/view
# (RIG_SHOTS); with a display present, qemu's window shows the screen too (touch with
# the mouse; --headless to skip it). Options go to scripts/rig/view.py (--help), e.g.
#   bash scripts/rig/view.sh --duration 30 --product-id 0
set -euo pipefail
cd "$(dirname "$0")/../.."
py=python3
[ -x /usr/bin/python3 ] && py=/usr/bin/python3
# The options first: help, or a mistake, before anything is built.
for a in "$@"; do
  case "$a" in -h | --help) exec "$py" scripts/rig/view.py --help ;; esac
done
"$py" scripts/rig/view.py --check-options "$@"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
build=${HMI_BUILD_DIR:-build/release}
[ -f "$build/build.ninja" ] || cmake --preset release >/dev/null
targets=(rig_probes)
known=$(cmake --build "$build" --target help 2>/dev/null || true)
for t in hmiapp fake_ioboard; do
  grep -q "^$t:" <<<"$known" && targets+=("$t")
done
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" >/dev/null
bash scripts/rig/build.sh "$build/rig"

args=(--rig-dir "$build/rig" --probes "$build/tests/rig/probes"
  --shots "${RIG_SHOTS:-$build/rig/view}")
[ -x "$build/platform/hmiapp" ] && args+=(--hmiapp "$build/platform/hmiapp")
[ -x "$build/tests/ioboard/fake_ioboard" ] && args+=(--ioboard "$build/tests/ioboard/fake_ioboard")
headless=0
for a in "$@"; do [ "$a" = --headless ] && headless=1; done
if [ $headless = 0 ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  if ! dpkg -s qemu-system-gui >/dev/null 2>&1; then
    echo "view: installing qemu-system-gui for the window"
    $SUDO apt-get install -y -qq --no-install-recommends qemu-system-gui >/dev/null
  fi
  args+=(--window)
fi
exec "$py" scripts/rig/view.py "${args[@]}" "$@"
