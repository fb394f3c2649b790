#!/usr/bin/env bash
# Builds the fuzz targets (preset fuzz, clang with libFuzzer) and runs each
# one for the given number of seconds on a copy of its seed corpus, so that
# the tree stays as it is. Exits non-zero if any target finds a crash, a
# failed check, a leak or undefined behaviour; the input that did it is kept
# in build/fuzz/artifacts/.
#
#   scripts/fuzz.sh [seconds per target, default 60]
set -euo pipefail

seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [seconds per target]" >&2
  exit 2
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
build="$root/build/fuzz"
# Every target of tests/fuzz (each *_fuzzer.cc is one, seeded from
# tests/fuzz/corpus/<name>/).
targets=()
for source in tests/fuzz/*_fuzzer.cc; do
  name="$(basename "$source" _fuzzer.cc)"
  targets+=("$name")
done

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts"

failed=()
summary=()
for target in "${targets[@]}"; do
  mkdir -p "$work/$target"
  if [[ -d "tests/fuzz/corpus/$target" ]]; then
    cp -r "tests/fuzz/corpus/$target/." "$work/$target/"
  fi
  log="$build/artifacts/$target.log"
  echo "== fuzzing $target for ${seconds}s"
  status=0
  ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:print_stacktrace=1" \
  UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    "$build/tests/fuzz/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
    "$work/$target" >"$log" 2>&1 || status=$?
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  if ((status != 0)); then
    tail -n 60 "$log"
    failed+=("$target")
    summary+=("$target: FAILED (exit $status) after ${execs:-?} execs; log $log")
  else
    summary+=("$target: ${execs:-?} execs in ${seconds}s, no findings")
  fi
done

printf '%s\n' "${summary[@]}"
if ((${#failed[@]} > 0)); then
  echo "fuzzing found problems in: ${failed[*]}" >&2
  exit 1
fi
