"""Runs the real varnholt executable on a virtual display and watches it
from outside: X11 windows, the process tree, exit codes, files on disk,
screenshots, and (where a page's text matters) Chromium's remote debugging
protocol, through what observe.py reads.

Each test module makes one Session: an Xvfb display, a web server on
127.0.0.1 serving tests/e2e/pages, and a private home. As root the shell
runs as the unprivileged user varnholt-test (created if missing), so that
Chromium's sandbox stays on.
"""

import functools
import http.server
import os
import pwd
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

from e2e_support import observe, x11_window

# tests/e2e, which holds this package and the pages; the repository's root.
E2E = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOT = os.path.dirname(os.path.dirname(E2E))

PAGES = os.path.join(E2E, "pages")
TEST_USER = os.environ.get("VARNHOLT_TEST_USER", "varnholt-test")
# What chooses how the shell draws, passed on to it from the tests' own
# environment.
RENDERING_VARIABLES = ("QT_QUICK_BACKEND", "QT_XCB_GL_INTEGRATION",
                       "LIBGL_ALWAYS_SOFTWARE")
# The background of title.html.
TITLE_PAGE_COLOUR = (238, 238, 255)
# Which engine the executable under test was built with (CMake's
# VARNHOLT_LINUX_ENGINE): "chromium" drives the system's Chromium, "qt" is Qt
# WebEngine. Runs from before the choice existed were all of Qt.
ENGINE = os.environ.get("VARNHOLT_ENGINE") or "qt"
ENGINES = ("chromium", "qt")
if ENGINE not in ENGINES:
    raise RuntimeError("VARNHOLT_ENGINE=%s: not one of %s" %
                       (ENGINE, ", ".join(ENGINES)))
# The system's Chromium (Debian's), which the chromium engine runs: its
# processes are the run's too.
SYSTEM_CHROMIUM = os.path.realpath("/usr/lib/chromium/chromium")
# Chromium's crash reporter, which the shell adopts when it outlives the
# browser; it has no --type= role.
SYSTEM_CRASH_HANDLER = os.path.realpath(
    "/usr/lib/chromium/chrome_crashpad_handler")
WHITE = (255, 255, 255)
# The body of /download/report.csv.
REPORT_BYTES = b"".join(b"row %05d,%s\n" % (i, b"x" * 40) for i in range(4000))


def wait_for(condition, timeout=20.0, interval=0.1, what="condition"):
    """Polls |condition| until it answers something true; returns that."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError("timed out after %.0f s waiting for %s" %
                                 (timeout, what))
        time.sleep(interval)


def engines(*names, instead):
    """Marks a test (or a test class) as one of the engines |names| only:
    under any other it is skipped, saying |instead|, what that engine does
    in its place (e.g. "Chromium draws this dialog itself")."""
    for name in names:
        assert name in ENGINES, name
    return unittest.skipUnless(
        ENGINE in names, "%s engine only: %s" % (" and ".join(names),
                                                 instead))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_xvfb():
    """Starts a virtual display of its own (no TCP, no reset when its last
    client leaves); answers the Xvfb process and the display's name."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
         "1280x1024x24", "-nolisten", "tcp", "-noreset"],
        pass_fds=[write_end], stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end, "rb") as reader:
        number = reader.readline().strip()
    if not number:
        xvfb.kill()
        xvfb.wait()
        raise RuntimeError("Xvfb did not start")
    return xvfb, ":" + number.decode()


