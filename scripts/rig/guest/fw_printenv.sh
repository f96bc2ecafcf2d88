#!/bin/sh
# The rig's boot loader environment tool: answers from /rig/share/fw_env
# (lines NAME=value) like fw_printenv; "-n NAME" prints the bare value.
env=/rig/share/fw_env
[ -f "$env" ] || { echo "Cannot read environment" >&2; exit 1; }
if [ "$1" = "-n" ]; then
  [ -n "$2" ] || exit 1
  line=$(grep -m1 "^$2=" "$env") || { echo "## Error: \"$2\" not defined" >&2; exit 1; }
  printf '%s\n' "${line#*=}"
elif [ $# -eq 0 ]; then
  cat "$env"
else
  for name in "$@"; do
    grep -m1 "^$name=" "$env" || { echo "## Error: \"$name\" not defined" >&2; exit 1; }
  done
fi
