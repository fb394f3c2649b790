#!/usr/bin/env python3
"""Times varnholt, built with each Linux engine, against what that engine
runs on, side by side.

Run by bench/run.sh, which builds what is measured first. On a virtual
display (Xvfb), as the unprivileged user of the end-to-end tests with the
browser sandbox on, and against a page served on 127.0.0.1 from
bench/pages, each contender is started in turn, interleaved (A B C D,
B C D A, ...), and measured from outside:

  launch -> title   from the start of the process to a top-level window
                    whose caption is the page's title (X polled every 5 ms)
  close -> exit     from the window manager's close request (the close
                    button) to the exit of the started process; and to the
                    end of the last process of its tree
  PSS shown         sum of Pss over the process tree (/proc/PID/smaps_rollup)
                    1 s after the title was seen
  PSS 20 popups     the same after the page opened and closed 20 popups
  distinct          the same two, counting every resident page of the tree
                    once, however many other processes share it
  own process       the started process alone: its resident memory, and the
                    pages of the tree that no other process of it maps (with
                    the chromium engine: what the shell itself adds)

Contenders: varnholt built with the chromium engine (the system's Chromium
over its DevTools pipe), with its native window and with --use-views, beside
Debian's chromium --app on the same page (that engine's floor), once with
the page's popups at 400 by 300 and once at the Views windows' 800 by 600;
and varnholt built with the qt engine (Qt WebEngine), both kinds of window,
beside the bare Qt WebEngine window of bench/bare on the rendering path
varnholt takes on a machine without a GPU (that engine's floor), at 800 by
600 and at the native window's size. Qt's default set-up of the bare window
(OpenGL through Mesa's software rasteriser) can be added with --contenders.

A cost model then opens 1, 10 and 30 popups and keeps them: the time from
launch to the last popup shown, and the memory then; from these, the cost
of one more window. --storm N adds one run with N popups kept open.

Results go to stdout, to bench/RESULTS.md and to bench/results.json.
"""

import argparse
import array
import datetime
import functools
import http.server
import json
import os
import platform
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import e2e_support  # noqa: E402
from e2e_support import x11_window  # noqa: E402

PAGES = os.path.join(HERE, "pages")
TITLE = "Bench page"
POPUPS = 20
POLL = 0.005
# After the title, the time the tree gets to finish starting before its
# memory is read (the same for every contender).
SETTLE = 1.0
# Between the end of one run and the start of the next.
PAUSE = 1.0
CHROMIUM = "/usr/bin/chromium"


# ----------------------------------------------------------------- pages

class _Handler(http.server.SimpleHTTPRequestHandler):
    gates = None  # token -> threading.Event, set by PageServer
    requests = None  # (time, path) of every request, set by PageServer

    def do_GET(self):
        self.requests.append((time.monotonic(), self.path))
        if self.path.startswith("/go/"):
            # Held until the benchmark lets the page go on.
            gate = self.gates.setdefault(self.path[4:], threading.Event())
            gate.wait(120)
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
            self.wfile.write(b"go")
            return
        super().do_GET()

    def end_headers(self):
        # Every run loads the page afresh, from the network stack's view too.
        if not self.path.startswith("/go/"):
            self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, *args):
        pass


class PageServer:
    """bench/pages on 127.0.0.1, with gates the page waits behind."""

    def __init__(self):
        self.gates = {}
        self.requests = []
        handler = type("Handler", (_Handler,), {"gates": self.gates,
                                                "requests": self.requests})
        self._httpd = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(handler, directory=PAGES))
        self._httpd.daemon_threads = True
        self.port = self._httpd.server_address[1]
        threading.Thread(target=self._httpd.serve_forever, daemon=True).start()

    def url(self, query=""):
        return "http://127.0.0.1:%d/index.html%s" % (self.port, query)

    def first_request_since(self, since):
        """When the page was first asked for after |since|, or None."""
        for at, path in self.requests:
            if at >= since and path.startswith("/index.html"):
                return at
        return None

    def release(self, token):
        self.gates.setdefault(token, threading.Event()).set()

    def stop(self):
        for gate in self.gates.values():
            gate.set()
        self._httpd.shutdown()
        self._httpd.server_close()


# ----------------------------------------------------------- contenders

class Contender:
    def __init__(self, key, label, argv, env=None):
        self.key = key
        self.label = label
        # url, a fresh folder of the run's own -> the command line.
        self.argv = argv
        # Set in the contender's environment beside the session's.
        self.env = env or {}


# Qt Quick's software scene graph, the path varnholt takes by itself where
# OpenGL would be a software rasteriser (as on Xvfb).
SOFTWARE = {"QT_QUICK_BACKEND": "software", "QT_XCB_GL_INTEGRATION": "none"}


