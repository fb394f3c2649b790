#!/usr/bin/env bash
# Builds varnholt and runs the popup soak of the end-to-end tests with many
# popups: a page opens and closes them in batches, in a Views window and in
# a native one. Prints the browser process's memory (PSS) after the first
# 20 popups and after the last, and fails if only the main window is not
# left, the memory grew with the popups, or the shell does not exit cleanly.
# (The test run by ctest does the same with fewer popups.)
#
#   scripts/soak.sh [popups per window kind, default 500]
set -euo pipefail

popups="${1:-500}"
if ! [[ "$popups" =~ ^[1-9][0-9]*$ ]] || ((popups <= 20)); then
  echo "usage: $0 [popups per window kind, more than 20]" >&2
  exit 2
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
cmake --preset default >/dev/null
cmake --build --preset default --target varnholt --parallel "$(nproc)"

VARNHOLT_SOAK_POPUPS="$popups" VARNHOLT_BINARY="$root/build/default/varnholt" \
  exec python3 tests/e2e/test_soak.py
