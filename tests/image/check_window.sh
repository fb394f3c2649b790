#!/usr/bin/env bash
# Runs the x86-64 build of the Windows image under wine on a virtual X
# display and checks what a user would see: the native window appears with
# caption "varnholt" and style 0x16CF0000, a Views window (--use-views)
# with a client area of 800 by 600, and closing the window as a desktop
# does ends the process with exit code 0.
#
#   tests/image/check_window.sh BUILD_DIR
#
# BUILD_DIR holds varnholt.exe and window_probe.exe (preset windows-x64).
# Prints one line per check and "N passed, M failed"; exits 1 on a failure.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/../.."
BUILD="$(cd "$1" && pwd)"
WINE="${WINE:-/usr/lib/wine/wine64}"
X11_WINDOW="${PWD}/tests/e2e/e2e_support/x11_window.py"

WORK="$(mktemp -d)"
XVFB_PID=""
cleanup() {
  WINEPREFIX="${WORK}/prefix" "${WINE%/*}/wineserver" -k 2>/dev/null || true
  if [[ -n "${XVFB_PID}" ]]; then
    kill "${XVFB_PID}" 2>/dev/null || true
    wait "${XVFB_PID}" 2>/dev/null || true
  fi
  rm -rf "${WORK}"
}
trap cleanup EXIT

# A prefix of our own, without the browser and .NET add-ons wine would
# otherwise offer to download.
export WINEPREFIX="${WORK}/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

exec 3<>"${WORK}/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
  >"${WORK}/xvfb.log" 2>&1 &
XVFB_PID=$!
display_number=""
for _ in $(seq 100); do
  display_number="$(head -n 1 "${WORK}/display")"
  [[ -n "${display_number}" ]] && break
  sleep 0.1
done
if [[ -z "${display_number}" ]]; then
  echo "check_window: the virtual display did not start" >&2
  exit 1
fi
export DISPLAY=":${display_number}"

if ! timeout 180 "${WINE}" wineboot --init >"${WORK}/wineboot.log" 2>&1; then
  echo "check_window: wine could not set up its prefix" >&2
  cat "${WORK}/wineboot.log" >&2
  exit 1
fi

passed=0
failed=0
check() {  # FIELD FOUND EXPECTED
  if [[ "$2" == "$3" ]]; then
    passed=$((passed + 1))
    echo "ok    $1: $2"
  else
    failed=$((failed + 1))
    echo "FAIL  $1: found '$2', expected '$3'"
  fi
}

# The shell's one window: the only mapped top-level window of real size
# (wine's own helper windows are 1 by 1).
shell_window() {
  python3 "${X11_WINDOW}" list | awk '$5 > 1 && $6 > 1 { print $1; exit }'
}

run_case() {  # NAME EXPECTED_CAPTION EXPECTED_CLIENT ARGS...
  local name="$1" caption="$2" client="$3"
  shift 3
  "${WINE}" "${BUILD}/varnholt.exe" "$@" >"${WORK}/${name}.log" 2>&1 &
  local pid=$!

  local probe
  probe="$(timeout 60 "${WINE}" "${BUILD}/window_probe.exe" VarnholtWindow \
    2>>"${WORK}/${name}.log" | tr -d '\r')" || probe="no window"
  local found_caption="${probe}" found_style="${probe}"
  local found_client="${probe}"
  if [[ "${probe}" == caption=* ]]; then
    found_caption="$(sed -n 's/^caption=\(.*\) style=.*/\1/p' <<<"${probe}")"
    found_style="$(sed -n 's/.* style=\(0x[0-9A-F]*\) .*/\1/p' <<<"${probe}")"
    found_client="$(sed -n 's/.* client=\([0-9x]*\)$/\1/p' <<<"${probe}")"
  fi
  check "${name}: window caption" "${found_caption}" "${caption}"
  check "${name}: window style" "${found_style}" "0x16CF0000"
  if [[ -n "${client}" ]]; then
    check "${name}: client area" "${found_client}" "${client}"
  fi

  local window=""
  for _ in $(seq 50); do
    window="$(shell_window)"
    [[ -n "${window}" ]] && break
    sleep 0.1
  done
  if [[ -n "${window}" ]]; then
    python3 "${X11_WINDOW}" close "${window}"
  fi
  local status="still running"
  for _ in $(seq 300); do
    if ! kill -0 "${pid}" 2>/dev/null; then
      status=0
      wait "${pid}" || status=$?
      break
    fi
    sleep 0.1
  done
  if [[ "${status}" == "still running" ]]; then
    kill "${pid}" 2>/dev/null || true
    wait "${pid}" 2>/dev/null || true
  fi
  check "${name}: exit code after closing the window" "${status}" "0"
}

run_case native "varnholt" "" --url=http://127.0.0.1:9/
# No page, so no page title: the Views window keeps an empty caption.
run_case views "" "800x600" --use-views --url=http://127.0.0.1:9/

echo "${passed} passed, ${failed} failed"
((failed == 0))