def make_contenders(session, args):
    """Every contender this script knows; the varnholt of the chromium
    engine is the session's own copy (VARNHOLT_BINARY)."""
    def copy(source, folder, name):
        # Each executable keeps its own name in a folder the test user
        # reaches: a process listing shows what runs.
        target_dir = os.path.join(session.work, folder)
        os.makedirs(target_dir, exist_ok=True)
        os.chmod(target_dir, 0o755)
        target = os.path.join(target_dir, name)
        shutil.copy2(source, target)
        os.chmod(target, 0o755)
        return target

    bare = copy(args.bare, "bare", "bare_window")
    shell_qt = copy(args.varnholt_qt, "qt", "varnholt")
    shell = session.binary

    def chromium(url, run_dir):
        return [CHROMIUM, "--app=" + url, "--user-data-dir=" + run_dir,
                "--no-first-run", "--no-default-browser-check",
                "--disable-background-networking",
                "--disable-component-update", "--disable-sync",
                "--disable-popup-blocking", "--password-store=basic"]

    return [
        Contender("native", "varnholt, chromium engine (native window)",
                  lambda url, _: [shell, "--url=" + url]),
        Contender("views", "varnholt, chromium engine, --use-views",
                  lambda url, _: [shell, "--url=" + url, "--use-views"]),
        # The chromium engine's floor: the same Chromium, started by hand on
        # the same page, with a fresh profile each run.
        Contender("chromium", "chromium --app", chromium),
        # Chromium with a window and popups as big as varnholt's Views
        # windows, which are 800 by 600 whatever the page asks: the Views
        # windows compared like with like.
        Contender("chromium-large", "chromium --app, 800×600 window and popups",
                  lambda url, run_dir: chromium(url + "&popup=800x600",
                                                run_dir) +
                  ["--window-size=800,600"]),
        Contender("qt-native", "varnholt, qt engine (native window)",
                  lambda url, _: [shell_qt, "--url=" + url]),
        Contender("qt-views", "varnholt, qt engine, --use-views",
                  lambda url, _: [shell_qt, "--url=" + url, "--use-views"]),
        # The qt engine's floor: the bare window on varnholt's rendering
        # path.
        Contender("bare-sw", "bare Qt window, software scene graph",
                  lambda url, _: [bare, url], SOFTWARE),
        # The same at the size of the qt engine's native window (three
        # quarters of Xvfb's 1280 by 1024) and with popups at the size the
        # page asks for, as native windows open them: that window compared
        # like with like.
        Contender("bare-sw-large",
                  "bare Qt window, software, 960×768, popups as asked",
                  lambda url, _: [bare, url, "960", "768", "asked"],
                  SOFTWARE),
        # What a Qt developer would ship: Qt's default set-up, which renders
        # each view through OpenGL (here Mesa's software rasteriser). Not
        # run unless asked for (--contenders): it takes minutes for the
        # cost model.
        Contender("bare", "bare Qt window (Qt's default)",
                  lambda url, _: [bare, url]),
        Contender("bare-large", "bare Qt window (Qt's default), 960×768",
                  lambda url, _: [bare, url, "960", "768"]),
    ]


# ---------------------------------------------------------- measurement

def _resident_ranges(pid):
    """Address ranges of |pid| with resident pages, from smaps."""
    ranges = []
    current = None
    with open("/proc/%d/smaps" % pid) as f:
        for line in f:
            head = line.split(" ", 1)[0]
            if "-" in head and not head.endswith(":"):
                start, end = head.split("-")
                current = (int(start, 16), int(end, 16))
            elif line.startswith("Rss:") and int(line.split()[1]) > 0:
                ranges.append(current)
    return ranges


