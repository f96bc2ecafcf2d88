#!/usr/bin/env bash
# Builds the terminal test rig from Debian's packages and caches it under OUT:
#   OUT/kernel/ABI/   vmlinux (decompressed from the packaged vmlinuz), config and the
#                     kernel modules the guest loads, with their dependencies
#   OUT/kmod/ABI/     gpio-sim and uleds, built out of tree against linux-headers-ABI
#   OUT/initramfs.cpio  busybox-static, the modules and the guest's init and agent
#   OUT/rig.env       what the launcher needs (ABI, paths)
# Each stage is redone only when its inputs changed, so a rebuild takes seconds.
# Usage: build.sh OUT_DIR
set -euo pipefail

out=${1:?usage: build.sh OUT_DIR}
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

log() { echo "rig-build: $*"; }
die() { echo "rig-build: ERROR: $*" >&2; exit 1; }

for tool in apt-get dpkg-deb dpkg-query depmod modprobe make gcc cpio xz python3 patch \
  qemu-system-x86_64; do
  command -v "$tool" >/dev/null || die "$tool is missing (bash scripts/install-deps.sh)"
done

# The kernel ABI is that of the installed linux-headers-amd64, so that the modules we
# build match the kernel we boot.
abi=$(dpkg-query -W -f='${Depends}' linux-headers-amd64 2>/dev/null |
  sed -nE 's/.*linux-headers-([0-9][^ ,]*-amd64).*/\1/p')
[ -n "$abi" ] || die "linux-headers-amd64 is not installed"
headers=/usr/src/linux-headers-$abi
[ -d "$headers" ] || die "$headers is missing"
kver=$(dpkg-query -W -f='${Version}' "linux-headers-$abi")
srcver=$(dpkg-query -W -f='${Version}' linux-source-6.1 2>/dev/null || true)
[ -n "$srcver" ] || die "linux-source-6.1 is not installed"
# When the archive has moved on to a newer kernel (the installed one can no longer be
# downloaded, or source and headers differ), bring headers and source up to it once.
upgrade_kernel_packages() {
  if [ "$(id -u)" -ne 0 ] || [ -n "${RIG_BUILD_UPGRADED:-}" ]; then
    die "$1 (apt-get update; apt-get install linux-headers-amd64 linux-source-6.1)"
  fi
  log "$1: upgrading linux-headers-amd64 and linux-source-6.1"
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    linux-headers-amd64 linux-source-6.1 >/dev/null
  RIG_BUILD_UPGRADED=1 exec bash "$0" "$out"
}
# gpio-sim uses the internal gpiolib header: its layout must be that of the kernel.
[ "$srcver" = "$kver" ] ||
  upgrade_kernel_packages "linux-source-6.1 $srcver does not match linux-headers-$abi $kver"

# Modules the guest loads (their dependencies are added by modprobe --show-depends).
guest_modules=(
  virtio_pci virtio_console 9p 9pnet_virtio overlay configfs
  cirrusfb i6300esb kvaser_pci can_raw
  virtio_input evdev uinput
)

# ---- stage 1: kernel image and modules ------------------------------------------
kdir=$out/kernel/$abi
kkey="v2 $kver ${guest_modules[*]}"
if [ "$(cat "$kdir/.stamp" 2>/dev/null)" != "$kkey" ]; then
  log "kernel $abi ($kver): download and unpack"
  rm -rf "$kdir"
  mkdir -p "$kdir/dl" "$kdir/modules"
  (cd "$kdir/dl" && apt-get download -q -o APT::Sandbox::User=root "linux-image-$abi=$kver" >/dev/null) ||
    { rm -rf "$kdir"; upgrade_kernel_packages "apt-get download linux-image-$abi=$kver failed"; }
  tree=$kdir/tree
  dpkg-deb -x "$kdir"/dl/linux-image-*.deb "$tree"
  cp "$tree/boot/config-$abi" "$kdir/config"
  # vmlinuz is a boot stub around an xz stream: decompress that stream to vmlinux.
  python3 - "$tree/boot/vmlinuz-$abi" "$kdir/vmlinux" <<'EOF'
import lzma, sys
data = open(sys.argv[1], 'rb').read()
pos = data.find(b'\xfd7zXZ\x00')
while pos >= 0:
    try:
        d = lzma.LZMADecompressor(format=lzma.FORMAT_XZ)
        img = d.decompress(data[pos:])
        if img[:4] == b'\x7fELF':
            open(sys.argv[2], 'wb').write(img)
            sys.exit(0)
    except lzma.LZMAError:
        pass
    pos = data.find(b'\xfd7zXZ\x00', pos + 1)