class _Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map)
    extensions_map[".html"] = "text/html; charset=utf-8"

    def do_GET(self):
        if self.path.startswith("/download/next"):
            # The report under the next Content-Disposition a test queued
            # (Server.dispositions: header values as bytes).
            with self.server.lock:
                disposition = self.server.dispositions.pop(0)
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Disposition",
                             disposition.decode("latin-1"))
            self.send_header("Content-Length", str(len(REPORT_BYTES)))
            self.end_headers()
            self.wfile.write(REPORT_BYTES)
            return
        if self.path.startswith("/download/slow.bin"):
            # A file that trickles in, 320 KiB/s: ?bytes=N of them, else so
            # many that it stays in progress until its reader or the
            # server goes away.
            query = urllib.parse.parse_qs(urllib.parse.urlsplit(
                self.path).query)
            total = int(query.get("bytes", [1 << 30])[0])
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Disposition",
                             'attachment; filename="slow.bin"')
            self.send_header("Content-Length", str(total))
            self.end_headers()
            self.close_connection = True
            try:
                while total > 0 and not self.server.stopping.wait(0.05):
                    chunk = min(total, 16384)
                    self.wfile.write(b"s" * chunk)
                    self.wfile.flush()
                    total -= chunk
            except OSError:
                pass
            return
        if self.path.startswith("/download/report.csv"):
            self.send_response(200)
            self.send_header("Content-Type", "text/csv")
            self.send_header("Content-Disposition",
                             'attachment; filename="report.csv"')
            self.send_header("Content-Length", str(len(REPORT_BYTES)))
            self.end_headers()
            self.wfile.write(REPORT_BYTES)
            return
        if self.path.startswith("/redirect/"):
            # Each address sends on to the next, without end.
            step = self.path[len("/redirect/"):].split("?")[0]
            self.send_response(302)
            self.send_header("Location", "/redirect/%d" % (
                int(step or 0) + 1))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if self.path.startswith("/cut.html"):
            # Promises more than it sends, then hangs up.
            body = (b"<!doctype html><title>Cut</title><p>" +
                    b"The first part. " * 100)
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body) * 4))
            self.end_headers()
            self.wfile.write(body)
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        if self.path.startswith("/endless.html"):
            # Never finishes: a trickle of spaces until the page's reader
            # goes away or the server stops.
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.end_headers()
            self.close_connection = True
            try:
                self.wfile.write(b"<!doctype html><title>Endless</title>"
                                 b"<p>Still coming")
                self.wfile.flush()
                while not self.server.stopping.wait(0.5):
                    self.wfile.write(b" ")
                    self.wfile.flush()
            except OSError:
                pass
            return
        if self.path.startswith("/held.png"):
            # A picture that never comes: its headers, then nothing until
            # its reader goes away or the server stops. A page showing it
            # never finishes loading.
            self.send_response(200)
            self.send_header("Content-Type", "image/png")
            self.send_header("Content-Length", "4096")
            self.end_headers()
            self.wfile.flush()
            self.close_connection = True
            while not self.server.stopping.wait(0.2):
                readable, _, _ = select.select([self.connection], [], [], 0)
                if readable and not self.connection.recv(1, socket.MSG_PEEK):
                    break
            return
        if self.path.startswith("/heartbeat"):
            # A page's heartbeat: counted, answered with nothing.
            self.server.polls.append(time.monotonic())
            self.send_response(204)
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
            return
        if self.path.startswith("/slow/"):
            # A page that takes its time, so the window is seen before it.
            time.sleep(2)
            self.path = self.path[len("/slow"):]
        super().do_GET()

    def log_message(self, *args):
        pass


class Server:
    """The test pages on |host| (127.0.0.1, or another address of the
    loopback network, 127.0.0.2...: another site), on a port of their
    own."""

    def __init__(self, host="127.0.0.1"):
        self.host = host
        handler = functools.partial(_Handler, directory=PAGES)
        self._httpd = http.server.ThreadingHTTPServer((host, 0), handler)
        self._httpd.stopping = threading.Event()
        self._httpd.polls = []
        self._httpd.lock = threading.Lock()
        self._httpd.dispositions = []
        self.port = self._httpd.server_address[1]
        self._thread = threading.Thread(target=self._httpd.serve_forever,
                                        daemon=True)
        self._thread.start()

    def url(self, path, host=None):
        """The address of |path|; |host| names the server another way
        ("localhost": another site on the same port)."""
        return "http://%s:%d/%s" % (host or self.host, self.port,
                                    path.lstrip("/"))

    def polls_in(self, seconds):
        """How many /heartbeat requests arrive in the next |seconds|: a
        page that polls (poll.html) is still served while something else
        happens in the program."""
        start = time.monotonic()
        time.sleep(seconds)
        end = time.monotonic()
        return sum(1 for t in list(self._httpd.polls) if start <= t < end)

    def wait_polls(self, count, timeout=20.0, what="the polling page"):
        """Waits until |count| more /heartbeat requests have arrived: a page
        that polls (poll.html) is still served while something else happens
        in the program. A page that is held gets none, however long."""
        start = time.monotonic()
        wait_for(lambda: sum(1 for t in list(self._httpd.polls)
                             if t >= start) >= count,
                 timeout, what="%d requests of %s" % (count, what))

    def queue_dispositions(self, values):
        """Content-Disposition values (bytes) for the next requests of
        /download/next, in order."""
        with self._httpd.lock:
            self._httpd.dispositions.extend(values)

    def stop(self):
        self._httpd.stopping.set()
        self._httpd.shutdown()
        self._httpd.server_close()


