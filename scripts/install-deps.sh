#!/usr/bin/env bash
# Installs every Debian package the build and the tests need, on a fresh Debian 12
# machine. Runs as root, or through sudo otherwise. Safe to run again.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# armhf multiarch: the terminal's own architecture, for the cross build and its tests.
if ! dpkg --print-foreign-architectures | grep -qx armhf; then
  $SUDO dpkg --add-architecture armhf
fi

stamp=/var/tmp/.hmi-deps-stamp
want="v1 $(sha256sum "$0" | cut -c1-16)"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
  exit 0
fi

$SUDO apt-get update -qq

native=(
  build-essential cmake ninja-build pkg-config git ca-certificates clang-format
  libfreetype-dev libts-dev libsysfs-dev libsocketcan-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  util-linux python3 python3-pil
)
cross=(
  g++-arm-linux-gnueabihf qemu-user-static
  libfreetype-dev:armhf libts-dev:armhf libsysfs-dev:armhf libsocketcan-dev:armhf
  libgtest-dev:armhf libgmock-dev:armhf
)
$SUDO apt-get install -y -qq --no-install-recommends "${native[@]}" "${cross[@]}"
echo "$want" | $SUDO tee "$stamp" >/dev/null