def resident_frames(pid):
    """The physical pages (frame numbers, from /proc/PID/pagemap, which
    root reads) that |pid| has resident; empty when it is gone."""
    frames = set()
    present = 1 << 63
    frame_mask = (1 << 55) - 1
    try:
        with open("/proc/%d/pagemap" % pid, "rb") as pagemap:
            for start, end in _resident_ranges(pid):
                pagemap.seek(start // 4096 * 8)
                entries = array.array("Q")
                entries.frombytes(pagemap.read((end - start) // 4096 * 8))
                frames.update(e & frame_mask for e in entries if e & present)
    except OSError:
        pass
    frames.discard(0)
    return frames


def rss_kib(pid):
    """Resident set size of |pid| in KiB (smaps_rollup), or None."""
    try:
        with open("/proc/%d/smaps_rollup" % pid) as rollup:
            for line in rollup:
                if line.startswith("Rss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def start_time(pid):
    """When |pid| started (clock ticks since boot), or None if it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return int(f.read().rsplit(")", 1)[1].split()[19])
    except (OSError, IndexError, ValueError):
        return None


def ended(pid):
    """Whether |pid| has ended and is only left to be reaped (a zombie)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] in ("Z", "X")
    except (OSError, IndexError):
        return True


def tree(pid):
    return [pid] + e2e_support.descendants(pid)


class Launch:
    """One started contender, watched from outside."""

    def __init__(self, bench, contender, url):
        self.bench = bench
        self.session = bench.session
        self.contender = contender
        self.run_dir = tempfile.mkdtemp(prefix="run.", dir=self.session.work)
        os.chown(self.run_dir, self.session.uid, -1)
        self.log = open(os.path.join(self.run_dir, "output.log"), "w")
        # (pid, start time) of every process of the run seen so far.
        self.seen = set()
        self.exited_at = None
        kwargs = {}
        if self.session.as_other_user:
            # Straight to the user, without runuser's PAM session in the
            # measured time.
            kwargs = dict(user=self.session.uid, group=self.session.gid,
                          extra_groups=[])
        env = self.session.environment()
        env.update(contender.env)
        argv = contender.argv(url, self.run_dir)
        self.started_at = time.monotonic()
        self.process = subprocess.Popen(
            argv, env=env, cwd=self.session.home, stdout=self.log,
            stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
            start_new_session=True, **kwargs)
        self._waiter = threading.Thread(target=self._wait, daemon=True)
        self._waiter.start()

    def _wait(self):
        self.process.wait()
        self.exited_at = time.monotonic()

    def running(self):
        return self.exited_at is None

    def output(self):
        self.log.flush()
        with open(self.log.name, errors="replace") as f:
            return f.read()

    def wait_caption(self, caption, timeout):
        """Polls the display until a window shows |caption|; answers the
        seconds since launch and the window."""
        display = self.bench.display
        deadline = time.monotonic() + timeout
        while True:
            for window in display.top_level_windows():
                if window["name"] == caption:
                    return time.monotonic() - self.started_at, window
            if not self.running():
                raise RuntimeError("%s ended before showing %r:\n%s" % (
                    self.contender.label, caption, self.output()))
            if time.monotonic() > deadline:
                names = [w["name"] for w in display.top_level_windows()]
                raise RuntimeError("%s: no window %r after %d s (windows: %r)"
                                   "\n%s" % (self.contender.label, caption,
                                             timeout, names, self.output()))
            time.sleep(POLL)

    def memory(self):
        """The tree's memory in MiB: PSS and distinct (every resident page
        of the tree once), the started process's own resident memory and
        the pages of the tree that only it maps; and the number of the
        tree's processes."""
        pids = tree(self.process.pid)
        self._see(pids)
        frames = {pid: resident_frames(pid) for pid in pids}
        everything = set().union(*frames.values())
        others = set().union(*(f for pid, f in frames.items()
                               if pid != self.process.pid))
        return {
            "pss": sum(e2e_support.pss_kib(p) or 0 for p in pids) / 1024.0,
            "distinct": len(everything) * 4 / 1024.0,
            "own_rss": (rss_kib(self.process.pid) or 0) / 1024.0,
            "own_alone": len(everything - others) * 4 / 1024.0,
            "processes": len(pids),
        }

    def close(self, window_ids, timeout=60):
        """Asks each window to close as its close button would; answers the
        seconds from the first request to the exit of the process."""
        self._see(tree(self.process.pid))
        asked = time.monotonic()
        for window_id in window_ids:
            self.bench.display.request_close(window_id)
        self._waiter.join(timeout)
        if self.running():
            raise RuntimeError("%s did not exit within %d s of the close "
                               "request:\n%s" % (self.contender.label, timeout,
                                                 self.output()))
        if self.process.returncode != 0:
            raise RuntimeError("%s exited with %d:\n%s" % (
                self.contender.label, self.process.returncode, self.output()))
        # A program may end before the processes it started: the last of
        # them to end is when the machine has its memory back.
        deadline = time.monotonic() + 10
        while self._left() and time.monotonic() < deadline:
            time.sleep(POLL)
        gone = time.monotonic() if not self._left() else None
        return (self.exited_at - asked,
                gone - asked if gone is not None else None)

    def finish(self):
        """Waits for every process of the run to end; kills (by pid) any
        that does not, and says so."""
        if self.running():
            self._see(tree(self.process.pid))
            os.killpg(self.process.pid, signal.SIGKILL)
            self._waiter.join(10)
        deadline = time.monotonic() + 10
        left = self._left()
        while left and time.monotonic() < deadline:
            time.sleep(0.05)
            left = self._left()
        for pid in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        self.log.close()
        shutil.rmtree(self.run_dir, ignore_errors=True)
        return left

    def _see(self, pids):
        self.seen.update((pid, start_time(pid)) for pid in pids)

    def _left(self):
        # The same pid and start time: the same process, not a later one
        # that got its number. A zombie has ended: it only waits for its
        # parent (or init) to collect its exit status.
        return [pid for pid, started in self.seen
                if started is not None and start_time(pid) == started
                and not ended(pid)]


class Bench:
    def __init__(self, args):
        self.args = args
        # A folder of its own for the session's files, apart from those of
        # test runs that may tidy up beside it.
        self._tmp = tempfile.mkdtemp(prefix="varnholt-bench.")
        os.chmod(self._tmp, 0o755)
        tempfile.tempdir = self._tmp
        self.session = e2e_support.Session()
        # Session serves the end-to-end pages; this benchmark has its own.
        self.session.server.stop()
        self.session.server = self.server = PageServer()
        self.session.gid = os.getgid()
        if self.session.as_other_user:
            import pwd
            self.session.gid = pwd.getpwnam(e2e_support.TEST_USER).pw_gid
        self.display = x11_window.Display(self.session.display)
        known = {c.key: c for c in make_contenders(self.session, args)}
        unknown = [key for key in args.contenders if key not in known]
        if unknown:
            raise SystemExit("unknown contenders: %s (known: %s)" % (
                ", ".join(unknown), ", ".join(known)))
        self.contenders = [known[key] for key in args.contenders]
        self.leftovers = []

    def close(self):
        self.display.close()
        self.session.close()
        tempfile.tempdir = None
        shutil.rmtree(self._tmp, ignore_errors=True)

    def launch(self, contender, query):
        if self.display.top_level_windows():
            raise RuntimeError("windows left on the display: %r" %
                               self.display.top_level_windows())
        # The previous run's end (freed memory, files removed) settles first.
        time.sleep(PAUSE)
        return Launch(self, contender, self.server.url(query))

    def _finish(self, launch):
        left = launch.finish()
        if left:
            self.leftovers.append((launch.contender.key, left))
            print("  warning: %s left processes %r behind (killed)" %
                  (launch.contender.label, left), flush=True)

    def one_run(self, contender, number):
        token = "%s-%d" % (contender.key, number)
        launch = self.launch(contender, "?gate=%s&cycle=%d" % (token, POPUPS))
        try:
            launch_s, window = launch.wait_caption(TITLE, 60)
            asked = self.server.first_request_since(launch.started_at)
            time.sleep(SETTLE)
            shown = launch.memory()
            self.server.release(token)
            launch.wait_caption("Closed %d" % POPUPS, 120)
            time.sleep(SETTLE)
            popups = launch.memory()
            close_s, gone_s = launch.close([window["id"]])
        finally:
            self._finish(launch)
        return {"launch_ms": launch_s * 1000,
                "request_ms": (asked - launch.started_at) * 1000
                if asked is not None else None,
                "close_ms": close_s * 1000,
                "gone_ms": gone_s * 1000 if gone_s is not None else None,
                "pss_shown_mib": shown["pss"],
                "pss_popups_mib": popups["pss"],
                "distinct_shown_mib": shown["distinct"],
                "distinct_popups_mib": popups["distinct"],
                "popups_growth_mib": popups["distinct"] - shown["distinct"],
                "own_rss_shown_mib": shown["own_rss"],
                "own_rss_popups_mib": popups["own_rss"],
                "own_alone_shown_mib": shown["own_alone"],
                "own_alone_popups_mib": popups["own_alone"],
                "window": [window["width"], window["height"]],
                "processes": shown["processes"]}

    def cost_run(self, contender, count):
        launch = self.launch(contender, "?open=%d" % count)
        try:
            launch_s, _ = launch.wait_caption("Open %d" % count,
                                              120 + 5 * count)
            time.sleep(SETTLE)
            memory = launch.memory()
            windows = self.display.top_level_windows()
            close_s, gone_s = launch.close([w["id"] for w in windows])
        finally:
            self._finish(launch)
        return {"ready_ms": launch_s * 1000, "pss_mib": memory["pss"],
                "distinct_mib": memory["distinct"],
                "own_rss_mib": memory["own_rss"],
                "windows": len(windows), "close_ms": close_s * 1000,
                "gone_ms": gone_s * 1000 if gone_s is not None else None,
                "processes": memory["processes"]}


# --------------------------------------------------------------- report

def summary(values):
    values = [v for v in values if v is not None]
    if not values:
        return None
    return {"median": statistics.median(values), "min": min(values),
            "max": max(values), "n": len(values)}


def cell(s, digits=0):
    if not s:
        return "–"
    return "%.*f (%.*f–%.*f)" % (digits, s["median"], digits, s["min"],
                                 digits, s["max"])


def ratio(value, base):
    return "%.2f" % (value / base) if value is not None and base else "–"


def paired(runs, base_runs, measure):
    """The median ratio of runs made in the same round: slow drifts of the
    machine's load cancel out."""
    ratios = [a[measure] / b[measure] for a, b in zip(runs, base_runs)
              if a.get(measure) is not None and b.get(measure)]
    return "%.2f" % statistics.median(ratios) if ratios else "–"


MEASURES = [("request_ms", "launch → page asked for, ms", 0),
            ("launch_ms", "launch → title, ms", 0),
            ("close_ms", "close → exit, ms", 0),
            ("gone_ms", "close → tree gone, ms", 0),
            ("pss_shown_mib", "PSS shown, MiB", 1),
            ("pss_popups_mib", "PSS after %d popups, MiB" % POPUPS, 1),
            ("distinct_shown_mib", "distinct shown, MiB", 1),
            ("distinct_popups_mib", "distinct after %d popups, MiB" % POPUPS,
             1)]
# The table of what the windows and the shell's own process cost.
OWN_MEASURES = [("popups_growth_mib", "%d popups' growth, MiB" % POPUPS, 1),
                ("own_rss_shown_mib", "own RSS shown, MiB", 1),
                ("own_rss_popups_mib", "own RSS after %d popups, MiB" % POPUPS,
                 1),
                ("own_alone_shown_mib", "own pages only, shown, MiB", 1),
                ("own_alone_popups_mib",
                 "own pages only, after %d popups, MiB" % POPUPS, 1)]
ALL_MEASURES = MEASURES + OWN_MEASURES
RATIO_MEASURES = MEASURES + OWN_MEASURES[:1]


def versions():
    found = {}
    try:
        found["chromium"] = subprocess.run(
            [CHROMIUM, "--version"], capture_output=True, text=True,
            timeout=30).stdout.strip()
    except (OSError, subprocess.TimeoutExpired):
        pass
    try:
        found["qt"] = subprocess.run(
            ["dpkg-query", "-W", "-f=${Version}", "libqt6webenginecore6"],
            capture_output=True, text=True).stdout.strip()
    except OSError:
        pass
    # What was built: bench/run.sh says so before it builds.
    if os.environ.get("BENCH_SOURCE"):
        found["source"] = os.environ["BENCH_SOURCE"]
    return found


LEGEND = """\
What the columns mean: *launch → page asked for* runs from the start of the
process to the page server's first request for the page; *launch → title* to
a top-level window whose caption is the page's title (X polled every 5 ms;
with the chromium engine the window is first captioned "varnholt", on a
blank page, and that does not count); *close → exit* from the close button's
request (WM_DELETE_WINDOW) to the exit of the started process, and *close →
tree gone* to the end of the last process of its tree. *PSS* is the sum of
Pss over the process tree 1 s after the title was seen, and again 1 s after
the page opened and closed %(popups)d popups. PSS shares every page among all the
processes that map it, other programs' too, so it shrinks while other
programs with the same libraries run (other Chromiums or Qt WebEngine
programs on a busy machine); *distinct* counts every resident page of the
tree once (page frame numbers from /proc/PID/pagemap), whoever else maps it,
and is the figure to compare memory by.

varnholt with the chromium engine is a process of its own that starts the
system's Chromium (Debian's launcher script, as `chromium --app` is started
here) with a private profile and drives it over the DevTools pipe: its tree
is Chromium's tree and varnholt's process above it. `chromium --app` starts
with a fresh profile each run (`--user-data-dir` in a new folder,
`--no-first-run` and the switches that keep it off the network). With the
qt engine varnholt is the browser process itself, its helpers are varnholt
again; it chooses its rendering path by itself (on Xvfb: Qt Quick's software
scene graph without OpenGL), and the bare Qt window runs on that path (told
by `QT_QUICK_BACKEND=software QT_XCB_GL_INTEGRATION=none`), at 800 by 600 as
the Views window and at 960 by 768 as the native one.

The popups ask for 400 by 300: Chromium and varnholt's native windows open
them so, Views windows at their 800 by 600 (with either engine). A window's
memory and time go with its area, so each Views window is compared with a
floor of its size: Chromium runs once more with an 800 by 600 window
(`--window-size`) whose popups ask for 800 by 600, and the bare Qt window
opens its popups at its own 800 by 600; the bare window at the native
window's 960 by 768 opens its popups at the size the page asks for, as the
native window does. (Chromium's own first window is as large as varnholt's
native window with the chromium engine: Chromium chooses both.)
""" % {"popups": POPUPS}

OWN_LEGEND = """\
*%(popups)d popups' growth* is distinct after the popups less distinct shown: what
the tree keeps of %(popups)d windows opened and closed one after the other (divide by
%(popups)d for one window). *Own* is the started process alone: *RSS* its resident
memory; *own pages only* the pages of the tree that no other process of the
tree maps, the memory its tree would lose without it. With the chromium
engine that process is varnholt itself (the shell, the framework layer and
the engine's protocol client), so these are what the shell adds to
Chromium; for `chromium --app`, the bare window and varnholt with the qt
engine it is the browser process, the engine included. *Tree − floor* is
this contender's distinct shown less that of its engine's floor (medians).
""" % {"popups": POPUPS}


# Each contender's floor: what its engine would cost without the shell.
# The chromium engine against the same Chromium started by hand, with
# windows of the same size; the qt engine against the bare window of the
# same size on the same rendering path.
FLOOR = {"native": "chromium", "views": "chromium-large",
         "chromium-large": "chromium",
         "qt-native": "bare-sw-large", "qt-views": "bare-sw",
         "bare-sw-large": "bare-sw"}
QT_DEFAULT = {"qt-native": "bare-large", "qt-views": "bare",
              "bare-sw": "bare", "bare-sw-large": "bare-large"}
# One engine against the other, the same kind of window.
ENGINES = {"qt-native": "native", "qt-views": "views"}


def ratio_table(lines, title, stats, results, labels, pairs):
    """A table of ratios of medians (in brackets the median of the ratios
    within each round) of each contender to its base in |pairs|."""
    rows = [(key, base) for key, base in pairs if key in stats and
            base in stats]
    if not rows:
        return
    lines.append(title + " (in brackets the median of the ratios within "
                 "each round):")
    lines.append("")
    lines.append("| contender | base | " + " | ".join(
        t.split(",")[0] for _, t, _ in RATIO_MEASURES) + " |")
    lines.append("|" + "---|" * (len(RATIO_MEASURES) + 2))

    def one(key, base, m):
        if not stats[key].get(m) or not stats[base].get(m):
            return "–"
        return "%s (%s)" % (ratio(stats[key][m]["median"],
                                  stats[base][m]["median"]),
                            paired(results[key], results[base], m))

    for key, base in rows:
        lines.append("| %s | %s | %s |" % (labels[key], labels[base], " | ".join(
            one(key, base, m) for m, _, _ in RATIO_MEASURES)))
    lines.append("")


COST_FIELDS = ("ready_ms", "close_ms", "pss_mib", "distinct_mib",
               "own_rss_mib")


def cost_medians(cost):
    """key -> N -> the medians of COST_FIELDS and of the processes."""
    def median(runs, f):
        values = [r[f] for r in runs if r.get(f) is not None]
        return statistics.median(values) if values else None
    return {key: {n: {f: median(runs, f)
                      for f in COST_FIELDS + ("processes",)}
                  for n, runs in per.items() if runs}
            for key, per in cost.items()}


def one_more(med):
    """The cost of one more window from the smallest to the largest N."""
    lo, hi = min(med, default=0), max(med, default=0)
    if hi <= lo:
        return None
    return {f: (med[hi][f] - med[lo][f]) / (hi - lo)
            if med[hi][f] is not None and med[lo][f] is not None else None
            for f in COST_FIELDS}


# The aims this benchmark is read against: (what, contender, base or None,
# figure, limit). A figure is a key of the runs' tables, "+1 ms"/"+1 MiB"
# (one more window kept open, distinct memory, from the cost model), or
# "ready" (the largest N of the cost model). With a base the figure is a
# ratio, without one a median in the figure's unit.
TARGETS = [
    (what, key, base, figure, limit)
    for key in ("native", "views")
    for what, base, figure, limit in (
        ("launch → title", FLOOR[key], "launch_ms", 1.05),
        ("distinct shown", FLOOR[key], "distinct_shown_mib", 1.05),
        ("distinct after %d popups" % POPUPS, FLOOR[key],
         "distinct_popups_mib", 1.05),
        ("close → exit", FLOOR[key], "close_ms", 1.00),
        ("%d popups' growth" % POPUPS, FLOOR[key], "popups_growth_mib", 1.10),
        ("one more window kept open, ms", FLOOR[key], "+1 ms", 1.10),
        ("one more window kept open, distinct MiB", FLOOR[key], "+1 MiB",
         1.10),
        ("the shell's own process, RSS shown, MiB", None,
         "own_rss_shown_mib", 5),
        ("the shell's own process, RSS after %d popups, MiB" % POPUPS, None,
         "own_rss_popups_mib", 5),
        # What the shell makes Chromium's tree hold beside its own process.
        ("distinct shown less the floor's, MiB", FLOOR[key], "less floor", 5))
] + [
    (what, key, FLOOR[key], figure, limit)
    for key in ("qt-native", "qt-views")
    for what, figure, limit in (
        ("launch → title", "launch_ms", 1.03),
        ("distinct shown", "distinct_shown_mib", 1.03),
        ("one more window kept open, ms", "+1 ms", 1.10),
        ("one more window kept open, distinct MiB", "+1 MiB", 1.10))
]


def target_rows(labels, stats, results, med, slopes):
    """The aims' rows: the figure as a ratio of medians and, for the runs'
    figures, the median of the ratios within each round, by which it is
    judged (pairing cancels the machine's drifting load)."""
    rows = []
    for what, key, base, figure, limit in TARGETS:
        if figure == "less floor":
            measure = "distinct_shown_mib"
            if not stats.get(key, {}).get(measure) or \
                    not stats.get(base, {}).get(measure):
                continue
            less = (stats[key][measure]["median"] -
                    stats[base][measure]["median"])
            within = statistics.median(
                a[measure] - b[measure]
                for a, b in zip(results[key], results[base]))
            rows.append("| %s | %s | %s | %+.1f | %+.1f | ≤ %g | %s |" % (
                labels[key], what, labels[base], less, within, limit,
                "met" if within <= limit else "**not met**"))
            continue
        def value(k):
            if figure == "+1 ms":
                return slopes.get(k, {}).get("ready_ms")
            if figure == "+1 MiB":
                return slopes.get(k, {}).get("distinct_mib")
            if figure == "ready":
                per = med.get(k)
                return per[max(per)]["ready_ms"] if per else None
            s = stats.get(k, {}).get(figure)
            return s["median"] if s else None
        mine = value(key)
        theirs = value(base) if base else 1.0
        if mine is None or not theirs:
            continue
        got = mine / theirs
        within = "–"
        if base and stats.get(key, {}).get(figure) and base in results:
            within = paired(results[key], results[base], figure)
            got = float(within) if within != "–" else got
        shown = ("%.2f" % (mine / theirs)) if base else ("%.1f" % got)
        name = what
        if figure == "ready":
            name = name.replace("N", str(max(med[key])))
        rows.append("| %s | %s | %s | %s | %s | %s | %s |" % (
            labels[key], name, labels[base] if base else "–", shown, within,
            ("≤ %.2f" % limit) if base else ("≤ %g" % limit),
            "met" if got <= limit else "**not met**"))
    return rows


def own_table(lines, stats, labels):
    """What the popups leave behind and what the started process itself
    holds, with the tree's distinct memory less that of the floor."""
    lines.append("| contender | " + " | ".join(
        t for _, t, _ in OWN_MEASURES) + " | tree − floor, MiB | floor |")
    lines.append("|" + "---|" * (len(OWN_MEASURES) + 3))
    for key, s in stats.items():
        base = FLOOR.get(key)
        minus = "–"
        if base in stats and base != key:
            minus = "%+.1f" % (s["distinct_shown_mib"]["median"] -
                               stats[base]["distinct_shown_mib"]["median"])
        lines.append("| %s | %s | %s | %s |" % (
            labels[key], " | ".join(cell(s.get(m), d)
                                    for m, _, d in OWN_MEASURES),
            minus, labels[base] if base in stats and base != key else "–"))
    lines.append("")


def report(meta, results, cost, storm=None):
    """The Markdown page of one run from its measurements."""
    labels = meta["labels"]
    stats = {key: {m: summary([r.get(m) for r in runs])
                   for m, _, _ in ALL_MEASURES}
             for key, runs in results.items() if runs}
    info = meta["versions"]
    lines = ["# Benchmark results", ""]
    lines.append("Written by `%s` on %s: %d interleaved runs per "
                 "contender (each round in a rotated order, 1 s apart) "
                 "after one warm-up run each, %s, %d CPUs%s, load "
                 "average %.2f before the run and %.2f after it; %s; Qt "
                 "WebEngine %s; varnholt built (Release) from %s. Medians, "
                 "with the range (min–max) in brackets. The page is served "
                 "on 127.0.0.1; everything runs on Xvfb as an unprivileged "
                 "user with the browser sandbox on." % (
                     meta.get("command", "bench/run.sh"),
                     meta["started"][:16].replace("T", " "), meta["runs"],
                     meta["machine"], meta["cpus"],
                     " (%s)" % meta["cpu_list"] if meta.get("cpu_list")
                     else "", meta["load_before"],
                     meta["load_after"], info.get("chromium", "Chromium ?"),
                     info.get("qt", "?"), info.get("source", "?")))
    lines.append("")
    if stats:
        lines.append("| contender | " + " | ".join(
            t for _, t, _ in MEASURES) + " | processes | window |")
        lines.append("|" + "---|" * (len(MEASURES) + 3))
        for key, s in stats.items():
            procs = statistics.median(r["processes"] for r in results[key])
            size = results[key][0].get("window")
            lines.append("| %s | %s | %d | %s |" % (
                labels[key],
                " | ".join(cell(s.get(m), d) for m, _, d in MEASURES), procs,
                "%d×%d" % tuple(size) if size else "–"))
        lines.append("")
        lines.append(LEGEND)
        own_table(lines, stats, labels)
        lines.append(OWN_LEGEND)
        ratio_table(lines, "Ratio of medians to the engine's floor: the "
                    "chromium engine to chromium --app, the qt engine to the "
                    "bare Qt window of the same size", stats, results, labels,
                    FLOOR.items())
        ratio_table(lines, "Ratio of medians of the qt engine to the "
                    "chromium engine, the same kind of window", stats,
                    results, labels, ENGINES.items())
        ratio_table(lines, "Ratio of medians to the bare window of the same "
                    "size as Qt sets it up by default", stats, results, labels,
                    QT_DEFAULT.items())
    # Counts are numbers, also when they come back from JSON as strings.
    cost = {key: {int(n): runs for n, runs in per.items()}
            for key, per in cost.items()}
    med = cost_medians(cost)
    slopes = {}

    def f(value, digits):
        return "–" if value is None else "%.*f" % (digits, value)

    if cost:
        counts = sorted({n for per in cost.values() for n in per})
        lines.append("Cost model: the page opens N popups one after the "
                     "other and keeps them open (medians of the runs "
                     "counted). *Ready* is launch to the last popup loaded; "
                     "*close* the close request to every window to the exit; "
                     "*own RSS* that of the started process.")
        lines.append("")
        lines.append("| contender | N | runs | ready, ms | close, ms | "
                     "PSS, MiB | distinct, MiB | own RSS, MiB | processes |")
        lines.append("|---|---|---|---|---|---|---|---|---|")
        for key, per in med.items():
            for n in sorted(per):
                m = per[n]
                lines.append("| %s | %d | %d | %s | %s | %s | %s | %s | %d |"
                             % (labels[key], n, len(cost[key][n]),
                                f(m["ready_ms"], 0), f(m["close_ms"], 0),
                                f(m["pss_mib"], 1), f(m["distinct_mib"], 1),
                                f(m["own_rss_mib"], 1), m["processes"]))
        lines.append("")
        slopes = {key: one_more(per) for key, per in med.items()}
        slopes = {key: s for key, s in slopes.items() if s}
        if slopes:
            lines.append("The cost of one more window kept open, from N=%d to "
                         "N=%d, and its ratio to that of the engine's floor "
                         "of the same window size:" % (counts[0], counts[-1]))
            lines.append("")
            lines.append("| contender | +1 window, ms | +1 close, ms | "
                         "+1 PSS, MiB | +1 distinct, MiB | +1 own RSS, KiB | "
                         "floor | to floor: ms | to floor: distinct MiB | "
                         "%d ready, to floor's |" % counts[-1])
            lines.append("|---|---|---|---|---|---|---|---|---|---|")
            for key, s in slopes.items():
                base_key = FLOOR.get(key)
                base = slopes.get(base_key)
                ready = med[key].get(counts[-1])
                base_ready = med.get(base_key, {}).get(counts[-1])
                own = s["own_rss_mib"]
                lines.append("| %s | %s | %s | %s | %s | %s | %s | %s | %s | "
                             "%s |" % (
                                 labels[key], f(s["ready_ms"], 0),
                                 f(s["close_ms"], 1), f(s["pss_mib"], 2),
                                 f(s["distinct_mib"], 2),
                                 f(own * 1024 if own is not None else None,
                                   0),
                                 labels[base_key] if base else "–",
                                 ratio(s["ready_ms"], base["ready_ms"])
                                 if base else "–",
                                 ratio(s["distinct_mib"],
                                       base["distinct_mib"])
                                 if base else "–",
                                 ratio(ready["ready_ms"],
                                       base_ready["ready_ms"])
                                 if ready and base_ready else "–"))
            lines.append("")
    if storm:
        lines.append("Storm: one run each that opens popups one after the "
                     "other and keeps them all open.")
        lines.append("")
        lines.append("| contender | popups | ready, s | close, ms | PSS, "
                     "MiB | distinct, MiB | own RSS, MiB | processes |")
        lines.append("|---|---|---|---|---|---|---|---|")
        for key, r in storm.items():
            lines.append("| %s | %d | %.1f | %.0f | %.0f | %.0f | %s | %d |"
                         % (labels[key], r["count"], r["ready_ms"] / 1000.0,
                            r["close_ms"], r["pss_mib"], r["distinct_mib"],
                            f(r.get("own_rss_mib"), 1), r["processes"]))
        lines.append("")
    rows = target_rows(labels, stats, results, med, slopes) if stats else []
    if rows:
        lines.append("Against the aims set for this benchmark (this run; a "
                     "figure with a ratio within rounds is judged by it):")
        lines.append("")
        lines.append("| contender | figure | against | this run | within "
                     "rounds | aim | |")
        lines.append("|---|---|---|---|---|---|---|")
        lines.extend(rows)
        lines.append("")
    if meta.get("notes"):
        lines.append(meta["notes"])
        lines.append("")
    if meta.get("leftovers"):
        lines.append("Processes left behind (and killed): %r" %
                     meta["leftovers"])
        lines.append("")
    return "\n".join(lines), stats


def write(path_md, path_json, meta, results, cost, storm=None):
    text, stats = report(meta, results, cost, storm)
    print()
    print(text)
    if path_md:
        with open(path_md, "w") as f:
            f.write(text)
    if path_json:
        with open(path_json, "w") as f:
            json.dump({"meta": meta, "runs": results, "cost": cost,
                       "storm": storm or {}, "summary": stats}, f, indent=1)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--cost-runs", type=int, default=3,
                        help="runs of the cost model for each N up to 30 "
                        "(more popups: one run)")
    parser.add_argument("--cost-counts", default="1,10,30")
    parser.add_argument("--storm", type=int, default=0, metavar="N",
                        help="one more run each with N popups kept open")
    parser.add_argument("--storm-contenders",
                        default="native,views,chromium,qt-native,qt-views,"
                        "bare-sw",
                        help="who runs the storm (Qt's default set-up takes "
                        "minutes and gigabytes for it)")
    parser.add_argument("--contenders",
                        default="native,views,chromium,chromium-large,"
                        "qt-native,qt-views,bare-sw,bare-sw-large",
                        help="also known: bare,bare-large (the bare Qt "
                        "window as Qt sets it up by default)")
    parser.add_argument("--varnholt-chromium", metavar="PATH",
                        help="varnholt built with the chromium engine")
    parser.add_argument("--varnholt-qt", metavar="PATH",
                        help="varnholt built with the qt engine")
    parser.add_argument("--bare",
                        help="the bare Qt WebEngine window's executable")
    parser.add_argument("--output", default=os.path.join(HERE, "RESULTS.md"))
    parser.add_argument("--json", default=os.path.join(HERE, "results.json"))
    parser.add_argument("--from-json", metavar="PATH",
                        help="write the report of an earlier run's "
                        "results.json again, without measuring")
    parser.add_argument("--notes", metavar="PATH",
                        help="Markdown that ends the page (what was found "
                        "out about the figures); kept in results.json")
    args = parser.parse_args()
    if args.from_json:
        with open(args.from_json) as f:
            saved = json.load(f)
        # The measurements stay as they were; only notes are added to them.
        if args.notes:
            with open(args.notes) as f:
                saved["meta"]["notes"] = f.read().strip()
        write(args.output, args.json if args.notes else None, saved["meta"],
              saved["runs"], saved["cost"], saved.get("storm"))
        return 0
    # The command as it was given, without what run.sh adds.
    command = os.environ.get("BENCH_COMMAND") or " ".join(
        ["bench/bench.py"] + sys.argv[1:])
    args.contenders = args.contenders.split(",")
    for name in ("varnholt_chromium", "varnholt_qt", "bare"):
        if not getattr(args, name):
            parser.error("--%s is needed (bench/run.sh passes it)" %
                         name.replace("_", "-"))
    # The session copies the chromium engine's executable as the tests'.
    os.environ["VARNHOLT_BINARY"] = args.varnholt_chromium
    counts = args.counts = [int(n) for n in args.cost_counts.split(",") if n]

    started = datetime.datetime.now()
    load_before = os.getloadavg()[0]
    found_versions = versions()
    bench = Bench(args)
    results = {c.key: [] for c in bench.contenders}
    cost = {}
    storm = {}
    try:
        # One warm-up launch each, unrecorded: the first start after a
        # build reads the libraries from disk.
        if args.runs:
            for contender in bench.contenders:
                bench.one_run(contender, 0)
        for number in range(1, args.runs + 1):
            # Each round starts one further along (A B C, B C A, C A B, ...):
            # no contender always follows the same one.
            shift = (number - 1) % len(bench.contenders)
            for contender in bench.contenders[shift:] + \
                    bench.contenders[:shift]:
                r = bench.one_run(contender, number)
                results[contender.key].append(r)
                print("run %2d %-42s launch %6.0f ms  close %5.0f ms  "
                      "PSS %6.1f / %6.1f MiB  distinct %6.1f / %6.1f MiB  "
                      "own %5.1f / %5.1f MiB  (%d processes)" % (
                          number, contender.label, r["launch_ms"],
                          r["close_ms"], r["pss_shown_mib"],
                          r["pss_popups_mib"], r["distinct_shown_mib"],
                          r["distinct_popups_mib"], r["own_rss_shown_mib"],
                          r["own_alone_shown_mib"], r["processes"]),
                      flush=True)
        for number in range(args.cost_runs):
            for count in counts:
                # Many windows take minutes each in Qt's default set-up:
                # those run once.
                if count > 30 and number > 0:
                    continue
                shift = number % len(bench.contenders)
                for contender in bench.contenders[shift:] + \
                        bench.contenders[:shift]:
                    r = bench.cost_run(contender, count)
                    cost.setdefault(contender.key, {}).setdefault(
                        count, []).append(r)
                    print("cost %d %-42s %3d popups: ready %6.0f ms  "
                          "PSS %6.1f MiB  distinct %6.1f MiB  %d windows  "
                          "close %5.0f ms  (%d processes)" % (
                              number + 1, contender.label, count,
                              r["ready_ms"], r["pss_mib"], r["distinct_mib"],
                              r["windows"], r["close_ms"], r["processes"]),
                          flush=True)
        if args.storm:
            for contender in bench.contenders:
                if contender.key not in args.storm_contenders.split(","):
                    continue
                r = bench.cost_run(contender, args.storm)
                r["count"] = args.storm
                storm[contender.key] = r
                print("storm %-42s %d popups: ready %6.0f ms  PSS %6.1f MiB  "
                      "distinct %6.1f MiB  close %5.0f ms" % (
                          contender.label, args.storm, r["ready_ms"],
                          r["pss_mib"], r["distinct_mib"], r["close_ms"]),
                      flush=True)
    finally:
        bench.close()

    meta = {"labels": {c.key: c.label for c in bench.contenders},
            "runs": args.runs, "cost_runs": args.cost_runs,
            "command": command,
            "started": started.isoformat(), "machine": platform.machine(),
            # The CPUs it may run on (taskset narrows them).
            "cpus": len(os.sched_getaffinity(0)),
            "cpu_list": ",".join(str(c) for c in
                                 sorted(os.sched_getaffinity(0))),
            "load_before": load_before,
            "load_after": os.getloadavg()[0], "versions": found_versions,
            "leftovers": bench.leftovers}
    if args.notes:
        with open(args.notes) as f:
            meta["notes"] = f.read().strip()
    write(args.output, args.json, meta, results, cost, storm)
    return 0


if __name__ == "__main__":
    sys.exit(main())