class Run:
    """One run of the shell."""

    def __init__(self, session, args, env):
        self.session = session
        self.args = args
        self.log_path = os.path.join(session.work, "run-%d.log" %
                                     session.next_run_number())
        self._log = open(self.log_path, "w")
        self.process = subprocess.Popen(
            session.command(args, env), stdout=self._log,
            stderr=subprocess.STDOUT, start_new_session=True)
        self.exit_code = None

    def output(self):
        """What the shell wrote on stdout and stderr so far."""
        if not self._log.closed:
            self._log.flush()
        with open(self.log_path, errors="replace") as log:
            return log.read()

    # --- processes -------------------------------------------------------

    def browser_pid(self):
        """The browser process: the shell itself, below runuser if any."""
        if not self.session.as_other_user:
            return self.process.pid
        children = [p for p in observe.descendants(self.process.pid)
                    if (observe.process_info(p) or {}).get("exe") ==
                    self.session.binary]
        return min(children) if children else None

    def engine_browser_pid(self):
        """The engine's browser process: the shell itself with Qt WebEngine;
        with the chromium engine, the system's Chromium that the shell
        started (the one without a --type)."""
        shell = self.browser_pid()
        if ENGINE == "qt" or shell is None:
            return shell
        infos = [observe.process_info(p) for p in observe.descendants(shell)]
        browsers = [i["pid"] for i in infos
                    if i and i["exe"] == SYSTEM_CHROMIUM and
                    not any(a.startswith("--type=") for a in i["argv"])]
        return min(browsers) if browsers else None

    def processes(self):
        """Every process of the run below the launcher, with its details
        (Chromium's, which run another executable, included)."""
        infos = [observe.process_info(p)
                 for p in observe.descendants(self.process.pid)]
        return [i for i in infos if i]

    def running(self):
        return self.process.poll() is None

    def wait_exit(self, timeout=30):
        try:
            self.exit_code = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("the shell did not exit within %d s;\n%s" %
                                 (timeout, self.output()))
        return self.exit_code

    def kill(self):
        if self.process.poll() is None:
            pids = set(p["pid"] for p in self.processes())
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.process.wait()
            # A killed process's windows go when its exit closes its display
            # connection, which may come after the launcher's: a run started
            # next must not find them.
            wait_for(lambda: not any(w["pid"] in pids
                                     for w in self.session.windows()),
                     10, what="the killed run's windows to go")
        self._log.close()

    # --- windows ---------------------------------------------------------

    def windows(self):
        return self.session.windows()

    def window_named(self, predicate, timeout=20, what="a window"):
        seen = []

        def find():
            seen[:] = self.windows()
            for window in seen:
                if predicate(window["name"]):
                    return window
            return None
        try:
            return wait_for(find, timeout, what=what)
        except AssertionError as timed_out:
            raise AssertionError("%s; the windows were named %r" % (
                timed_out, [w["name"][:120] for w in seen])) from None

    def wait_windows(self, count, timeout=20):
        """Waits until the run shows exactly |count| windows; answers them."""
        def check():
            windows = self.windows()
            return (windows,) if len(windows) == count else None
        return wait_for(check, timeout, what="%d window(s)" % count)[0]

    def wait_window_gone(self, window_id, timeout=20, what=None):
        """Waits until the window |window_id| is no longer shown."""
        wait_for(lambda: window_id not in [w["id"] for w in self.windows()],
                 timeout, what=what or "window 0x%x to close" % window_id)

    def wait_caption(self, window_id, caption, timeout=20):
        def check():
            with x11_window.Display(self.session.display) as display:
                return display.name(window_id) == caption
        wait_for(check, timeout, what="caption %r" % caption)

    def close_window(self, window_id):
        self.session.close_window(window_id)

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], check=True,
                       env=dict(os.environ, DISPLAY=self.session.display))

    def click(self, window, dx=100, dy=100, button=1):
        # (mousemove --sync would wait for a motion that never comes when
        # the pointer is there already.)
        self.xdotool("mousemove", window["x"] + dx, window["y"] + dy)
        time.sleep(0.2)
        self.xdotool("click", button)

    def focus_and_keys(self, window_id, *keys):
        """Focuses the window and presses |keys|; a key "type:TEXT" types
        TEXT instead."""
        self.xdotool("windowfocus", "--sync", window_id)
        for key in keys:
            if key.startswith("type:"):
                self.xdotool("type", "--delay", "20", key[len("type:"):])
            else:
                self.xdotool("key", key)

    def wait_drawn(self, window, colour=TITLE_PAGE_COLOUR, timeout=20):
        """Waits until |window| shows its page's background |colour| near
        its lower right corner: the page has been drawn. Chromium drops the
        keys and clicks that come before a page's first drawing, and a
        page's title comes before it."""
        x = window["x"] + window["width"] - 5
        y = window["y"] + window["height"] - 5
        wait_for(lambda: self.pixel("drawn", x, y) == colour, timeout,
                 interval=0.2,
                 what="the page in window 0x%x to be drawn" % window["id"])

    def page_dialog_shown(self, window, name="page-dialog"):
        """Whether Chromium shows one of its own page dialogs (an alert, the
        question before leaving...) in |window|: it draws them inside the
        page, a white box at the top in the middle over the page dimmed."""
        path = self.screenshot(name)
        middle = self.pixel_of(path, window["x"] + window["width"] // 2,
                               window["y"] + 30)
        corner = self.pixel_of(path, window["x"] + window["width"] - 5,
                               window["y"] + window["height"] - 5)
        return middle == WHITE and corner != WHITE

    def wait_page_dialog(self, window, shown=True, timeout=20):
        """Waits until Chromium's page dialog in |window| is shown (or, with
        |shown| false, gone)."""
        wait_for(lambda: self.page_dialog_shown(window) == shown, timeout,
                 interval=0.2, what="a page dialog %s in window 0x%x" % (
                     "shown" if shown else "gone", window["id"]))

    def answer_page_dialog(self, window, *keys):
        """Answers Chromium's page dialog in |window| with |keys|, once it
        is shown, and waits until it is gone. Chromium ignores the keys
        that come right after one of its questions appears (so that a
        page cannot have the user answer it unawares): the keys wait a
        moment past that."""
        self.wait_page_dialog(window)
        time.sleep(1)
        self.focus_and_keys(window["id"], *keys)
        self.wait_page_dialog(window, shown=False)

    def screenshot(self, name):
        path = os.path.join(self.session.artifacts, name + ".png")
        subprocess.run(["import", "-display", self.session.display, "-window",
                        "root", path], check=True)
        return path

    def pixel(self, name, x, y):
        """The colour (r, g, b) of the display at |x|, |y|, from a
        screenshot saved as |name|."""
        return self.pixel_of(self.screenshot(name), x, y)

    @staticmethod
    def pixel_of(path, x, y):
        """The colour (r, g, b) at |x|, |y| of the screenshot |path|."""
        channels = ",".join("%%[fx:int(255*p{%d,%d}.%s)]" % (x, y, c)
                            for c in "rgb")
        value = subprocess.run(
            ["convert", path, "-format", channels, "info:"],
            capture_output=True, text=True, check=True).stdout
        return tuple(int(v) for v in value.split(","))

    # --- page text through remote debugging --------------------------------

    def devtools_targets(self):
        """The pages over remote debugging; None while it is not up."""
        return observe.devtools_pages(self.session.devtools_port)

    def evaluate(self, target, expression):
        return observe.devtools_evaluate(target["webSocketDebuggerUrl"],
                                         expression)

    def devtools_page(self, url_matches, what="the page", timeout=20):
        """Waits until remote debugging shows exactly one page whose address
        |url_matches| answers true for; answers that page."""
        def found():
            pages = [t for t in self.devtools_targets() or []
                     if url_matches(t["url"])]
            return pages[0] if len(pages) == 1 else None
        return wait_for(found, timeout, what=what)

    def renderer_of(self, target, timeout=20):
        """The pid of the process that runs the page |target| (from
        remote debugging): the page takes a block of memory, and the one
        process whose memory grows by it is the page's. Chromium decides
        which renderer gets a page, and may start spare ones, so a process
        list alone cannot tell."""
        block_mib = 128
        before = {p["pid"]: observe.anonymous_kib(p["pid"])
                  for p in self.processes()}

        def grown():
            pids = [pid for pid, kib in before.items() if kib is not None and
                    (observe.anonymous_kib(pid) or 0) - kib >=
                    block_mib * 1024 * 3 // 4]
            return pids if len(pids) == 1 else None
        self.evaluate(target, "(window.heldByTheTest = new Uint8Array(%d)"
                      ".fill(1)).length" % (block_mib << 20))
        try:
            return wait_for(grown, timeout,
                            what="the process of %s" % target["url"])[0]
        finally:
            self.evaluate(target, "window.heldByTheTest = null; 0")

    def wait_page(self, url_matches, loaded=True, what="the page",
                  timeout=20):
        """Waits until remote debugging shows one page, whose address
        |url_matches| answers true for and, with |loaded|, whose document
        is that address's and complete; answers that page."""
        def shown():
            targets = self.devtools_targets() or []
            if len(targets) != 1 or not url_matches(targets[0]["url"]):
                return None
            if loaded and not self.shows_its_address(targets[0]):
                return None
            return targets[0]
        return wait_for(shown, timeout, what=what)

    def shows_its_address(self, target):
        """Whether the document in |target| is complete and is the one its
        address names. The address over remote debugging is the one being
        loaded as soon as the program asks for it, while the document of
        the address before still answers; Chromium's own error page stands
        for the address that failed, which is never one of data:."""
        document = self.evaluate(
            target, "document.readyState === 'complete' && location.href")
        if not document:
            return False
        if document.startswith("chrome-error:"):
            return not target["url"].startswith("data:")
        return document == target["url"]


class Session:
    """A virtual display, the page server and a private home for the runs
    of one test module."""

    def __init__(self, installed=None):
        """|installed|: run that executable where it is (an installed one)
        instead of a copy of the build's."""
        self.binary_source = installed or os.environ.get(
            "VARNHOLT_BINARY") or os.path.join(ROOT, "build", "default",
                                               "varnholt")
        if not os.access(self.binary_source, os.X_OK):
            raise unittest.SkipTest("no varnholt executable at %s" %
                                    self.binary_source)
        self.as_other_user = os.geteuid() == 0
        self.work = tempfile.mkdtemp(prefix="varnholt-e2e.")
        os.chmod(self.work, 0o755)
        self.artifacts = os.environ.get("VARNHOLT_E2E_ARTIFACTS") or \
            os.path.join(self.work, "artifacts")
        os.makedirs(self.artifacts, exist_ok=True)
        if installed:
            self.binary = installed
        else:
            # A copy of its own: a process of this run is recognised by its
            # executable, and the test user may not reach the build tree.
            self.binary = os.path.join(self.work, "varnholt")
            shutil.copy2(self.binary_source, self.binary)
            os.chmod(self.binary, 0o755)
        self._runs = 0
        self._xvfb = None
        self.server = None
        self._other_servers = []
        try:
            self._prepare_user()
            self._xvfb, self.display = start_xvfb()
            self.server = Server()
        except BaseException:
            self.close()
            raise

    def another_server(self, host="127.0.0.1"):
        """One more server of the test pages, on |host| and a port of its
        own: pages of other origins (and, on another address, sites) than
        self.server's. Stopped with the session."""
        server = Server(host)
        self._other_servers.append(server)
        return server

    def next_run_number(self):
        self._runs += 1
        return self._runs

    def _prepare_user(self):
        self.home = os.path.join(self.work, "home")
        self.runtime_dir = os.path.join(self.work, "runtime")
        os.makedirs(self.home)
        os.makedirs(self.runtime_dir, mode=0o700)
        if not self.as_other_user:
            self.uid = os.getuid()
            return
        try:
            pwd.getpwnam(TEST_USER)
        except KeyError:
            subprocess.run(["useradd", "--create-home", "--shell",
                            "/usr/sbin/nologin", TEST_USER], check=True)
        entry = pwd.getpwnam(TEST_USER)
        self.uid = entry.pw_uid
        for path in (self.home, self.runtime_dir):
            os.chown(path, entry.pw_uid, entry.pw_gid)

    def command(self, args, env):
        """The command line that runs the executable with |args| and exactly
        the environment |env|, as the test user when there is one."""
        return self.user_command([self.binary] + list(args), env)

    def user_command(self, argv, env):
        """The command line that runs |argv| with exactly the environment
        |env|, as the test user when there is one."""
        prefix = []
        if self.as_other_user:
            runuser = shutil.which("runuser") or "/usr/sbin/runuser"
            prefix = [runuser, "-u", TEST_USER, "--"]
        # runuser sets HOME and friends from the user's entry: the run's
        # environment is set again after it.
        return prefix + ["/usr/bin/env", "-i"] + [
            "%s=%s" % item for item in env.items()] + list(argv)

    def environment(self, devtools=False):
        env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin",
            "HOME": self.home,
            "XDG_RUNTIME_DIR": self.runtime_dir,
            "DISPLAY": self.display,
            "LANG": "C.UTF-8",
        }
        # The rendering path can be forced for a whole run of the tests
        # (QT_QUICK_BACKEND=rhi ctest ... for the OpenGL path); otherwise
        # the shell chooses it as it would for a user.
        # So is the system Chromium engine's trace of its protocol
        # (VARNHOLT_TRACE_PROTOCOL=1), shown with a failing run's output.
        for name in RENDERING_VARIABLES + ("VARNHOLT_TRACE_PROTOCOL",):
            if os.environ.get(name):
                env[name] = os.environ[name]
        if devtools and ENGINE == "qt":
            self.devtools_port = free_port()
            env["QTWEBENGINE_REMOTE_DEBUGGING"] = "127.0.0.1:%d" % (
                self.devtools_port)
        return env

    def devtools_switches(self):
        """The switch that opens remote debugging (on 127.0.0.1, Chromium's
        default) on a port of its own for the Chromium engine, which passes
        it on to Chromium."""
        self.devtools_port = free_port()
        return ["--remote-debugging-port=%d" % self.devtools_port]

    def start(self, *args, devtools=False, env=None):
        """A run of the shell with |args|; with |devtools|, its pages are
        seen over remote debugging on self.devtools_port."""
        environment = self.environment(devtools)
        environment.update(env or {})
        args = list(args)
        if devtools and ENGINE == "chromium":
            # Before a "--", after which everything is the page's.
            end = args.index("--") if "--" in args else len(args)
            args[end:end] = self.devtools_switches()
        return Run(self, args, environment)

    def set_x_resources(self, text):
        """Gives the display the X resources |text| (as a desktop's
        ~/.Xresources, e.g. "Xft.dpi: 192"), read by the runs started next;
        the empty text removes them."""
        if text:
            command, given = ["-load", "-nocpp"], text.encode()
        else:
            command, given = ["-remove"], None
        subprocess.run(["xrdb", "-display", self.display] + command,
                       input=given, check=True)

    def start_window_manager(self):
        """Starts a window manager (Openbox) on the display, as a desktop
        has one; answers its process, once it manages windows. Without it
        windows have no frame and nobody places them."""
        manager = subprocess.Popen(
            ["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
            env=dict(os.environ, DISPLAY=self.display))

        def running():
            found = subprocess.run(
                ["xprop", "-display", self.display, "-root",
                 "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True)
            return "window id" in found.stdout
        try:
            wait_for(running, what="the window manager")
        except BaseException:
            manager.kill()
            manager.wait()
            raise
        return manager

    def client_windows(self, name_pattern):
        """The windows whose caption matches the regular expression
        |name_pattern|, framed or not, with their content's place on the
        screen and the frame around it (left, right, top, bottom) as
        dicts."""
        display = {"DISPLAY": self.display}
        found = subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", name_pattern],
            capture_output=True, text=True, env=dict(os.environ, **display))
        windows = []
        for window_id in found.stdout.split():
            info = subprocess.run(["xwininfo", "-display", self.display,
                                   "-id", window_id],
                                  capture_output=True, text=True).stdout
            values = {}
            for line in info.splitlines():
                key, _, value = line.strip().partition(":")
                values[key] = value.strip()
            extents = subprocess.run(
                ["xprop", "-display", self.display, "-id", window_id,
                 "_NET_FRAME_EXTENTS"], capture_output=True, text=True).stdout
            frame = [int(v) for v in extents.partition("=")[2].split(",")
                     if v.strip()] or [0, 0, 0, 0]
            try:
                windows.append({
                    "id": int(window_id), "x": int(values[
                        "Absolute upper-left X"]),
                    "y": int(values["Absolute upper-left Y"]),
                    "width": int(values["Width"]),
                    "height": int(values["Height"]), "frame": frame})
            except (KeyError, ValueError):
                pass  # Gone meanwhile.
        return windows

    def windows(self):
        """The mapped top-level windows of the display, as dicts."""
        with x11_window.Display(self.display) as display:
            return display.top_level_windows()

    def close_window(self, window_id):
        """Asks the window to close, as the close button would."""
        with x11_window.Display(self.display) as display:
            display.request_close(window_id)

    def engine_executables(self):
        """The executables that the processes of a run may run: the shell's,
        and for the chromium engine the system's Chromium."""
        if ENGINE == "chromium":
            return {self.binary, SYSTEM_CHROMIUM, SYSTEM_CRASH_HANDLER}
        return {self.binary}

    def binary_processes(self):
        """Pids of every process on the machine that belongs to this
        session's runs: its copy of the executable, and the browser's own
        processes, which run another executable (the system's Chromium,
        for that engine) and may outlive a shell that was killed. Those
        are the test user's processes with a profile (--user-data-dir) in
        the session's folder, as Chromium's browser and helpers all have;
        the helpers a test starts itself there (a message bus...) are
        not the run's."""
        found = []
        profile = "--user-data-dir=" + self.work + "/"
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                if os.readlink("/proc/%s/exe" % entry) == self.binary:
                    found.append(int(entry))
                    continue
                if os.stat("/proc/%s" % entry).st_uid != self.uid:
                    continue  # runuser, or another user's.
                with open("/proc/%s/cmdline" % entry, "rb") as f:
                    # (Chromium's helpers rewrite theirs as one string.)
                    command_line = f.read().decode(errors="replace")
            except OSError:
                continue
            if profile in command_line:
                found.append(int(entry))
        return found

    def downloads_dir(self):
        return os.path.join(self.home, "Downloads")

    def name_downloads_folder(self):
        """Names ~/Downloads the downloads folder, as xdg-user-dirs does
        (the shell makes the folder itself); answers its path."""
        user_dirs = os.path.join(self.home, ".config", "user-dirs.dirs")
        os.makedirs(os.path.dirname(user_dirs), exist_ok=True)
        with open(user_dirs, "w") as f:
            f.write('# written by the test\nXDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
        for path in (os.path.dirname(user_dirs), user_dirs):
            os.chown(path, self.uid, -1)
        return self.downloads_dir()

    def kill_processes(self):
        """Kills whatever still runs this session's executable."""
        for pid in self.binary_processes():
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass

    def close(self):
        self.kill_processes()
        for server in self._other_servers:
            server.stop()
        if self.server:
            self.server.stop()
        if self._xvfb:
            self._xvfb.terminate()
            self._xvfb.wait()
        if not os.environ.get("VARNHOLT_E2E_KEEP"):
            shutil.rmtree(self.work, ignore_errors=True)


class ShellTestCase(unittest.TestCase):
    """A test case with one Session for its class, and a run per test that
    is killed if the test leaves it behind."""

    session = None

    @classmethod
    def setUpClass(cls):
        cls.session = Session()

    @classmethod
    def tearDownClass(cls):
        if cls.session:
            cls.session.close()

    def run(self, result=None):
        self._runs = []
        result = super().run(result)
        failed = [test for test, _ in result.failures + result.errors]
        if any(test is self for test in failed):
            for run in self._runs:
                sys.stderr.write("--- output of varnholt %s ---\n%s\n" %
                                 (" ".join(run.args), run.output()))
        return result

    def start(self, *args, x_resources=None, **kwargs):
        """Starts a run (Session.start), killed at the end of the test if it
        is still there; with |x_resources| the display has those X
        resources (Session.set_x_resources) until then."""
        if x_resources:
            self.session.set_x_resources(x_resources)
            self.addCleanup(self.session.set_x_resources, "")
        run = self.session.start(*args, **kwargs)
        self._runs.append(run)
        self.addCleanup(run.kill)
        return run

    def close_and_expect_exit(self, run, window_ids, code=0):
        """Closes the windows one by one, as a person would; the process
        must stay until the last one is closed and then exit with |code|."""
        for i, window_id in enumerate(window_ids):
            run.close_window(window_id)
            run.wait_window_gone(window_id)
            if i + 1 < len(window_ids):
                time.sleep(0.5)
                self.assertTrue(run.running(),
                                "the shell ended before its last window")
        self.expect_exit(run, code)

    def expect_exit(self, run, code=0):
        """The run must exit with |code| and leave no process behind."""
        self.assertEqual(run.wait_exit(), code)
        wait_for(lambda: not self.session.binary_processes(), 10,
                 what="every process of the run to end")


def main():
    unittest.main(verbosity=2)
