#!/usr/bin/env bash
# The long fuzz run of the BMP decoder: builds the fuzz target in build-fuzz, copies the seed
# corpus into a working corpus that grows from run to run, and fuzzes with two workers until the
# given number of seconds of fuzzing, summed over both workers, is spent (the default 1800 takes
# 15 minutes on the clock). Prints executions, coverage, corpus size and findings; exits 1 when it
# found anything. Every finding belongs in tests/unit/test_bmp.cpp as a regression fixture.
#
# Usage: tools/fuzz.sh [seconds]    Environment: FUZZ_JOBS (2), FUZZ_DIR (build-fuzz/long-run)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/jobs.sh
source tools/jobs.sh

seconds="${1:-1800}"
workers="${FUZZ_JOBS:-2}"
work="${FUZZ_DIR:-build-fuzz/long-run}"
[[ "$seconds" =~ ^[0-9]+$ && "$seconds" -gt 0 ]] || { echo "usage: $0 [seconds]" >&2; exit 2; }
wall=$(((seconds + workers - 1) / workers))

cmake --preset fuzz >/dev/null
cmake --build build-fuzz --target fuzz_bmp
fuzzer=build-fuzz/fuzz/fuzz_bmp

mkdir -p "$work/corpus" "$work/findings"
cp -n fuzz/corpus/* "$work/corpus/"
log="$work/fuzz.log"
echo "fuzzing for ${wall} s with $workers workers ($seconds s in all); log in $log"

# Fork mode keeps going past a crash, a timeout or an out-of-memory so that one finding does not
# end a long run; each is saved under findings/ and counted in the summary.
status=0
"$fuzzer" -fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
  -max_total_time="$wall" -timeout=10 -rss_limit_mb=2048 -dict=fuzz/bmp.dict \
  -artifact_prefix="$work/findings/" "$work/corpus" >"$log" 2>&1 || status=$?

# The last progress line of fork mode: "#execs: cov: N ft: N corp: N exec/s N
# oom/timeout/crash: a/b/c time: Ns job: N".
progress=$(grep -E '^#[0-9]+: cov: ' "$log" | tail -n 1 || true)
echo "last progress: ${progress:-none}"
if [[ -n "$progress" ]]; then
  execs=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$progress")
  echo "executions: $execs"
fi

# Coverage of the whole working corpus, measured the same way a fresh run would start from it.
"$fuzzer" -runs=0 "$work/corpus" >"$work/replay.log" 2>&1 || true
inited=$(grep -E 'INITED cov: ' "$work/replay.log" | tail -n 1 || true)
echo "corpus: $(find "$work/corpus" -type f | wc -l) files; ${inited:-no INITED line}"

mapfile -t findings < <(find "$work/findings" -type f | sort)
echo "findings: ${#findings[@]}"
for finding in "${findings[@]}"; do
  echo "  $finding ($(stat -c %s "$finding") bytes)"
done
if [[ $status -ne 0 ]]; then
  echo "the fuzzer ended with status $status; see $log" >&2
  exit 1
fi
[[ ${#findings[@]} -eq 0 ]]
