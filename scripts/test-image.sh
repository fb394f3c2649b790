#!/usr/bin/env bash
# Builds the Windows x86 image (preset windows-x86, build/windows-x86) and
# checks it field by field; exits non-zero when anything is off.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

# The committed icon must be the one its script draws.
python3 resources/make_icon.py --check
cmake --preset windows-x86 >/dev/null
cmake --build --preset windows-x86 --parallel "$(nproc)"
python3 tests/image/check_image.py build/windows-x86/varnholt.exe
