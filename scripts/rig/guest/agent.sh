#!/rig/bin/sh
# The guest end of the rig's command channel (a virtio serial port). Each request
# is one line "ID TIMEOUT_S BASE64_SCRIPT"; the script runs under sh with its
# output captured, and the answer is one line "ID EXIT_CODE BASE64_OUTPUT".
port=$1
exec 3<>"$port"
echo "hello $(cat /rig/abi)" >&3
while IFS=' ' read -r id tmo script <&3; do
  [ -n "$id" ] || continue
  printf '%s' "$script" | /rig/bin/base64 -d >/run/rig/agent-cmd.sh 2>/dev/null
  /rig/bin/timeout "$tmo" /bin/sh /run/rig/agent-cmd.sh >/run/rig/agent-out 2>&1 </dev/null
  rc=$?
  printf '%s %d ' "$id" "$rc" >&3
  /usr/bin/base64 -w 0 /run/rig/agent-out >&3
  echo >&3
done
