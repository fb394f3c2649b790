#!/usr/bin/env bash
# Builds varnholt and runs every test; exits with the tests' status.
# On a fresh Debian machine it first installs what the build needs.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

scripts/install-deps.sh
cmake --preset default
cmake --build --preset default --parallel "$(nproc)"
exec ctest --preset default --output-on-failure
