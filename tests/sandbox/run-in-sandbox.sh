#!/bin/sh
# Runs a command in a private mount namespace in which the terminal's fixed folders are
# fresh and private: tmpfs over "/app", "/media" and "/tmp", and "/etc/VERSION" holding
# $SANDBOX_ROOTFS_VERSION (no such file when the variable is empty or unset). Nothing of
# the machine's own folders is changed: "/etc" is an overlay whose changes vanish with
# the namespace. Needs root (unshare, mount).
#   usage: run-in-sandbox.sh CMD [ARGS...]
set -eu

if [ "${HMI_SANDBOX_INSIDE:-}" != "1" ]; then
  HMI_SANDBOX_INSIDE=1 exec unshare --mount --propagation private -- /bin/sh "$0" "$@"
fi

# A checkout below /tmp (a CI clone, say) stays visible: the top folder below /tmp that
# holds the current folder is carried over into the fresh /tmp.
keep=
case "$PWD" in /tmp/?*) rest=${PWD#/tmp/}; keep=/tmp/${rest%%/*} ;; esac
for dir in /app /media /tmp; do
  # The mount point may be missing on the machine; only then is it created.
  [ -d "$dir" ] || mkdir -p "$dir"
  if [ "$dir" = /tmp ] && [ -n "$keep" ]; then
    mkdir /app/.sandbox-keep && mount --bind "$keep" /app/.sandbox-keep
  fi
  mount -t tmpfs -o mode=1777 sandbox "$dir"
done
if [ -n "$keep" ]; then
  mkdir -p "$keep" && mount --move /app/.sandbox-keep "$keep" && rmdir /app/.sandbox-keep
fi

# "/etc/VERSION": an overlay of /etc keeps the machine's file (or its absence) untouched.
scratch=/tmp/.sandbox-etc
mkdir -p "$scratch/upper" "$scratch/work"
mount -t overlay overlay -o "lowerdir=/etc,upperdir=$scratch/upper,workdir=$scratch/work" /etc
if [ -n "${SANDBOX_ROOTFS_VERSION:-}" ]; then
  printf '%s\n' "$SANDBOX_ROOTFS_VERSION" > /etc/VERSION
else
  rm -f /etc/VERSION
fi

mkdir -p /app/bin /app/data/config /app/data/log /app/event
unset HMI_SANDBOX_INSIDE
exec "$@"
