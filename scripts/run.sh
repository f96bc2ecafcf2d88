#!/usr/bin/env bash
# The main job: sets up a fresh Debian 12 machine, builds the terminal program and runs
# it. Where the terminal test rig exists, hmiapp runs on a real kernel under qemu with
# the terminal's devices and its screen is saved as screenshots; until then it runs in
# the private-mount sandbox on this host.
#   bash scripts/run.sh [options]                   (--help lists them)
#   bash scripts/run.sh --simulator [--seconds N]   the Windows simulator instead
# The options are scripts/rig/view.py's; a mistaken one is said before anything is
# built.
set -euo pipefail
cd "$(dirname "$0")/.."
# "--simulator", wherever it stands: the Windows simulator (under Wine where no Windows
# is at hand); the other options go to it.
simulator=0
args=()
for a in "$@"; do
  if [ "$a" = --simulator ]; then simulator=1; else args+=("$a"); fi
done
if [ $simulator = 1 ]; then
  exec bash scripts/run-simulator.sh "${args[@]}"
fi
py=python3
[ -x /usr/bin/python3 ] && py=/usr/bin/python3
# Only a machine without Python is set up before the options are read.
command -v "$py" >/dev/null || bash scripts/install-deps.sh
for a in "${args[@]}"; do
  case "$a" in
    -h | --help)
      "$py" scripts/rig/view.py --help
      echo
      exec bash scripts/run-simulator.sh --help
      ;;
  esac
done
"$py" scripts/rig/view.py --check-options "${args[@]}"
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target hmiapp
if [ -x scripts/rig/view.sh ]; then
  exec bash scripts/rig/view.sh "${args[@]}"
fi
echo "hmiapp built at build/release/platform/hmiapp"
exec bash tests/sandbox/run-in-sandbox.sh build/release/platform/hmiapp "${args[@]}"
