#!/usr/bin/env bash
# Builds varnholt and runs every test; exits with the tests' status.
# On a fresh Debian machine it first installs what the build needs. A
# build that fails ends the run; a suite that fails does not, so that one
# run shows every suite's failures.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

scripts/install-deps.sh
status=0

# The C++ sources as clang-format writes them (a list of those that are
# not); the tests run all the same.
scripts/check-format.sh || status=$?

# Both Linux engines: the system's Chromium (default) and Qt WebEngine.
cmake --preset default
cmake --build --preset default --parallel "$(nproc)"
cmake --preset qt
cmake --build --preset qt --parallel "$(nproc)"

# The Windows image: the x86 build checked field by field, and its x86-64
# twin run under wine.
scripts/test-image.sh || status=$?

# The unit tests again under AddressSanitizer, LeakSanitizer and UBSan:
# any finding fails the run.
cmake --preset asan
cmake --build --preset asan --parallel "$(nproc)"
ctest --preset asan --parallel "$(nproc)" --output-on-failure || status=$?

# A short run of each fuzz target on its seed corpus (long runs:
# scripts/fuzz.sh with more seconds).
scripts/fuzz.sh 20 || status=$?

# Every test of each engine's build (the unit tests of the core and the
# shell run in both: a second of work).
ctest --preset default --output-on-failure || status=$?
ctest --preset qt --output-on-failure || status=$?
exit "${status}"
