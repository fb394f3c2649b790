#!/usr/bin/env bash
# Times varnholt against a bare Qt WebEngine window and Chromium, side by
# side, and writes bench/RESULTS.md (see bench/bench.py for what is
# measured). Not part of the tests: it takes several minutes and its numbers
# depend on the machine.
#
#   bench/run.sh                          10 runs each and the cost model
#   bench/run.sh --runs 20 --cost-runs 5  more runs
#   bench/run.sh --cost-counts ""         no cost model
#
# Needs root (as the tests do) to start the browsers as the unprivileged
# user varnholt-test with their sandbox on, and to install Debian's
# chromium when it is missing: only this benchmark uses it.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ROOT}/build/bench"

say() { echo "bench: $*" >&2; }

cd "${ROOT}"
scripts/install-deps.sh >&2
if ! command -v chromium >/dev/null 2>&1; then
  if ((EUID != 0)); then
    say "Debian's chromium is missing; install it as root: apt-get install chromium"
    exit 1
  fi
  say "installing Debian's chromium (only the benchmark needs it)"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update >&2
  apt-get install -y --no-install-recommends chromium >&2
fi

# The shell as users get it (optimised), and the bare window beside it.
cmake --preset bench >&2
cmake --build --preset bench --parallel "$(nproc)" >&2

export VARNHOLT_BINARY="${BUILD}/varnholt"
export BENCH_COMMAND="bench/run.sh${*:+ $*}"
exec python3 "${ROOT}/bench/bench.py" --bare "${BUILD}/bare_window" "$@"
