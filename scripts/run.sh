#!/usr/bin/env bash
# The main job: sets up a fresh Debian 12 machine, builds the terminal program and runs
# it. Where the terminal test rig exists, hmiapp runs on a real kernel under qemu with
# the terminal's devices and its screen is saved as screenshots; until then it runs in
# the private-mount sandbox on this host.
set -euo pipefail
cd "$(dirname "$0")/.."
# "--simulator": the Windows simulator instead (under Wine where no Windows is at hand).
if [ "${1:-}" = "--simulator" ]; then
  shift
  exec bash scripts/run-simulator.sh "$@"
fi
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target hmiapp
if [ -x scripts/rig/view.sh ]; then
  exec bash scripts/rig/view.sh "$@"
fi
echo "hmiapp built at build/release/platform/hmiapp"
exec bash tests/sandbox/run-in-sandbox.sh build/release/platform/hmiapp "$@"
