#!/bin/sh
# Runs a command with a private, writable "/dev" (inside the sandbox's own mount
# namespace): a tmpfs holding the host's basic device nodes and pseudo-terminals, so a
# test can make "/dev/ttySP2" point at a fake board's pseudo-terminal without touching
# the machine's "/dev". Run it only through tests/sandbox/run-in-sandbox.sh.
#   usage: with-private-dev.sh CMD [ARGS...]
set -eu
if [ "$(stat -f -c %T /app 2>/dev/null)" != "tmpfs" ]; then
  echo "with-private-dev.sh: not inside the sandbox" >&2
  exit 1
fi
host=/tmp/.host-dev
mkdir -p "$host"
mount --rbind /dev "$host"
mount -t tmpfs -o mode=755 sandbox-dev /dev
for node in null zero full random urandom tty; do
  if [ -e "$host/$node" ]; then
    touch "/dev/$node"
    mount --bind "$host/$node" "/dev/$node"
  fi
done
for dir in pts shm; do
  if [ -d "$host/$dir" ]; then
    mkdir -p "/dev/$dir"
    mount --bind "$host/$dir" "/dev/$dir"
  fi
done
# The multiplexer of the pseudo-terminals seen here: the devpts instance's own node.
ln -s pts/ptmx /dev/ptmx
export IOBOARD_PRIVATE_DEV=1
exec "$@"
