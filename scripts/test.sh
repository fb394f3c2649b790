#!/usr/bin/env bash
# Builds varnholt and runs every test; exits with the tests' status.
# On a fresh Debian machine it first installs what the build needs.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

scripts/install-deps.sh
cmake --preset default
cmake --build --preset default --parallel "$(nproc)"

# The Windows x86 image, built in its own tree and checked field by field.
scripts/test-image.sh

exec ctest --preset default --output-on-failure
