#!/usr/bin/env bash
# Installs the Debian packages that building and testing varnholt need,
# and only those that are missing. Safe to run again: with everything in
# place it changes nothing and needs no root.
set -euo pipefail

# Every package the build and the tests use. Add new needs here, one a line.
PACKAGES=(
  cmake
  g++
  make
  libgtest-dev
  libgmock-dev
  # The Linux engine: the system's Chromium, driven over its DevTools
  # protocol, whose messages are JSON.
  chromium
  nlohmann-json3-dev
  # The Qt WebEngine engine (preset qt).
  qt6-base-dev
  qt6-webengine-dev
  # Close requests read from X11 before Qt does (platform/engines/qt).
  libxcb1-dev
  xvfb
  x11-utils
  # xrdb: the end-to-end tests' X resources (Xft.dpi).
  x11-xserver-utils
  # A window manager, for the end-to-end tests of windows in frames.
  openbox
  xdotool
  xclip
  imagemagick
  python3
  # pdftotext, which reads what the end-to-end tests print to a file.
  poppler-utils
  # Desktop notifications in the end-to-end tests: a message bus of the
  # test's own, its monitor, and a real notification service on it.
  dbus-daemon
  dbus-bin
  notification-daemon
  # The desktop files and the Debian package (packaging/): their validators,
  # dpkg-shlibdeps for the package's dependencies, and Debian's checker.
  desktop-file-utils
  appstream
  dpkg-dev
  lintian
  # The Windows x86 image (scripts/test-image.sh).
  g++-mingw-w64-i686
  binutils-mingw-w64-i686
  # ... and its x86-64 twin, run under wine (tests/image/check_window.py).
  g++-mingw-w64-x86-64
  binutils-mingw-w64-x86-64
  wine64
  # ... and the Windows Installer packages of both, built and read back
  # (packaging/windows/, tests/image/check_msi.py).
  wixl
  msitools
  # ... whose LICENSE.txt carries the notices of the mingw-w64 runtime.
  mingw-w64-common
  # The fuzz targets (preset fuzz, scripts/fuzz.sh): clang with libFuzzer.
  clang-14
  libclang-rt-14-dev
  # The layout of the C++ sources (scripts/check-format.sh).
  clang-format-14
)

missing=()
for package in "${PACKAGES[@]}"; do
  status="$(dpkg-query -W -f='${Status}' "${package}" 2>/dev/null || true)"
  if [[ "${status}" != "install ok installed" ]]; then
    missing+=("${package}")
  fi
done

if ((${#missing[@]} == 0)); then
  echo "install-deps: every package is installed."
  exit 0
fi

if ((EUID != 0)); then
  echo "install-deps: these Debian packages are missing: ${missing[*]}" >&2
  echo "install-deps: installing them needs root; run as root:" >&2
  echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
  echo "  (or: sudo $0)" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
