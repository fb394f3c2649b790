#!/usr/bin/env bash
# Times varnholt, built with each Linux engine, against what that engine
# runs on: the system's Chromium alone (chromium --app) for the chromium
# engine, a bare Qt WebEngine window for the qt engine; side by side, and
# writes bench/RESULTS.md (see bench/bench.py for what is measured). Not
# part of the tests: it takes several minutes and its numbers depend on the
# machine.
#
#   bench/run.sh                          10 runs each and the cost model
#   bench/run.sh --runs 20 --cost-runs 5  more runs
#   bench/run.sh --cost-counts ""         no cost model
#
# Needs root (as the tests do) to start the browsers as the unprivileged
# user varnholt-test with their sandbox on, and to install Debian's
# chromium when it is missing.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# One build folder per engine: the engine is chosen when CMake configures,
# so one folder cannot hold both executables.
CHROMIUM_BUILD="${ROOT}/build/bench-chromium"
QT_BUILD="${ROOT}/build/bench-qt"

say() { echo "bench: $*" >&2; }

cd "${ROOT}"
scripts/install-deps.sh >&2
if ! command -v chromium >/dev/null 2>&1; then
  if ((EUID != 0)); then
    say "Debian's chromium is missing; install it as root: apt-get install chromium"
    exit 1
  fi
  say "installing Debian's chromium"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update >&2
  apt-get install -y --no-install-recommends chromium >&2
fi

# What is built, recorded before the build: others may commit while the
# benchmark runs.
SOURCE="$(git rev-parse --short HEAD 2>/dev/null || echo '?')"
if [[ -n "$(git status --porcelain -- platform shell CMakeLists.txt 2>/dev/null)" ]]; then
  SOURCE+=" with changes to platform/ or shell/ not yet committed"
fi
export BENCH_SOURCE="${SOURCE}"

# The shell as users get it (optimised, preset bench), once per engine; the
# bare Qt window beside the qt one, which already has Qt.
cmake --preset bench -B "${CHROMIUM_BUILD}" -DVARNHOLT_LINUX_ENGINE=chromium \
  -DVARNHOLT_BUILD_BENCH=OFF >&2
cmake --build "${CHROMIUM_BUILD}" --target varnholt --parallel "$(nproc)" >&2
cmake --preset bench -B "${QT_BUILD}" -DVARNHOLT_LINUX_ENGINE=qt >&2
cmake --build "${QT_BUILD}" --target varnholt bare_window \
  --parallel "$(nproc)" >&2

export BENCH_COMMAND="bench/run.sh${*:+ $*}"
exec python3 "${ROOT}/bench/bench.py" \
  --varnholt-chromium "${CHROMIUM_BUILD}/varnholt" \
  --varnholt-qt "${QT_BUILD}/varnholt" \
  --bare "${QT_BUILD}/bare_window" "$@"
