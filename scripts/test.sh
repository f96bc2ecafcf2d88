#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine and runs every test: unit tests with ASan+UBSan,
# the threaded tests under TSan, the armhf build with its unit tests under
# qemu-arm-static, sandbox and rig tests, and a short benchmark run. The unit test
# binaries of the debug build, and those built only for Windows (under Wine), also run
# once each as a whole in shuffled order (seed $HMI_SHUFFLE_SEED, default 17;
# $HMI_SHUFFLE_REPEAT rounds, default 1), so a case that passes only in a fresh process
# fails here.
# Prints each ctest summary and one closing line "N passed, N failed"; exits non-zero
# on any failure.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=${HMI_JOBS:-$(nproc)}

bash scripts/install-deps.sh || { echo "dependency installation failed"; exit 1; }

total_pass=0
total_fail=0
failed_steps=()

# run_suite NAME PRESET [ctest args...]: configure, build and test one preset.
# Returns 1 when the preset did not build.
run_suite() {
  local name=$1 preset=$2; shift 2
  local started=$SECONDS
  echo "=== $name: configure and build ($preset) ==="
  local log="build/log-$preset.txt"
  if ! cmake --preset "$preset" >"$log" 2>&1; then
    tail -n 60 "$log"
    failed_steps+=("$name:configure"); total_fail=$((total_fail + 1)); return 1
  fi
  if ! cmake --build --preset "$preset" -j "$jobs" >>"$log" 2>&1; then
    grep -E -A5 'error|Error' "$log" | head -n 120
    failed_steps+=("$name:build"); total_fail=$((total_fail + 1)); return 1
  fi
  echo "=== $name: built in $((SECONDS - started)) s ==="
  echo "=== $name: tests ==="
  local out
  out=$(mktemp)
  ctest --preset "$preset" -j "$jobs" "$@" 2>&1 | tee "$out" | grep -E -v '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed' 
  local summary
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$out" | tail -n 1)
  if [ -z "$summary" ]; then
    if grep -q 'No tests were found' "$out"; then
      echo "($name: no tests)"
    else
      failed_steps+=("$name:ctest"); total_fail=$((total_fail + 1))
    fi
  else
    local failed all
    failed=$(echo "$summary" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/')
    all=$(echo "$summary" | sed -E 's/.* failed out of ([0-9]+).*/\1/')
    total_pass=$((total_pass + all - failed))
    total_fail=$((total_fail + failed))
    [ "$failed" -eq 0 ] || failed_steps+=("$name")
  fi
  rm -f "$out"
  echo "=== $name: $((SECONDS - started)) s ==="
}

# run_shuffled PRESET [run-shuffled.py args...]: every GoogleTest binary of the (built)
# preset once as a whole, shuffled, in the runner ctest uses for it (the sandbox, or Wine
# for the mingw preset); one count per binary.
run_shuffled() {
  local preset=$1 name="whole binaries shuffled"; shift
  local started=$SECONDS
  echo "=== $name ($preset) ==="
  local out
  out=$(mktemp)
  python3 scripts/run-shuffled.py --preset "$preset" --jobs "$jobs" \
    --seed "${HMI_SHUFFLE_SEED:-17}" --repeat "${HMI_SHUFFLE_REPEAT:-1}" -LE "bench|rig|fuzz" "$@" 2>&1 |
    tee "$out" | grep -v '^PASS '
  local summary
  summary=$(grep -E '^shuffled: [0-9]+ passed, [0-9]+ failed$' "$out" | tail -n 1)
  if [ -z "$summary" ]; then
    failed_steps+=("$name ($preset)"); total_fail=$((total_fail + 1))
  else
    local passed failed
    passed=$(echo "$summary" | sed -E 's/^shuffled: ([0-9]+) passed.*/\1/')
    failed=$(echo "$summary" | sed -E 's/.* ([0-9]+) failed$/\1/')
    total_pass=$((total_pass + passed))
    total_fail=$((total_fail + failed))
    [ "$failed" -eq 0 ] || failed_steps+=("$name ($preset)")
  fi
  rm -f "$out"
  echo "=== $name: $((SECONDS - started)) s ==="
}

mkdir -p build
run_suite "native ASan+UBSan" debug -LE "bench|rig|fuzz" && run_shuffled debug
run_suite "native TSan" tsan -L threaded
run_suite "armhf under qemu-arm-static" armhf -L unit
# The binaries built only for Windows run shuffled under Wine; the others already ran
# shuffled natively.
run_suite "Windows build, unit tests under Wine" mingw -L unit && run_shuffled mingw --not-in debug
run_suite "Windows simulator under Wine and Xvfb" mingw -L simulator
run_suite "fuzzers (short bounded runs)" fuzz -L fuzz
run_suite "benchmarks (short run)" release -L bench
# Each rig guest is a whole emulated board whose 10 ms timers must keep pace: with one
# guest per core a busy shared host starved them (message 0x64 at 15 ms), so the rig
# runs on half the cores.
full_jobs=$jobs
jobs=${HMI_RIG_JOBS:-$(( jobs > 3 ? (jobs + 1) / 2 : 2 ))}
run_suite "terminal rig (real kernel under qemu)" release -L rig
jobs=$full_jobs

echo
if [ ${#failed_steps[@]} -gt 0 ]; then
  echo "Failed: ${failed_steps[*]}"
fi
echo "$total_pass passed, $total_fail failed"
[ "$total_fail" -eq 0 ]