sys.exit('no xz-compressed ELF image found in ' + sys.argv[1])
EOF
  depmod -b "$tree" "$abi"
  : >"$kdir/modules/load.list"
  for m in "${guest_modules[@]}"; do
    modprobe -d "$tree" -S "$abi" --show-depends "$m" | while read -r kind path _; do
      [ "$kind" = insmod ] || continue
      name=$(basename "$path")
      if ! grep -qx "$name" "$kdir/modules/load.list"; then
        cp "$path" "$kdir/modules/$name"
        echo "$name" >>"$kdir/modules/load.list"
      fi
    done
  done
  rm -rf "$tree" "$kdir/dl"
  echo "$kkey" >"$kdir/.stamp"
fi

# ---- stage 2: gpio-sim and uleds out of tree ------------------------------------
mdir=$out/kmod/$abi
mkey="v1 $kver $(cat "$here"/kmod/* | sha256sum | cut -c1-16)"
if [ "$(cat "$mdir/.stamp" 2>/dev/null)" != "$mkey" ]; then
  log "gpio-sim and uleds: build against linux-headers-$abi"
  rm -rf "$mdir"
  mkdir -p "$mdir/src"
  src=$mdir/src
  tar -xJf /usr/src/linux-source-6.1.tar.xz -C "$src" --strip-components=1 \
    linux-source-6.1/drivers/gpio/gpio-sim.c linux-source-6.1/drivers/gpio/gpiolib.h \
    linux-source-6.1/kernel/irq/irq_sim.c linux-source-6.1/drivers/leds/uleds.c
  cp "$src/drivers/gpio/gpio-sim.c" "$src/gpio-sim-main.c"
  cp "$src/drivers/gpio/gpiolib.h" "$src/gpiolib.h"
  cp "$src/drivers/leds/uleds.c" "$src/uleds.c"
  # irq_to_desc is not exported to modules; generic_handle_irq does the same here.
  sed 's/handle_simple_irq(irq_to_desc(irqnum));/generic_handle_irq(irqnum);/' \
    "$src/kernel/irq/irq_sim.c" >"$src/irq_sim.c"
  grep -q 'generic_handle_irq(irqnum);' "$src/irq_sim.c" || die "irq_sim.c: change did not apply"
  (cd "$src" && patch -s -p1 <"$here/kmod/uleds-log.patch") || die "uleds-log.patch did not apply"
  cp "$here/kmod/Kbuild" "$src/Kbuild"
  make -s -C "$headers" M="$src" modules >"$mdir/build.log" 2>&1 ||
    { cat "$mdir/build.log"; die "module build failed"; }
  cp "$src/gpio-sim.ko" "$src/uleds.ko" "$mdir/"
  rm -rf "$src"
  echo "$mkey" >"$mdir/.stamp"
fi

# ---- stage 3: initramfs -----------------------------------------------------------
busybox=/bin/busybox
if ldd "$busybox" >/dev/null 2>&1; then
  die "$busybox is not static (install busybox-static)"
fi
ikey="v1 $kkey $mkey $(cat "$here"/guest/* "$busybox" | sha256sum | cut -c1-16)"
if [ "$(cat "$out/.initramfs.stamp" 2>/dev/null)" != "$ikey" ] || [ ! -f "$out/initramfs.cpio" ]; then
  log "initramfs"
  stage=$out/initramfs.d
  rm -rf "$stage"
  mkdir -p "$stage"/{rig/bin,rig/modules,rig/share,rig/sysfs,host,proc,sys,dev,run,tmp,usr,etc,app,media,root,var,mnt}
  cp "$busybox" "$stage/rig/bin/busybox"
  for applet in $("$busybox" --list); do
    [ "$applet" = busybox ] || ln -s busybox "$stage/rig/bin/$applet"
  done
  cp "$kdir"/modules/*.ko "$stage/rig/modules/"
  cp "$kdir/modules/load.list" "$stage/rig/modules/"
  cp "$mdir"/*.ko "$stage/rig/modules/"
  printf '%s\n' uleds.ko gpio-sim.ko >>"$stage/rig/modules/load.list"
  cp "$here"/guest/* "$stage/rig/"
  mv "$stage/rig/init" "$stage/init"
  chmod 755 "$stage/init" "$stage"/rig/*.sh
  echo "$abi" >"$stage/rig/abi"
  (cd "$stage" && find . | LC_ALL=C sort | cpio -o -H newc --quiet >"$out/initramfs.cpio.tmp")
  mv "$out/initramfs.cpio.tmp" "$out/initramfs.cpio"
  rm -rf "$stage"
  echo "$ikey" >"$out/.initramfs.stamp"
fi

cat >"$out/rig.env" <<EOF
RIG_ABI=$abi
RIG_KERNEL=$kdir/vmlinux
RIG_INITRAMFS=$out/initramfs.cpio
EOF
log "ready: kernel $abi, $(wc -l <"$kdir/modules/load.list") modules + gpio-sim, uleds"
