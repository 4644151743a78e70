#!/usr/bin/env bash
# Builds and tests Tansy twice: a normal build (build/) and a build under
# AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/). Fails if
# either build or either test run fails. Set TANSY_JOBS to change the
# parallelism (default: the number of processors, at most 6).
set -euo pipefail

cd "$(dirname "$0")/.."
jobs="${TANSY_JOBS:-$(nproc 2>/dev/null || echo 2)}"
if [ -z "${TANSY_JOBS:-}" ] && [ "$jobs" -gt 6 ]; then jobs=6; fi

# Sanitizer reports should say where they come from.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"

declare -a summaries=()
status=0

run_suite() {
  local dir="$1" build_type="$2" log
  log="$(mktemp)"
  echo "=== ${build_type} build in ${dir}/"
  if cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$build_type" &&
     cmake --build "$dir" -j "$jobs"; then
    if (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 1200) 2>&1 | tee "$log"; then
      summaries+=("${build_type}: $(grep -E 'tests passed' "$log" | tail -n 1)")
    else
      summaries+=("${build_type}: FAILED: $(grep -E 'tests passed' "$log" | tail -n 1)")
      status=1
    fi
  else
    summaries+=("${build_type}: FAILED to build")
    status=1
  fi
  rm -f "$log"
}

run_suite build RelWithDebInfo
run_suite build-asan Sanitize

echo
echo "=== Summary"
for line in "${summaries[@]}"; do echo "  $line"; done
exit "$status"
