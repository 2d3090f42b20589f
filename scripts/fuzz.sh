#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang in build-fuzz/ and runs each of them
# for a while on a copy of its seed corpus (the repository is never written), then prints
# per target the executions, their rate and whether it found anything. Exits non-zero when
# a target found a crash, a leak, a sanitizer report or a timeout; the inputs that did are
# kept in the scratch folder it names (copy one to tests/fuzz/crashes/<what>/ once fixed).
#
#   scripts/fuzz.sh [seconds] [what...]     default 60 seconds, every target
#
# FUZZ_PARALLEL=2 runs two targets at a time (one process each); FUZZ_BUILD_JOBS sets the
# build's parallelism (default 1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
seconds=${1:-60}
[ $# -gt 0 ] && shift
all=(frames status config protocol operating settings template)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")
parallel=${FUZZ_PARALLEL:-1}

"$root/scripts/deps.sh" --fuzz
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIRMA2_FUZZ=ON \
  -DTIRMA2_TESTS=OFF -DTIRMA2_BENCH=OFF > /dev/null
cmake --build "$build" -j"${FUZZ_BUILD_JOBS:-1}" --target "${targets[@]/#/fuzz_}"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tirma2-fuzz.XXXXXX")
echo "Scratch folder: $scratch"
export QT_QPA_PLATFORM=offscreen
export QT_LOGGING_RULES='qt.qpa.*=false'
# A smaller quarantine and no allocation stacks keep long runs fast and their memory flat (the
# targets that build many Qt strings spend most of their time recording those stacks
# otherwise); run a finding's input again with the target alone to see them.
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:quarantine_size_mb=64:malloc_context_size=0
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run() {
  local what=$1 dir="$scratch/$1"
  mkdir -p "$dir/corpus" "$dir/artifacts" "$dir/tmp"
  cp -r "$root/tests/fuzz/corpus/$what/." "$dir/corpus/"
  # The report template target writes its files under TMPDIR.
  (cd "$build/bin" && TMPDIR="$dir/tmp" ./"fuzz_$what" -max_total_time="$seconds" -timeout=10 \
     -print_final_stats=1 -artifact_prefix="$dir/artifacts/" "$dir/corpus" > "$dir/log" 2>&1) || true
}

running=0
for what in "${targets[@]}"; do
  run "$what" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

status=0
printf '%-10s %14s %10s  %s\n' target executions 'exec/s' result
for what in "${targets[@]}"; do
  dir="$scratch/$what"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$dir/log" | tail -1)
  found=$(find "$dir/artifacts" -type f | head -1)
  if [ -n "$found" ] || grep -qE '^==[0-9]+==ERROR|runtime error:|deadly signal' "$dir/log"; then
    result="FOUND: ${found:-see $dir/log}"
    status=1
  else
    result=nothing
  fi
  printf '%-10s %14s %10s  %s\n' "$what" "${execs:-?}" "${rate:-?}" "$result"
done
exit $status
