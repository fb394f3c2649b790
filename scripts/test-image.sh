#!/usr/bin/env bash
# Builds the Windows x86 image (preset windows-x86, build/windows-x86) and
# checks it field by field, with its installer package and portable zip
# read back; then builds the same sources for x86-64 (preset windows-x64),
# which wine can run here, and runs it with no WebView2 runtime and with
# the project's scripted one (tests/image/check_window.py), and installs,
# starts and removes its installer package (tests/image/check_install.py).
# Exits non-zero when anything is off.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

status=0

# The committed icon must be the one its script draws.
python3 resources/make_icon.py --check || status=1

cmake --preset windows-x86 >/dev/null
cmake --build --preset windows-x86 --parallel "$(nproc)"
cmake --build --preset windows-x86 --parallel "$(nproc)" --target msi portable_zip
python3 tests/image/check_image.py build/windows-x86/varnholt.exe || status=1
python3 tests/image/check_msi.py build/windows-x86 x86 || status=1

# These machines cannot run 32-bit Windows code; wine runs the 64-bit one.
cmake --preset windows-x64 >/dev/null
cmake --build --preset windows-x64 --parallel "$(nproc)"
cmake --build --preset windows-x64 --parallel "$(nproc)" --target msi portable_zip
python3 tests/image/check_msi.py build/windows-x64 x64 || status=1
python3 tests/image/check_window.py build/windows-x64 || status=1
python3 tests/image/check_install.py build/windows-x64 || status=1

exit "${status}"
