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
here="$(cd "$(dirname "$0")" && pwd)"
# Each subsystem lists its own extra packages in scripts/deps/*.txt (one per line, # comments).
extra=()
for f in "$here"/deps/*.txt; do
  [ -f "$f" ] || continue
  while read -r pkg _; do
    case "$pkg" in ""|\#*) ;; *) extra+=("$pkg") ;; esac
  done < "$f"
done
want="v1 $(cat "$0" "$here"/deps/*.txt 2>/dev/null | sha256sum | cut -c1-16)"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
  exit 0
fi

$SUDO apt-get update -qq

native=(
  build-essential cmake ninja-build pkg-config git ca-certificates clang-format clang libclang-rt-14-dev
  libfreetype-dev libts-dev libsysfs-dev libsocketcan-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  util-linux python3 python3-pil
)
cross=(
  g++-arm-linux-gnueabihf qemu-user-static
  libfreetype-dev:armhf libts-dev:armhf libsysfs-dev:armhf libsocketcan-dev:armhf
  libgtest-dev:armhf libgmock-dev:armhf
)
$SUDO apt-get install -y -qq --no-install-recommends "${native[@]}" "${cross[@]}" "${extra[@]}"
echo "$want" | $SUDO tee "$stamp" >/dev/null
