#!/usr/bin/env bash
# Runs the test gateway (Python, 127.0.0.1) against the simulator's gateway link (the
# probe program under Wine) and checks both sides: the connect sequence, the heartbeat,
# an analogue reading of 12.5 V, the configuration answers, the buzzer messages and the
# copy of a CAN frame.
# Usage: links_gateway_peer.sh WINE_RUNNER PROBE_EXE GATEWAY_PY
set -u
runner=$1 probe=$2 gateway=$3
work=$(mktemp -d)
trap 'kill "$gw_pid" 2>/dev/null; rm -rf "$work"' EXIT
python3 "$gateway" --port 0 --port-file "$work/port" --analog 1=12.5 --fault split \
  --fault two-in-one --fault short --fault nocallback --duration 20 --log "$work/log" \
  >"$work/gateway.out" 2>&1 &
gw_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")
"$runner" "$probe" "127.0.0.1:$port" >"$work/probe.out" 2>&1
probe_rc=$?
wait "$gw_pid"
gw_rc=$?
cat "$work/probe.out" "$work/gateway.out"
fail=0
check() { if ! eval "$2"; then echo "FAILED: $1"; fail=1; else echo "ok: $1"; fi; }
check "probe saw heartbeat and 12.5 V" "[ $probe_rc -eq 0 ]"
check "gateway saw the connect sequence" "[ $gw_rc -eq 0 ] && grep -q 'connect sequence ok' '$work/gateway.out'"
check "fourteen analogue configurations" "[ \$(grep -c '\"type\": 15,' '$work/log') -ge 14 ]"
check "PWM frequency 55 first of the output answers" "grep -q '\"type\": 17, \"payload\": \"37000000\"' '$work/log'"
check "buzzer on then off" "grep -q '\"type\": 26, \"payload\": \"7f00\"' '$work/log' && grep -q '\"type\": 26, \"payload\": \"0000\"' '$work/log'"
check "CAN frame 0x64 copied" "grep -q '\"type\": 13, \"payload\": \"0000000064000000000002e204' '$work/log'"
check "probe sent it" "grep -q 'probe: can 0' '$work/probe.out'"
exit $fail
