#!/usr/bin/env bash
# Builds varnholt and starts it. Switches pass through to the shell:
#
#   scripts/run.sh                                  the built-in start address
#   scripts/run.sh --url=http://127.0.0.1:8000/ --use-views
#
# With a display it simply runs the shell. Without one it runs the shell on
# a virtual display (Xvfb), waits for the first page, saves a screenshot and
# prints its path, closes the window as a person would, and reports the
# shell's exit code (which is also this script's).
#
# Chromium's sandbox does not run as root, so as root the shell is started
# as the unprivileged user varnholt-test (created if missing) rather than
# with the sandbox off. VARNHOLT_ALLOW_NO_SANDBOX=1 runs it as root without
# the sandbox instead, at your own risk.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
RUN_USER="${VARNHOLT_RUN_USER:-varnholt-test}"
# How long to wait for the first page and for the exit (seconds).
PAGE_WAIT="${VARNHOLT_PAGE_WAIT:-30}"
EXIT_WAIT="${VARNHOLT_EXIT_WAIT:-30}"

say() { echo "run.sh: $*" >&2; }

cd "${ROOT}"
scripts/install-deps.sh >&2
cmake --preset default >&2
cmake --build --preset default --target varnholt --parallel "$(nproc)" >&2
BINARY="${ROOT}/build/default/varnholt"

WORK="$(mktemp -d /tmp/varnholt-run.XXXXXX)"
XVFB_PID=""
SHELL_PID=""
cleanup() {
  if [[ -n "${SHELL_PID}" ]] && kill -0 "${SHELL_PID}" 2>/dev/null; then
    kill "${SHELL_PID}" 2>/dev/null || true
    wait "${SHELL_PID}" 2>/dev/null || true
  fi
  if [[ -n "${XVFB_PID}" ]]; then
    kill "${XVFB_PID}" 2>/dev/null || true
    wait "${XVFB_PID}" 2>/dev/null || true
  fi
  rm -rf "${WORK}"
}
trap cleanup EXIT

# The command that starts the shell, as an unprivileged user when we are
# root (unless the sandbox was explicitly switched off).
LAUNCH=("${BINARY}")
if ((EUID == 0)) && [[ "${VARNHOLT_ALLOW_NO_SANDBOX:-}" != "1" ]]; then
  if ! id -u "${RUN_USER}" >/dev/null 2>&1; then
    say "creating the unprivileged user ${RUN_USER} to run the shell"
    useradd --create-home --shell /usr/sbin/nologin "${RUN_USER}"
  fi
  # The build tree may sit where that user cannot reach (under /root):
  # the executable is all it needs, the engine's files are the system's.
  chmod 755 "${WORK}"
  install -m 755 "${BINARY}" "${WORK}/varnholt"
  RUNTIME_DIR="${WORK}/runtime"
  install -d -m 700 -o "${RUN_USER}" "${RUNTIME_DIR}"
  USER_HOME="$(getent passwd "${RUN_USER}" | cut -d: -f6)"
  ENVIRONMENT=(HOME="${USER_HOME}" USER="${RUN_USER}" LOGNAME="${RUN_USER}"
               XDG_RUNTIME_DIR="${RUNTIME_DIR}")
  if [[ -n "${DISPLAY:-}" ]]; then
    # Give the user the X server's key, if it has one.
    AUTHORITY="${XAUTHORITY:-${HOME:-/root}/.Xauthority}"
    if [[ -r "${AUTHORITY}" ]]; then
      install -m 600 -o "${RUN_USER}" "${AUTHORITY}" "${WORK}/Xauthority"
      ENVIRONMENT+=(XAUTHORITY="${WORK}/Xauthority")
    fi
  fi
  LAUNCH=(runuser -u "${RUN_USER}" -- env "${ENVIRONMENT[@]}" "${WORK}/varnholt")
  say "running as ${RUN_USER} so that the browser sandbox stays on"
fi

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  set +e
  "${LAUNCH[@]}" "$@"
  CODE=$?
  set -e
  say "varnholt exited with code ${CODE}"
  exit "${CODE}"
fi

# No display: a virtual one, on the first free display number.
say "no display: starting a virtual one (Xvfb)"
exec 3<> "${WORK}/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
  >"${WORK}/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do
  [[ -s "${WORK}/display" ]] && break
  sleep 0.1
done
NUMBER="$(tr -dc 0-9 <"${WORK}/display")"
if [[ -z "${NUMBER}" ]]; then
  say "Xvfb did not start:"
  cat "${WORK}/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":${NUMBER}"

"${LAUNCH[@]}" "$@" &
SHELL_PID=$!

windows() { python3 "${ROOT}/tests/e2e/e2e_support/x11_window.py" list 2>/dev/null || true; }

# The first page is in when a window's caption is the page's (the native
# window starts as "varnholt", a Views window without one).
deadline=$((SECONDS + PAGE_WAIT))
while ((SECONDS < deadline)) && kill -0 "${SHELL_PID}" 2>/dev/null; do
  if windows | cut -d' ' -f7- | grep -qvx -e '' -e 'varnholt'; then
    break
  fi
  sleep 0.5
done
if ! kill -0 "${SHELL_PID}" 2>/dev/null; then
  set +e
  wait "${SHELL_PID}"
  CODE=$?
  set -e
  SHELL_PID=""
  say "varnholt ended before showing a page, with code ${CODE}"
  exit "${CODE}"
fi
# Let the page paint.
sleep 2
mkdir -p "${ROOT}/build/default/screenshots"
SHOT="${ROOT}/build/default/screenshots/varnholt-$(date +%Y%m%d-%H%M%S).png"
import -display "${DISPLAY}" -window root "${SHOT}"
windows | while read -r id pid x y width height name; do
  say "window ${id}: ${width}x${height}+${x}+${y} \"${name}\""
done
echo "${SHOT}"

# Close every window as a person would (the window manager's close
# request), then wait for the shell to end by itself.
for id in $(windows | cut -d' ' -f1); do
  python3 "${ROOT}/tests/e2e/e2e_support/x11_window.py" close "${id}" || true
done
deadline=$((SECONDS + EXIT_WAIT))
while ((SECONDS < deadline)) && kill -0 "${SHELL_PID}" 2>/dev/null; do
  sleep 0.2
done
if kill -0 "${SHELL_PID}" 2>/dev/null; then
  say "varnholt did not exit within ${EXIT_WAIT} s of the close request"
  exit 1
fi
set +e
wait "${SHELL_PID}"
CODE=$?
set -e
SHELL_PID=""
say "varnholt exited with code ${CODE}"
exit "${CODE}"
