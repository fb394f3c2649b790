#!/usr/bin/env python3
"""Runs the x86-64 build of the Windows image under wine on a virtual X
display and checks what a user would see, with no WebView2 runtime and
with the project's scripted test runtime (tests/image/test_runtime),
installed in the wine prefix where the registry names the installed
runtime:

  check_window.py BUILD_DIR [CASE ...]

BUILD_DIR holds varnholt.exe, window_probe.exe and test_runtime/ (preset
windows-x64). Without CASE every case runs. Prints one line per check and
"N passed, M failed"; exits 1 on a failure. Each case is bounded in time.

In every case the window is closed as a desktop closes it, and the process
must end with exit code 0. With the test runtime, every case also checks
that the program released every object of the runtime (its browser process
ends by itself), removed each event handler it added, and removed the
user data folder of the run.

The cases of an installed program (a folder the user cannot write to) need
root, which can give a folder to another user; without root they are
skipped.
"""

import getpass
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from e2e_support.harness import start_xvfb  # noqa: E402
from e2e_support.observe import (  # noqa: E402
    DATA_PREFIX, decode_data_page, error_page)
from e2e_support.x11_window import Display  # noqa: E402

WINE = os.environ.get("WINE", "/usr/lib/wine/wine64")
WINESERVER = os.path.join(os.path.dirname(WINE), "wineserver")
# The owner of an installed program's folder: a user other than the one
# who runs the checks (nobody).
OTHER_USER = 65534
WINDOW_CLASS = "VarnholtWindow"
NATIVE_STYLE = "0x16CF0000"
RUNTIME_REGISTRY_KEY = ("HKLM\\Software\\Microsoft\\EdgeUpdate\\ClientState\\"
                        "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}")
MISSING_RUNTIME_WORDS = [
    "Microsoft Edge WebView2 Runtime", "not installed",
    "https://developer.microsoft.com/microsoft-edge/webview2/"]


def decode_data_uri(uri):
    """The page a data: address of the shell's carries; None for another
    address."""
    return decode_data_page(uri) if uri.startswith(DATA_PREFIX) else None


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0
        self.skipped = 0

    def check(self, field, found, expected):
        if found == expected:
            self.passed += 1
            # One line per check, also for a text of several lines.
            print("ok    %s: %s" % (field, " ".join(str(found).split())))
        else:
            self.failed += 1
            print("FAIL  %s: found %r, expected %r" % (field, found, expected))

    def true(self, field, ok, found):
        self.check(field, found if ok else "not: %s" % found, found)

    def skip(self, field, reason):
        self.skipped += 1
        print("skip  %s: %s" % (field, reason))


# A loaded machine starts wine programs slowly: waits are generous, and
# bounded.
def wait_for(predicate, timeout=60.0, pause=0.1, stop=None):
    """The predicate's first true value, or its last one when |timeout|
    has passed or |stop| answers true."""
    deadline = time.monotonic() + timeout
    while True:
        stopped = stop is not None and stop()
        value = predicate()
        if value or stopped or time.monotonic() > deadline:
            return value
        time.sleep(pause)


class Wine:
    """A virtual display and a wine prefix of our own, shared by the cases."""

    # Where the test runtime is installed, as the real one names its
    # version folder.
    RUNTIME_FOLDER = "C:\\runtime\\120.0.2210.91"

    def __init__(self, work, build):
        self.work = work
        self.build = build
        self.runtime_installed = False
        self.env = dict(os.environ)
        home = os.path.join(work, "home")
        os.makedirs(home)
        self.env.update({
            # Wine links the Windows user's folders (Downloads among them)
            # into the home folder: a home of our own keeps what the tests
            # save out of the user's.
            "HOME": home,
            "WINEPREFIX": os.path.join(work, "prefix"),
            "WINEDEBUG": "-all",
            # No offer to download the browser and .NET add-ons, and no
            # Linux menu entries for Windows shortcuts.
            "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
        })
        self.display = None
        # The checks of the runs in it (run_in_wine), for their reports.
        self.checks = None
        self.xvfb, self.env["DISPLAY"] = start_xvfb()
        try:
            self.display = Display(self.env["DISPLAY"])
            # A task bar's share of the screen, as a desktop announces it:
            # Windows' work area is then smaller than the screen, as it is
            # on Windows, and what goes by one is told from what goes by
            # the other.
            subprocess.run(["xprop", "-root", "-f", "_NET_WORKAREA", "32c",
                            "-set", "_NET_WORKAREA", "0, 0, 1280, 984"],
                           env=self.env, check=True)
            self.run([WINE, "wineboot", "--init"], timeout=180)
        except BaseException:
            # No Wine to hand back, so nobody else would end what started.
            self.close()
            raise

    def close(self):
        try:
            subprocess.run([WINESERVER, "-k"], env=self.env,
                           stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        except OSError:
            pass  # No wine, so no server of it either.
        if self.display:
            self.display.close()
        self.xvfb.kill()
        self.xvfb.wait()

    def run(self, argv, timeout=60):
        """Runs |argv| in the prefix to its end (killed after |timeout|
        seconds, which raises); answers its exit code and output. The
        output goes to files, not pipes: a process that wine starts
        meanwhile may hold a pipe open long after the command has ended."""
        with tempfile.TemporaryFile("w+") as out, \
                tempfile.TemporaryFile("w+") as err:
            code = subprocess.run(argv, env=self.env, timeout=timeout,
                                  stdout=out, stderr=err).returncode
            out.seek(0)
            err.seek(0)
            return subprocess.CompletedProcess(argv, code, out.read(),
                                               err.read())

    def use_installed_runtime(self, wanted):
        """Installs the test runtime where the registry names the installed
        runtime, or takes the registry's value away."""
        if wanted == self.runtime_installed:
            return
        if wanted:
            dll_folder = self.unix_path(self.RUNTIME_FOLDER +
                                        "\\EBWebView\\x64")
            if not os.path.isdir(dll_folder):
                os.makedirs(dll_folder)
                shutil.copy(os.path.join(self.build, "test_runtime",
                                         "WebView2Loader.dll"),
                            os.path.join(dll_folder,
                                         "EmbeddedBrowserWebView.dll"))
                shutil.copy(os.path.join(self.build, "test_runtime",
                                         "test_runtime_browser.exe"),
                            dll_folder)
            result = self.run([WINE, "reg", "add", RUNTIME_REGISTRY_KEY, "/v",
                               "EBWebView", "/d", self.RUNTIME_FOLDER,
                               "/reg:32", "/f"])
        else:
            result = self.run([WINE, "reg", "delete", RUNTIME_REGISTRY_KEY,
                               "/reg:32", "/f"])
        if result.returncode != 0:
            raise RuntimeError("reg %s: %s" % ("add" if wanted else "delete",
                                               result.stderr.strip()))
        self.runtime_installed = wanted

    def set_dpi(self, dpi):
        """The display scale programs started from now on see (96 is
        100 %), as wine takes it from the registry."""
        result = self.run([WINE, "reg", "add",
                           "HKCU\\Control Panel\\Desktop", "/v", "LogPixels",
                           "/t", "REG_DWORD", "/d", str(dpi), "/f"])
        if result.returncode != 0:
            raise RuntimeError("reg add LogPixels: %s" % result.stderr.strip())

    def screenshot(self, name):
        """The whole screen into VARNHOLT_IMAGE_SHOTS/NAME.png, when that
        folder is given: for a person to look at."""
        folder = os.environ.get("VARNHOLT_IMAGE_SHOTS")
        if folder:
            os.makedirs(folder, exist_ok=True)
            subprocess.run(["import", "-window", "root",
                            os.path.join(folder, name + ".png")],
                           env=self.env, check=False, timeout=60)

    def unix_path(self, path):
        """The file behind a Windows path of the prefix (C: only)."""
        drive, _, rest = path.partition(":")
        if drive.upper() != "C":
            return None
        return os.path.join(self.env["WINEPREFIX"], "drive_c",
                            *[p for p in rest.split("\\") if p])

    def windows(self):
        # Wine's own helper windows are 1 by 1.
        return [w for w in self.display.top_level_windows()
                if w["width"] > 1 and w["height"] > 1]


class Run:
    """One start of varnholt.exe from a folder of its own.

    |runtime|: the test runtime is installed (else no runtime is).
    |beside|: files of test_runtime/ put beside the program.
    |installed|: the program's folder belongs to another user and only they
    may write to it, as an installed program's; |user_may_write| names
    files of it that the user may write all the same. Needs root.
    |cwd|, |env|: the current folder and more environment variables.
    |exe|: a varnholt.exe put in place by others (an installer), started
    where it is.
    """

    def __init__(self, wine, build, name, args, script=None, runtime=True,
                 beside=(), installed=False, user_may_write=(), cwd=None,
                 env=None, exe=None):
        self.wine = wine
        self.build = build
        self.folder = os.path.join(wine.work, name)
        os.makedirs(self.folder)
        wine.use_installed_runtime(runtime)
        self.program = (os.path.dirname(exe) if exe else
                        os.path.join(self.folder, "Program Files", "varnholt")
                        if installed else self.folder)
        os.makedirs(self.program, exist_ok=True)
        if not exe:
            shutil.copy(os.path.join(build, "varnholt.exe"), self.program)
        for item in beside:
            shutil.copy(os.path.join(build, "test_runtime", item),
                        self.program)
        if installed:
            for path in [self.program] + [os.path.join(self.program, item)
                                          for item in os.listdir(self.program)]:
                os.chown(path, OTHER_USER, OTHER_USER)
                os.chmod(path, 0o755)
            for item in user_may_write:
                os.chown(os.path.join(self.program, item), os.getuid(),
                         os.getgid())
        self.log_path = os.path.join(self.folder, "runtime.log")
        env = dict(wine.env, **(env or {}))
        env["VARNHOLT_TEST_RUNTIME_LOG"] = windows_path(self.log_path)
        if script is not None:
            script_path = os.path.join(self.folder, "script.txt")
            with open(script_path, "w") as file:
                file.write(script)
            env["VARNHOLT_TEST_RUNTIME_SCRIPT"] = windows_path(script_path)
        self.output = open(os.path.join(self.folder, "output.txt"), "w")
        self.failed_before = wine.checks.failed if wine.checks else 0
        self.process = subprocess.Popen(
            [WINE, os.path.join(self.program, "varnholt.exe")] + args,
            cwd=cwd or self.folder, env=env, stdout=self.output,
            stderr=subprocess.STDOUT)

    def probe(self, *args):
        """What window_probe.exe answers, or None when it fails."""
        try:
            probe = self.wine.run(
                [WINE, os.path.join(self.build, "window_probe.exe")] +
                list(args), timeout=150)
        except subprocess.TimeoutExpired:
            self.note("window_probe %s: timed out" % " ".join(args))
            return None
        if probe.returncode != 0:
            self.note("window_probe %s: %s" % (" ".join(args),
                                              probe.stderr.strip()))
            return None
        return probe.stdout.replace("\r", "").strip()

    def note(self, text):
        """Kept beside the program's own output, for a failure's reader."""
        self.output.write("check_window: %s\n" % text)
        self.output.flush()

    def describe(self):
        """caption, style, client, content of the first shell window."""
        line = self.probe(WINDOW_CLASS)
        match = line and re.match(
            r"caption=(.*) style=(\S+) client=(\S+) content=(\S+)$", line)
        return match.groups() if match else ("no window",) * 4

    def log(self):
        try:
            with open(self.log_path, encoding="utf-8") as file:
                return file.read().splitlines()
        except OSError:
            return []

    def ended(self):
        return self.process.poll() is not None

    def wait_log(self, pattern, timeout=60.0, after_exit=False):
        """The first line of the runtime's log that matches; once the
        program has ended only what it left (unless |after_exit|: the
        runtime's browser process writes its last line after the program
        has ended)."""
        regex = re.compile(pattern)
        return wait_for(lambda: next(
            (line for line in self.log() if regex.search(line)), None),
            timeout, stop=None if after_exit else self.ended)

    def window_named(self, caption, timeout=60.0):
        return wait_for(lambda: next(
            (w for w in self.wine.windows() if w["name"] == caption), None),
            timeout, stop=self.ended)

    def close(self, window):
        self.wine.display.request_close(window["id"])

    def exit_code(self, timeout=60.0):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return "still running"

    def __enter__(self):
        return self

    def __exit__(self, *unused):
        self.finish()

    def finish(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.output.close()
        if self.wine.checks and self.wine.checks.failed > self.failed_before:
            # For whoever reads a failed run's log: what the program and
            # the test runtime said, at their ends.
            for title, path in [("output", self.output.name),
                                ("runtime log", self.log_path)]:
                try:
                    with open(path, encoding="utf-8", errors="replace") as f:
                        lines = f.read().splitlines()[-40:]
                except OSError:
                    lines = ["(none)"]
                print("----- %s of %s, its end:" % (title, self.folder))
                for line in lines:
                    print("      " + line)


# ------------------------------------------------------------- The cases

def close_and_exit(checks, run, name):
    """Closes every window of the run as a desktop would; it must exit 0."""
    for window in run.wine.windows():
        run.close(window)
    checks.check(name + ": exit code after closing the window",
                 run.exit_code(), 0)


def check_runtime_released(checks, run, name, data_folder=None):
    """What every run on the test runtime leaves behind: nothing (but the
    user data folder |data_folder| that the user named, if any)."""
    checks.check(name + ": the runtime's browser process ended by itself",
                 run.wait_log("^browser process: ends", 15, after_exit=True),
                 "browser process: ends, the program released everything")
    log = run.log()
    added, removed = set(), set()
    for line in log:
        match = re.match(r"(.*) (add|remove)_(\w+) token=(\d+)$", line)
        if match:
            (added if match.group(2) == "add" else removed).add(
                (match.group(1), match.group(3), match.group(4)))
    checks.check(name + ": event handlers added and not removed",
                 sorted(added - removed), [])
    faults = [line for line in log if re.search(
        r"not implemented|released without Close|handlers registered|"
        r"released once too often|completed twice|no such token|"
        r"not allowed|single-threaded apartment", line)]
    checks.check(name + ": calls the runtime did not expect", faults, [])
    folders = [re.match(r"runtime: user data folder (.*) \(", line).group(1)
               for line in log if line.startswith("runtime: user data folder")]
    if data_folder:
        checks.check(name + ": the user data folder named, kept",
                     [(folder, os.path.isdir(run.wine.unix_path(folder)))
                      for folder in folders], [(data_folder, True)])
        return
    checks.true(name + ": a user data folder of its own, removed at exit",
                len(folders) == 1 and "varnholt-" in folders[0] and
                not os.path.exists(run.wine.unix_path(folders[0]) or "/"),
                folders)
    # The manifest that asks for the visual styles goes as soon as read.
    temp = folders and os.path.dirname(run.wine.unix_path(folders[0]) or "")
    checks.check(name + ": no manifest file left in the temporary folder",
                 sorted(item for item in os.listdir(temp)
                        if item.startswith("varnholt-styles-"))
                 if temp and os.path.isdir(temp) else [], [])


def close_and_check(checks, run, name):
    close_and_exit(checks, run, name)
    check_runtime_released(checks, run, name)


def case_no_runtime(checks, wine, build):
    for kind, args, caption, client in [
            ("native", [], "varnholt", None),
            ("views", ["--use-views"], "", "800x600"),
            # WebView2 starts its own helpers: a process type changes
            # nothing here.
            ("a helper's switch", ["--type=renderer"], "varnholt", None)]:
        name = "no runtime, " + kind
        with Run(wine, build, "no-runtime-" + kind.replace(" ", "-"),
                 args + ["--url=http://127.0.0.1:9/"], runtime=False) as run:
            found_caption, style, found_client, _ = run.describe()
            checks.check(name + ": window caption", found_caption, caption)
            checks.check(name + ": window style", style, NATIVE_STYLE)
            if client:
                checks.check(name + ": client area", found_client, client)
            message = run.probe("--message", WINDOW_CLASS) or ""
            checks.check(name + ": the window says what is missing and where "
                         "to get it",
                         [w for w in MISSING_RUNTIME_WORDS if w in message],
                         MISSING_RUNTIME_WORDS)
            close_and_exit(checks, run, name)


def case_title(checks, wine, build):
    url = "http://app.test/"
    script = "%s title First title\n%s retitle Second title\n" % (url, url)
    # Under the Chrome runtime the shell leaves native captions alone and
    # the framework captions the window with its page's title.
    for kind, args in [("native", []), ("views", ["--use-views"]),
                       ("native, Chrome runtime", ["--enable-chrome-runtime"])]:
        name = "caption follows title, " + kind
        with Run(wine, build, "title-" + kind.replace(", ", "-").replace(" ", "-"),
                 args + ["--url=" + url],
                 script) as run:
            window = run.window_named("Second title")
            checks.check(name + ": caption", window and window["name"],
                         "Second title")
            caption, style, client, content = run.describe()
            checks.check(name + ": window style", style, NATIVE_STYLE)
            if kind == "views":
                checks.check(name + ": client area", client, "800x600")
            checks.check(name + ": the page fills the content area", content,
                         client)
            if window:
                # Resized as a user would: the page follows.
                subprocess.run(["xdotool", "windowsize", str(window["id"]),
                                "640", "480"], env=wine.env, check=False)
                checks.true(name + ": the page follows the window's size",
                            run.wait_log(r"put_Bounds 0,0,640,480$", 15),
                            "put_Bounds 0,0,640,480")
            # The page's dialogs are the program's; everything else stays
            # the runtime's own: its print preview (window.print(),
            # Ctrl+P), its keys, its context menu, its permission prompt
            # and its sign-in dialog (a handler of PermissionRequested
            # would be a call the runtime does not expect). No later
            # settings interface is asked for (the one that turns the
            # browser's keys off, for one).
            checks.check(name + ": settings changed (only the script "
                         "dialogs: printing, keys, permission prompts and "
                         "sign-in stay the runtime's)",
                         [line for line in run.log()
                          if line.startswith("Settings ")],
                         ["Settings put_AreDefaultScriptDialogsEnabled 0"])
            close_and_check(checks, run, name)


def case_failed_load(checks, wine, build):
    for kind, args, url, status, error, code in [
            ("native", [], "http://unreachable.test/?a=1&b=<2>", 12,
             "ERR_CONNECTION_REFUSED", -102),
            ("views", ["--use-views"], "http://nowhere.test/", 13,
             "ERR_NAME_NOT_RESOLVED", -105)]:
        name = "failed load, " + kind
        with Run(wine, build, "failed-" + kind, args + ["--url=" + url],
                 "%s fail %d\n" % (url, status)) as run:
            line = run.wait_log("Navigate data:")
            uri = line.split("Navigate ", 1)[1] if line else ""
            checks.check(name + ": the error page loaded (decoded)",
                         decode_data_uri(uri), error_page(url, error, code))
            checks.true(name + ": and shown",
                        run.wait_log("raises NavigationCompleted id=2 "
                                     "success=1"), "completed")
            close_and_check(checks, run, name)


def case_cancelled_load(checks, wine, build):
    url = "http://stopped.test/"
    name = "cancelled load"
    with Run(wine, build, "cancelled", ["--url=" + url],
             "%s fail 14\n" % url) as run:
        run.wait_log("raises NavigationCompleted id=1")
        time.sleep(1)
        checks.check(name + ": no error page", [
            line for line in run.log() if "Navigate data:" in line], [])
        close_and_check(checks, run, name)


def case_bad_address(checks, wine, build):
    name = "an address the runtime refuses"
    with Run(wine, build, "bad-address", ["--url=not an address"], "") as run:
        line = run.wait_log("Navigate data:")
        uri = line.split("Navigate ", 1)[1] if line else ""
        checks.check(name + ": the error page",
                     decode_data_uri(uri),
                     error_page("not an address", "ERR_INVALID_URL", -300))
        close_and_check(checks, run, name)


def case_frame(checks, wine, build):
    url, frame = "http://app.test/", "http://frame.test/inner"
    name = "failed sub-frame"
    with Run(wine, build, "frame", ["--url=" + url],
             "%s frame-fail 13 %s\n" % (url, frame)) as run:
        line = run.wait_log("ExecuteScript ") or ""
        match = re.search(r'\("([^"]*)", "(data:[^"]*)"\)', line)
        checks.check(name + ": the frame gets the error page",
                     match and (match.group(1),
                                decode_data_uri(match.group(2))),
                     (frame, error_page(frame, "ERR_NAME_NOT_RESOLVED", -105)))
        checks.check(name + ": the main frame stays", [
            line for line in run.log() if "Navigate data:" in line], [])
        close_and_check(checks, run, name)


def case_popup(checks, wine, build):
    url, popup = "http://app.test/", "http://app.test/popup"
    script = ("%s title Opener\n%s popup %s\n%s title The popup\n"
              % (url, url, popup, popup))
    for kind, args in [("native", []), ("views", ["--use-views"])]:
        name = "popup, " + kind
        with Run(wine, build, "popup-" + kind, args + ["--url=" + url],
                 script) as run:
            opener = run.window_named("Opener")
            window = run.window_named("The popup")
            checks.true(name + ": a window of its own", opener and window and
                        opener["id"] != window["id"],
                        "two windows")
            checks.true(name + ": its web view is the new window",
                        run.wait_log("popup %s opens in WebView #2, opener "
                                     "WebView #1" % re.escape(popup)),
                        "window.opener kept")
            if kind == "views" and window:
                checks.check(name + ": a Views window's size",
                             (window["width"], window["height"]), (800, 600))
            if window:
                run.close(window)
                gone = wait_for(lambda: not run.window_named("The popup", 0))
                checks.true(name + ": closing the popup leaves the opener",
                            gone and not run.ended() and
                            run.window_named("Opener", 1), "opener open")
            close_and_check(checks, run, name)


def placement(run, caption):
    """(window, client, work area) of the shell's window |caption|, as
    Windows has them: (left, top, right, bottom), (width, height) and the
    work area of its screen; None when there is no such window."""
    line = run.probe("--place", WINDOW_CLASS, caption)
    match = line and re.match(r"window=(\S+) client=(\d+)x(\d+) work=(\S+) ",
                              line)
    if not match:
        return None
    window = tuple(int(v) for v in match.group(1).split(","))
    work = tuple(int(v) for v in match.group(4).split(","))
    return window, (int(match.group(2)), int(match.group(3))), work


def case_popup_features(checks, wine, build):
    url, popup = "http://app.test/", "http://app.test/sized"
    for kind, args, features in [
            ("native", [], "left=200,top=150,width=500,height=600"),
            ("native", [], "left=-300,top=-200,width=5000,height=5000"),
            ("views", ["--use-views"], "left=200,top=150,width=500,height=600"),
    ]:
        name = "popup features %s, %s" % (features, kind)
        script = ("%s title Opener\n%s popup %s %s\n%s title Sized\n"
                  % (url, url, popup, features, popup))
        with Run(wine, build, "features-%s-%d" % (kind, len(features)),
                 args + ["--url=" + url], script) as run:
            placed = placement(run, "Sized")
            if not placed:
                checks.true(name + ": the popup's window", False, "Sized")
                close_and_check(checks, run, name)
                continue
            (left, top, right, bottom), client, work = placed
            checks.true(name + ": whole on the work area",
                        left >= work[0] and top >= work[1] and
                        right <= work[2] and bottom <= work[3],
                        "window %s in %s" % (placed[0], work))
            if kind == "views":
                # The delegate's size, whatever the page asked, centred.
                checks.check(name + ": its content", client, (800, 600))
                checks.true(name + ": centred",
                            abs(left + right - work[0] - work[2]) <= 1 and
                            abs(top + bottom - work[1] - work[3]) <= 1,
                            "window %s in %s" % (placed[0], work))
            elif "5000" in features:
                checks.check(name + ": as large as the work area",
                             placed[0], work)
            else:
                checks.check(name + ": its top-left where asked", (left, top),
                             (200, 150))
                checks.check(name + ": its content as large as asked",
                             client, (500, 600))
            close_and_check(checks, run, name)


def rect(text):
    return tuple(int(v) for v in text.split(","))


def window_state(run, caption):
    """What --place tells of the shell's window |caption|: a dict of its
    window rect, client size, monitor and work area, style, maximized, and
    the notice it shows (None, or (text, rect)); None without that
    window."""
    line = run.probe("--place", WINDOW_CLASS, caption)
    match = line and re.match(
        r"window=(\S+) client=(\d+)x(\d+) work=(\S+) monitor=(\S+) "
        r"style=0x(\w+) zoomed=(\d) (notice=.*)$", line)
    if not match:
        return None
    return {"window": rect(match.group(1)),
            "client": (int(match.group(2)), int(match.group(3))),
            "work": rect(match.group(4)), "monitor": rect(match.group(5)),
            "style": int(match.group(6), 16),
            "maximized": match.group(7) == "1",
            "notice": notice_of(match.group(8))}


def notice_of(text):
    """(text, rect) of the probe's "notice=TEXT@RECT", None for none."""
    match = re.match(r"notice=(.*)@(\S+)$", text or "")
    return (match.group(1), rect(match.group(2))) if match else None


WS_CAPTION = 0x00C00000
WS_THICKFRAME = 0x00040000
FULL_SCREEN_NOTICE = "Press Esc to exit full screen"
STOPPED_CAPTION = "Player (the page stopped unexpectedly)"
# How a page's element full screen ends: a key pressed in the page, and
# what the runtime then says ended it (Esc is the runtime's own; Q makes
# the page call exitFullscreen(), N load a new page; K ends its renderer,
# and the runtime says nothing of full screen), or closing the window.
FULL_SCREEN_CASES = [
    # window kind, its arguments, maximized first, key, the runtime's word
    ("native", [], False, "Esc", "Esc"),
    ("views", ["--use-views"], True, "Q", "exitFullscreen()"),
    ("native", [], True, "N", "a new document"),
    ("views", ["--use-views"], False, "K", None),
    ("native", [], False, "close", None),
]


def case_full_screen(checks, wine, build):
    url, next_page = "http://app.test/player", "http://app.test/next"
    script = ("%s title Player\n%s key F fullscreen on\n"
              "%s key Q fullscreen off\n%s key N navigate %s\n"
              "%s key K crash\n%s title Player\n"
              % (url, url, url, url, next_page, url, next_page))
    for kind, args, maximized, key, ended_by in FULL_SCREEN_CASES:
        name = "full screen, %s%s, left by %s" % (
            kind, ", maximized" if maximized else "", key)
        with Run(wine, build, "full-screen-%s-%s" % (kind, key),
                 args + ["--url=" + url], script) as run:
            window = run.window_named("Player")
            normal = window_state(run, "Player")
            if maximized:
                checks.true(name + ": maximized first",
                            run.probe("--show", WINDOW_CLASS, "Player", "max")
                            is not None, "maximized")
            before = window_state(run, "Player")
            # The notice is looked for by the probe that presses the key:
            # it is there for a few seconds only.
            notice = notice_of(run.probe("--key", WINDOW_CLASS, "Player", "F",
                                         "--notice"))
            run.wait_log(r"full screen on \(requestFullscreen\(\)\)$")
            during = window_state(run, "Player")
            if not (window and before and during):
                checks.true(name + ": the window", False, "no window")
                close_and_check(checks, run, name)
                continue
            monitor = during["monitor"]
            checks.check(name + ": the window covers its monitor, not only "
                         "the work area %s" % (during["work"],),
                         (during["window"], during["client"]),
                         (monitor, (monitor[2] - monitor[0],
                                    monitor[3] - monitor[1])))
            checks.check(name + ": without caption and frame",
                         during["style"] & (WS_CAPTION | WS_THICKFRAME), 0)
            text, (left, top, right, bottom) = notice or (None, (0, 0, 0, 0))
            checks.check(name + ": the notice", text, FULL_SCREEN_NOTICE)
            checks.true(name + ": across the top, centred",
                        monitor[1] <= top and bottom <= monitor[1] + 100 and
                        abs(left + right - monitor[0] - monitor[2]) <= 1,
                        "notice at %s on %s" % ((left, top, right, bottom),
                                                monitor))
            if key == "Esc":
                checks.true(name + ": the notice goes by itself",
                            wait_for(lambda: (window_state(run, "Player") or
                                              {}).get("notice") is None,
                                     pause=0.5), "gone")
            if key == "close":
                # As a desktop closes a window without a caption (Alt+F4).
                run.close(window)
                checks.check(name + ": the program exits with 0",
                             run.exit_code(), 0)
                check_runtime_released(checks, run, name)
                continue
            run.probe("--key", WINDOW_CLASS, "Player", key)
            if ended_by:
                run.wait_log(r"full screen off \(%s\)$" % re.escape(ended_by))
            caption = "Player" if ended_by else STOPPED_CAPTION
            run.window_named(caption)
            after = window_state(run, caption)
            checks.check(name + ": the window comes back as it was",
                         after and (after["window"], after["style"],
                                    after["maximized"], after["notice"]),
                         (before["window"], before["style"], maximized, None))
            if maximized and normal:
                run.probe("--show", WINDOW_CLASS, caption, "restore")
                checks.check(name + ": restored, the size it had before",
                             (window_state(run, caption) or {}).get("window"),
                             normal["window"])
            close_and_check(checks, run, name)


def controls(run, caption):
    """{(class, text): (left, top, right, bottom)} of the visible controls
    in the shell's window |caption|."""
    found = {}
    for line in (run.probe("--controls", WINDOW_CLASS, caption) or
                 "").splitlines():
        match = re.match(r"control=([^|]*)\|(.*)@(\S+)$", line)
        if match:
            found[(match.group(1), match.group(2))] = rect(match.group(3))
    return found


def size_of(box):
    return (box[2] - box[0], box[3] - box[1]) if box else None


# The display scales the cases run at: 100 %, 150 % and 200 %.
DISPLAY_DPIS = [96, 144, 192]
RELOAD_BUTTON = ("Button", "&Reload")


def case_display_scale(checks, wine, build):
    url, popup = "http://app.test/", "http://app.test/sized"
    for dpi in DISPLAY_DPIS:
        wine.set_dpi(dpi)
        try:
            display_scale_at(checks, wine, build, url, popup, dpi)
        finally:
            wine.set_dpi(96)


def display_scale_at(checks, wine, build, url, popup, dpi):
    def scaled(value):
        return value * dpi // 96

    # A Views window: 800x600 device-independent pixels, as many of the
    # screen's own as the scale makes them, or the whole work area when
    # they do not fit.
    name = "display at %d DPI, views window" % dpi
    with Run(wine, build, "dpi-%d-views" % dpi, ["--use-views",
                                                 "--url=" + url],
             "%s title Scaled\n" % url) as run:
        state = window_state(run, "Scaled")
        if not state:
            checks.true(name + ": the window", False, "no window")
        else:
            work = state["work"]
            frame_x = (state["window"][2] - state["window"][0] -
                       state["client"][0])
            frame_y = (state["window"][3] - state["window"][1] -
                       state["client"][1])
            fits = (scaled(800) + frame_x <= work[2] - work[0] and
                    scaled(600) + frame_y <= work[3] - work[1])
            if fits:
                checks.check(name + ": its content", state["client"],
                             (scaled(800), scaled(600)))
            else:
                checks.check(name + ": too large for the screen, it takes "
                             "the work area", state["window"], work)
            width, height = state["client"]
            checks.check(name + ": the page fills it", run.describe()[3],
                         "%dx%d" % (width, height))
            checks.true(name + ": the web view's bounds, in the screen's "
                        "pixels", run.wait_log(r"put_Bounds 0,0,%d,%d$" %
                                               (width, height), 15),
                        "put_Bounds 0,0,%d,%d" % (width, height))
            if dpi == 144:
                wine.screenshot("display-144-views")
        close_and_check(checks, run, name)

    # A native popup where and as large as its page asked, in
    # device-independent pixels; its page then stops, and the window's
    # message and Reload button are laid out at the scale.
    name = "display at %d DPI, native popup" % dpi
    stopped = "Sized (the page stopped unexpectedly)"
    script = ("%s title Opener\n%s popup %s left=100,top=80,width=400,"
              "height=300\n%s title Sized\n%s pause 500\n%s crash\n"
              % (url, url, popup, popup, popup, popup))
    with Run(wine, build, "dpi-%d-popup" % dpi, ["--url=" + url],
             script) as run:
        state = window_state(run, stopped)
        if not state:
            checks.true(name + ": the popup's window", False, "no window")
            close_and_check(checks, run, name)
            return
        checks.check(name + ": its top-left and content where asked",
                     (state["window"][:2], state["client"]),
                     ((scaled(100), scaled(80)), (scaled(400), scaled(300))))
        found = wait_for(lambda: RELOAD_BUTTON in controls(run, stopped) and
                         controls(run, stopped), 30)
        checks.check(name + ": the Reload button's size",
                     size_of(found and found.get(RELOAD_BUTTON)),
                     (scaled(96), scaled(28)))
        message = next((box for (kind, _), box in (found or {}).items()
                        if kind == "Edit"), None)
        checks.check(name + ": the message's margins",
                     message and (message[0], state["client"][0] - message[2]),
                     (scaled(24), scaled(24)))
        if dpi == 144:
            wine.screenshot("display-144-stopped-popup")
        if dpi == 96:
            # Moved to a monitor at 150 %: the window takes the rectangle
            # Windows suggests, and what is in it follows.
            left, top, right, bottom = state["window"]
            suggested = (left, top, left + (right - left) * 3 // 2,
                         top + (bottom - top) * 3 // 2)
            told = run.probe("--dpi", WINDOW_CLASS, stopped, "144",
                             ",".join(str(v) for v in suggested))
            after = window_state(run, stopped)
            checks.check(name + ", moved to 144 DPI: the suggested "
                         "rectangle", after and after["window"],
                         suggested if told is not None else "told")
            found = controls(run, stopped)
            checks.check(name + ", moved to 144 DPI: the Reload button's "
                         "size", size_of(found.get(RELOAD_BUTTON)), (144, 42))
            if after:
                width, height = after["client"]
                checks.true(name + ", moved to 144 DPI: the web view's "
                            "bounds follow",
                            run.wait_log(r"put_Bounds 0,0,%d,%d$" %
                                         (width, height), 15),
                            "put_Bounds 0,0,%d,%d" % (width, height))
        close_and_check(checks, run, name)


def case_download(checks, wine, build):
    url = "http://app.test/"
    for kind, args, answer in [("native", [], "save"),
                               ("views", ["--use-views"], "cancel")]:
        name = "download, %s, %s" % (kind, answer)
        target = "C:\\users\\%s\\Downloads\\saved-%s.txt" % (
            getpass.getuser(), kind)
        with Run(wine, build, "download-" + kind, args + ["--url=" + url],
                 "%s download report.txt Saved by varnholt\n" % url) as run:
            unix_target = wine.unix_path(target)
            if answer == "save":
                checks.true(name + ": the save dialog opens on the suggested "
                            "name, and the file is chosen",
                            run.probe("--dialog", "Save As", "--file", target,
                                      "--ok") is not None, "Save As")
                checks.true(name + ": saved at the chosen path",
                            run.wait_log("download report.txt: saved to %s$"
                                         % re.escape(target)), target)
                content = None
                if unix_target and os.path.exists(unix_target):
                    with open(unix_target) as file:
                        content = file.read()
                checks.check(name + ": its content", content,
                             "Saved by varnholt")
            else:
                checks.true(name + ": the save dialog opens and is dismissed",
                            run.probe("--dialog", "Save As", "--cancel")
                            is not None, "Save As")
                checks.true(name + ": the download is cancelled",
                            run.wait_log("download report.txt: cancelled"),
                            "cancelled")
            close_and_check(checks, run, name)


REPLACE_QUESTION_TITLE = "Save File"


def case_download_replace(checks, wine, build):
    url = "http://app.test/"
    name = "download over an existing file"
    target = "C:\\users\\%s\\Downloads\\existing.txt" % getpass.getuser()
    with Run(wine, build, "download-replace", ["--url=" + url],
             "%s download report.txt Saved by varnholt\n" % url) as run:
        unix_target = wine.unix_path(target)
        if unix_target:
            os.makedirs(os.path.dirname(unix_target), exist_ok=True)
            with open(unix_target, "w") as file:
                file.write("the user's own")

        def content():
            if not unix_target or not os.path.exists(unix_target):
                return None
            with open(unix_target) as file:
                return file.read()

        chosen = run.probe("--dialog", "Save As", "--file", target, "--ok")
        # The text has two lines: the raw answer, not read_dialog's.
        read = chosen is not None and run.probe(
            "--dialog", REPLACE_QUESTION_TITLE, "--read", "--cancel")
        checks.true(name + ": the question names the file",
                    read and "text=\u201cexisting.txt\u201d already exists."
                    "\nDo you want to replace it?\n" in read, read)
        checks.true(name + ": Yes and No, No the default",
                    read and "\nbuttons=&Yes|*&No" in read, read)
        checks.check(name + ": No keeps the file", content(),
                     "the user's own")
        checks.true(name + ": No goes back to the save dialog; Yes replaces",
                    run.probe("--dialog", "Save As", "--file", target,
                              "--ok") is not None and
                    run.probe("--dialog", REPLACE_QUESTION_TITLE, "--ok")
                    is not None and
                    run.wait_log("download report.txt: saved to %s$"
                                 % re.escape(target)), target)
        checks.check(name + ": its content", content(), "Saved by varnholt")
        close_and_check(checks, run, name)


def read_dialog(run, title, *answer):
    """What the probe's --read tells of the dialog |title| (a dict of
    "over", "text" and "buttons", each as printed), answered with
    |answer|; None when there is no such dialog."""
    out = run.probe("--dialog", title, "--read", *answer)
    if out is None:
        return None
    read = {}
    for line in out.splitlines():
        key, _, value = line.partition("=")
        read.setdefault(key, value)
    return read


DOWNLOADS_AT_CLOSE_TITLE = "Download in progress"
# Closing the last window while a download the user placed is still
# arriving: its last bytes come once the check makes a file (the
# network's pace, in the check's hand), before the close, after Keep, or
# never.
DOWNLOAD_AT_CLOSE_CASES = [
    # name, when the rest arrives, how the question is answered (None: it
    # must not come), what is at the target in the end
    ("nothing arriving", "before", None, True),
    ("Keep downloading", "after keep", "--cancel", True),
    ("Close anyway", None, "--ok", False),
    ("the close button once more", None, "close", False),
    # The window goes unasked, and its download goes on in the other's
    # time.
    ("another window stays", "after the close", None, True),
]


def case_download_at_close(checks, wine, build):
    url = "http://app.test/"
    text = "Saved by varnholt at last"
    for number, (kind, arrives, answer, saved) in enumerate(
            DOWNLOAD_AT_CLOSE_CASES):
        name = "closing with a download on its way, " + kind
        gate = os.path.join(wine.work, "arrive-%d" % number)
        target = "C:\\users\\%s\\Downloads\\on-its-way-%d.pdf" % (
            getpass.getuser(), number)
        unix_target = wine.unix_path(target)
        script = ("* downloads-arrive-when %s\n%s title Fetching\n"
                  "%s download report.pdf %s\n" % (windows_path(gate), url,
                                                   url, text))
        if arrives == "after the close":
            script += "%s popup %sother\n%sother title Other\n" % (
                url, url, url)
        with Run(wine, build, "at-close-%d" % number, ["--url=" + url],
                 script) as run:
            window = run.window_named("Fetching")
            checks.true(name + ": placed, and arriving",
                        run.probe("--dialog", "Save As", "--file", target,
                                  "--ok") is not None and
                        run.wait_log("download report.pdf: arriving at %s$"
                                     % re.escape(target)), target)
            if arrives == "before":
                open(gate, "w").close()
                run.wait_log("download report.pdf: saved to")
            if window:
                run.close(window)
            if arrives == "after the close":
                checks.true(name + ": the close asks nothing, the window "
                            "goes", wait_for(lambda: not run.window_named(
                                "Fetching", 0)) and not run.ended(),
                            "closed")
                open(gate, "w").close()
                checks.true(name + ": the download goes on to its place",
                            run.wait_log("download report.pdf: saved to %s$"
                                         % re.escape(target)), target)
                other = run.window_named("Other")
                if other:
                    run.close(other)
                checks.check(name + ": exit code", run.exit_code(), 0)
            elif answer is None:
                checks.check(name + ": the close asks nothing; exit code",
                             run.exit_code(), 0)
            elif answer == "close":
                checks.true(name + ": the question comes",
                            run.window_named(DOWNLOADS_AT_CLOSE_TITLE),
                            DOWNLOADS_AT_CLOSE_TITLE)
                if window:
                    run.close(window)
                checks.check(name + ": the second close ends the program "
                             "with exit code 0", run.exit_code(), 0)
            else:
                read = read_dialog(run, DOWNLOADS_AT_CLOSE_TITLE, answer)
                checks.check(name + ": the question over the window, "
                             "Keep the default",
                             read and (read.get("over"), read.get("text"),
                                       read.get("buttons")),
                             # The file named as the user placed it.
                             ("Fetching", "\u201con-its-way-%d.pdf\u201d is "
                              "still downloading. If you close varnholt now, "
                              "the download is cancelled." % number,
                              "&Close anyway|*&Keep downloading"))
                if answer == "--ok":
                    checks.check(name + ": the program ends with exit code 0",
                                 run.exit_code(), 0)
                else:
                    time.sleep(1)
                    checks.true(name + ": the window stays",
                                not run.ended() and
                                run.window_named("Fetching", 1), "open")
                    open(gate, "w").close()
                    checks.true(name + ": the download goes on to its place",
                                run.wait_log("download report.pdf: saved to "
                                             "%s$" % re.escape(target)),
                                target)
                    if window:
                        run.close(window)
                    checks.check(name + ": then the close asks nothing; "
                                 "exit code", run.exit_code(), 0)
            content = None
            if unix_target and os.path.exists(unix_target):
                with open(unix_target) as file:
                    content = file.read()
            checks.check(name + ": at the target",
                         content, text if saved else None)
            if not saved:
                checks.true(name + ": and nothing half there",
                            not os.path.exists(unix_target + ".crdownload"),
                            "no .crdownload")
            check_runtime_released(checks, run, name)


def case_download_broken_off(checks, wine, build):
    """A download the network breaks off is not over: the runtime resumes
    it, and the close still asks. One whose state the runtime cannot tell
    is over: it is cancelled, and the close asks nothing."""
    url = "http://app.test/"
    text = "Saved after a break"
    for kind, rule in [("broken off and resumed by the runtime",
                        "downloads-break-off"),
                       ("whose state cannot be read", "download-state-fails")]:
        name = "a download " + kind
        gate = os.path.join(wine.work, "gate-" + rule)
        target = "C:\\users\\%s\\Downloads\\%s.txt" % (
            getpass.getuser(), rule)
        script = ("* %s\n* downloads-arrive-when %s\n%s title Fetching\n"
                  "%s download report.txt %s\n" % (
                      rule, windows_path(gate), url, url, text))
        with Run(wine, build, rule, ["--url=" + url], script) as run:
            window = run.window_named("Fetching")
            checks.true(name + ": placed",
                        run.probe("--dialog", "Save As", "--file", target,
                                  "--ok") is not None, target)
            if rule == "downloads-break-off":
                checks.true(name + ": resumed",
                            run.wait_log("download report.txt: resumed by "
                                         "the runtime"), "resumed")
                if window:
                    run.close(window)
                checks.true(name + ": the close asks, Keep keeps it",
                            run.probe("--dialog", DOWNLOADS_AT_CLOSE_TITLE,
                                      "--cancel") is not None,
                            DOWNLOADS_AT_CLOSE_TITLE)
                open(gate, "w").close()
                checks.true(name + ": it arrives at its place",
                            run.wait_log("download report.txt: saved to %s$"
                                         % re.escape(target)), target)
            else:
                open(gate, "w").close()
                checks.true(name + ": it is cancelled",
                            run.wait_log("get_State fails") and
                            run.wait_log("^DownloadOperation Cancel$"),
                            "cancelled")
            if window:
                run.close(window)
            checks.check(name + ": the close asks nothing (more); exit code",
                         run.exit_code(), 0)
            check_runtime_released(checks, run, name)


# A download that a popup's page starts: a popup that has shown nothing
# (a link with target=_blank whose address is a file) goes, and the
# download is its opener's; a popup with a page of its own keeps it.
NEW_WINDOW_DOWNLOAD_CASES = [
    # name, the popup's rule, the window the save dialog stands over, the
    # windows left
    ("a link's download in a new window", "is-download export.csv a;b",
     "Opener", ["Opener"]),
    ("a download from a popup's page", "download export.csv a;b", "Report",
     ["Opener", "Report"]),
]


def case_download_in_new_window(checks, wine, build):
    url, popup = "http://app.test/", "http://app.test/export"
    for number, (kind, rule, over, left) in enumerate(
            NEW_WINDOW_DOWNLOAD_CASES):
        name = kind
        target = "C:\\users\\%s\\Downloads\\exported-%d.csv" % (
            getpass.getuser(), number)
        script = ("%s title Opener\n%s popup %s\n%s title Report\n%s %s\n"
                  % (url, url, popup, popup, popup, rule))
        with Run(wine, build, "new-window-download-%d" % number,
                 ["--url=" + url], script) as run:
            run.window_named("Save As")

            def shown():
                return sorted(w["name"] for w in run.wine.windows()
                              if w["name"] != "Save As")
            # While the dialog is open: the download does not go with the
            # window that started it.
            wait_for(lambda: shown() == left, 30, stop=run.ended)
            checks.check(name + ": the windows left", shown(), left)
            read = read_dialog(run, "Save As", "--file", target, "--ok")
            checks.check(name + ": the save dialog stands over",
                         read and read.get("over"), over)
            checks.true(name + ": saved at the chosen path",
                        run.wait_log("download export.csv: saved to %s$"
                                     % re.escape(target)), target)
            close_and_check(checks, run, name)


def case_window_close(checks, wine, build):
    url = "http://app.test/"
    name = "window.close()"
    with Run(wine, build, "window-close", ["--url=" + url],
             "%s close\n" % url) as run:
        checks.check(name + ": the last window closes and the program exits "
                     "with 0", run.exit_code(), 0)
        check_runtime_released(checks, run, name)


def case_closed_while_made(checks, wine, build):
    """A window closed while its web view is still being made: the runtime
    ends the making inside DestroyWindow, and nothing is left of it."""
    url = "http://app.test/"
    for kind, args in [("native", []), ("views", ["--use-views"])]:
        name = "a window closed while its page is on its way, " + kind
        with Run(wine, build, "closed-while-made-" + kind,
                 args + ["--url=" + url],
                 "* controllers-take 5000\n%s title Late\n" % url) as run:
            checks.true(name + ": the window shows",
                        run.describe()[0] != "no window", "a window")
            close_and_exit(checks, run, name)
            checks.true(name + ": the runtime aborted the web view in "
                        "DestroyWindow, and the program took it",
                        run.wait_log("the aborted creation's handler returned",
                                     5, after_exit=True), "aborted")
            checks.true(name + ": no page was made after all",
                        not run.wait_log(r"^Controller #\d+ made", 1,
                                         after_exit=True), "none made")
            check_runtime_released(checks, run, name)


def case_renderer_dies(checks, wine, build):
    url = "http://app.test/"
    name = "renderer dies"
    with Run(wine, build, "crash", ["--url=" + url, "--use-views"],
             "%s title Doomed\n%s crash\n" % (url, url)) as run:
        message = run.probe("--message", WINDOW_CLASS) or ""
        checks.true(name + ": the window says so, with the address",
                    "The page stopped unexpectedly" in message and
                    url in message, message)
        checks.true(name + ": and in its caption",
                    run.window_named("Doomed (the page stopped "
                                     "unexpectedly)"), "(the page stopped)")
        checks.check(name + ": the Reload button has the system's visual "
                     "style (Common Controls 6)",
                     run.probe("--styled", WINDOW_CLASS, "&Reload"),
                     "styled=1")
        # The page dies again at every load: each way to reload is tried.
        for number, (how, press) in enumerate([
                ("Enter on the focused Reload button",
                 ("--key", WINDOW_CLASS, "Doomed (the page stopped "
                  "unexpectedly)", "Enter")),
                ("the Reload button", ("--button", WINDOW_CLASS, "&Reload"))],
                start=2):
            checks.true(name + ": %s loads the page again" % how,
                        run.window_named("Doomed (the page stopped "
                                         "unexpectedly)") and
                        run.probe(*press) is not None and
                        run.wait_log(r"raises NavigationCompleted id=%d "
                                     r"success=1" % number), "loaded again")
        close_and_check(checks, run, name)


def case_redirect(checks, wine, build):
    """A load the server sends on is one load: the page at its end shows,
    and the page's dialogs count from none once, not at every hop."""
    url, moved, final = ("http://app.test/", "http://app.test/moved",
                         "http://app.test/final")
    name = "a redirected load"
    script = ("%s redirect %s\n%s redirect %s\n%s title Arrived\n"
              "%s alerts 4 Welcome\n" % (url, moved, moved, final, final,
                                          final))
    with Run(wine, build, "redirect", ["--url=" + url], script) as run:
        checks.true(name + ": the page at its end shows",
                    run.window_named("Arrived"), "Arrived")
        checks.true(name + ": the runtime said it was redirected",
                    run.wait_log(r"NavigationStarting id=1 %s \(redirected\)"
                                 % re.escape(final)), "redirected")
        checks.true(name + ": its first alert is the page's first",
                    run.probe("--dialog", "app.test says", "--ok")
                    is not None, "first alert")
        checks.true(name + ": the second offers to stop the dialogs",
                    run.probe("--dialog", "app.test says", "--check", "--ok")
                    is not None and
                    run.wait_log("alert 4 of 4 answered at once"), "stopped")
        close_and_check(checks, run, name)


UNRESPONSIVE_TITLE = "Page unresponsive"


def case_hung_page(checks, wine, build):
    """A page whose renderer stops answering: the user is asked whether to
    wait for it or to leave it, once, not at each of the runtime's
    reports."""
    url = "http://app.test/"
    for answer in ["Wait", "Exit page"]:
        name = "a hung page, " + answer
        with Run(wine, build, "hung-" + answer.split()[0].lower(),
                 ["--url=" + url], "%s title Stuck\n%s hang\n" % (url, url)
                 ) as run:
            read = read_dialog(run, UNRESPONSIVE_TITLE,
                               "--cancel" if answer == "Wait" else "--ok")
            checks.check(name + ": the question, over the page's window, "
                         "Wait the default",
                         read and (read.get("over"), read.get("text"),
                                   read.get("buttons")),
                         ("Stuck", "You can wait for it to become responsive "
                          "or exit the page.", "&Exit page|*&Wait"))
            if answer == "Wait":
                # The runtime goes on reporting it every 1.5 seconds.
                asked = wait_for(lambda: visible_dialogs(
                    run, (UNRESPONSIVE_TITLE,)), 5)
                checks.true(name + ": not asked again at once, while the "
                            "runtime goes on reporting",
                            not asked and run.wait_log(
                                "unresponsive", 1) and len([
                                    line for line in run.log()
                                    if "unresponsive" in line]) >= 3,
                            "asked once")
                window = run.window_named("Stuck")
            else:
                window = run.window_named("Stuck (the page stopped "
                                          "unexpectedly)")
                message = run.probe("--message", WINDOW_CLASS) or ""
                checks.true(name + ": the page is left, with Reload",
                            window and "The page stopped unexpectedly" in
                            message, message)
            if window:
                run.close(window)
            checks.check(name + ": the close asks nothing more; exit code",
                         run.exit_code(), 0)
            check_runtime_released(checks, run, name)


def case_dialog_at_crash(checks, wine, build):
    """A page's dialog is open when its renderer dies: the dialog goes
    with the page; a save dialog, the program's, stays."""
    url = "http://app.test/"
    for kind, rule, title, stays in [
            ("an alert", "alerts 1 Still here?", "app.test says", False),
            ("a save dialog", "download report.txt Kept", "Save As", True)]:
        name = "the renderer dies under %s" % kind
        script = ("%s title Doomed\n%s %s\n%s pause 2000\n%s crash\n"
                  % (url, url, rule, url, url))
        with Run(wine, build, "dialog-at-crash-" + title.split()[0].lower(),
                 ["--url=" + url], script) as run:
            checks.true(name + ": it shows", run.window_named(title), title)
            run.wait_log("raises ProcessFailed render process exited")
            gone = wait_for(lambda: not visible_dialogs(run, (title,)), 10)
            checks.check(name + ": and then " +
                         ("stays" if stays else "goes with the page"),
                         "gone" if gone else "open",
                         "open" if stays else "gone")
            if stays:
                run.probe("--dialog", title, "--cancel")
            checks.true(name + ": the window says the page stopped",
                        "The page stopped unexpectedly" in (
                            run.probe("--message", WINDOW_CLASS) or ""),
                        "stopped")
            close_and_check(checks, run, name)


def case_before_unload(checks, wine, build):
    url = "http://app.test/"
    name = "a page that asks before it is left"
    with Run(wine, build, "beforeunload", ["--url=" + url],
             "%s title Unsaved\n%s beforeunload\n" % (url, url)) as run:
        window = run.window_named("Unsaved")
        if window:
            run.close(window)
        checks.true(name + ": closing asks; Cancel keeps the window",
                    run.probe("--dialog", "Leave site?", "--cancel")
                    is not None, "Leave site?")
        time.sleep(1)
        checks.true(name + ": still open", not run.ended() and
                    run.window_named("Unsaved", 1), "open")
        if window:
            run.close(window)
        checks.true(name + ": closing again asks; Leave closes it",
                    run.probe("--dialog", "Leave site?", "--ok") is not None,
                    "Leave site?")
        checks.check(name + ": exit code", run.exit_code(), 0)
        check_runtime_released(checks, run, name)


def case_alert_loop(checks, wine, build):
    url = "http://app.test/"
    name = "a page that opens alert after alert"
    # The origin as browsers show it: no scheme for http and https.
    title = "app.test says"
    with Run(wine, build, "alert-loop", ["--url=" + url],
             "%s title Alerts\n%s alerts 6 Again!\n" % (url, url)) as run:
        checks.true(name + ": the first alert, under the page's origin",
                    run.probe("--dialog", title, "--ok") is not None, title)
        checks.true(name + ": the second offers to stop the page's dialogs",
                    run.probe("--dialog", title, "--check", "--ok")
                    is not None, "stopped")
        checks.true(name + ": the others are answered without a dialog",
                    run.wait_log("alert 6 of 6 answered at once"),
                    "answered at once")
        close_and_check(checks, run, name)


def visible_dialogs(run, titles):
    return [w for w in run.wine.windows() if w["name"] in titles]


def case_one_dialog_at_a_time(checks, wine, build):
    url = "http://app.test/"
    name = "dialogs that arrive together"
    titles = ("Save As", "app.test says")
    # The second download and the alert come while the first save dialog
    # is open.
    script = ("%s title Busy\n%s download first.txt First\n%s pause 3000\n"
              "%s download second.txt Second\n%s alerts 1 Hello\n"
              % (url, url, url, url, url))
    with Run(wine, build, "one-at-a-time", ["--url=" + url],
             script) as run:
        shown = wait_for(lambda: visible_dialogs(run, titles), 30)
        arrived = run.wait_log("raises ScriptDialogOpening alert 1")
        checks.true(name + ": two downloads and an alert arrive", arrived and
                    run.wait_log("raises DownloadStarting second.txt"),
                    "arrived")
        # A second one would open within moments, inside the first's loop.
        extra = wait_for(lambda: len(visible_dialogs(run, titles)) > 1, 3)
        checks.check(name + ": one dialog is shown, the others wait",
                     [w["name"] for w in visible_dialogs(run, titles)]
                     if extra else [w["name"] for w in shown], ["Save As"])
        first = "C:\\users\\%s\\Downloads\\saved-first.txt" % (
            getpass.getuser())
        checks.true(name + ": the first to come is asked first",
                    run.probe("--dialog", "Save As", "--file", first, "--ok")
                    is not None and
                    run.wait_log("download first.txt: saved to %s$" %
                                 re.escape(first)), "first.txt first")
        checks.true(name + ": then the second, alone",
                    run.probe("--dialog", "Save As", "--cancel") is not None
                    and run.wait_log("download second.txt: cancelled") and
                    len(visible_dialogs(run, titles)) <= 1, "second.txt")
        checks.true(name + ": then the alert",
                    run.probe("--dialog", "app.test says", "--ok") is not None
                    and run.wait_log("alert 1 of 1 answered by the user"),
                    "the alert last")
        close_and_check(checks, run, name)


def case_dialog_while_minimized(checks, wine, build):
    url = "http://app.test/"
    title = "app.test says"
    name = "a dialog that comes while its window is minimized"
    # The alert comes once the window is minimized: when the file is there.
    gate = os.path.join(wine.work, "alert-now")
    script = ("%s title Minimized\n%s when %s\n%s alerts 1 Hello\n"
              % (url, url, windows_path(gate), url))
    with Run(wine, build, "dialog-while-minimized", ["--url=" + url],
             script) as run:
        normal = window_state(run, "Minimized")
        checks.true(name + ": minimized first",
                    normal and run.probe("--show", WINDOW_CLASS, "Minimized",
                                         "min") is not None, "minimized")
        open(gate, "w").close()
        shown = wait_for(lambda: visible_dialogs(run, [title]), 30)
        work = normal["work"] if normal else (0, 0, 0, 0)
        checks.true(name + ": it opens on the work area",
                    shown and all(
                        work[0] <= w["x"] and work[1] <= w["y"] and
                        w["x"] + w["width"] <= work[2] and
                        w["y"] + w["height"] <= work[3] for w in shown),
                    [(w["x"], w["y"], w["width"], w["height"])
                     for w in shown] if shown else "no dialog")
        checks.true(name + ": restored, the window is back where it was",
                    run.probe("--show", WINDOW_CLASS, "Minimized", "restore")
                    is not None and normal and
                    (window_state(run, "Minimized") or {}).get("window") ==
                    normal["window"], "restored")
        read = run.probe("--dialog", title, "--read", "--ok") or ""
        at = re.search(r"^at=(\S+)$", read, re.M)
        box = rect(at.group(1)) if at else None
        window = normal["window"] if normal else (0, 0, 0, 0)
        checks.true(name + ": then it stands over the middle of the window",
                    box and abs(box[0] + box[2] - window[0] - window[2]) <= 2
                    and abs(box[1] + box[3] - window[1] - window[3]) <= 2,
                    "dialog %s over %s" % (box, window))
        checks.true(name + ": and the user answers it",
                    run.wait_log("alert 1 of 1 answered by the user"),
                    "answered")
        close_and_check(checks, run, name)


def case_close_over_dialogs(checks, wine, build):
    url = "http://app.test/"
    for kind, args, rule, title, outcome in [
            ("native", [], "download report.txt Unsaved", "Save As",
             "download report.txt: cancelled"),
            ("views", ["--use-views"], "alerts 3 Close me", "app.test says",
             "alert 3 of 3 answered at once")]:
        name = "closing a window over its %s, %s" % (title, kind)
        with Run(wine, build, "close-over-dialog-" + kind,
                 args + ["--url=" + url],
                 "%s title Closable\n%s %s\n" % (url, url, rule)) as run:
            window = run.window_named("Closable")
            checks.true(name + ": the dialog shows",
                        run.window_named(title), title)
            if window:
                run.close(window)
            checks.check(name + ": the first close request ends the program "
                         "with exit code 0", run.exit_code(), 0)
            checks.true(name + ": the dialog was dismissed, cancelled",
                        run.wait_log(re.escape(outcome), 5, after_exit=True),
                        outcome)
            check_runtime_released(checks, run, name)


def case_runtime_fails(checks, wine, build):
    name = "a runtime that does not start"
    with Run(wine, build, "runtime-fails", ["--url=http://app.test/"],
             "* environment-fails 80004005\n") as run:
        message = run.probe("--message", WINDOW_CLASS) or ""
        checks.true(name + ": the window says so, with the error",
                    "could not be started" in message and
                    "0x80004005" in message, message)
        close_and_exit(checks, run, name)


# Where the program may find WebView2Loader.dll, and what it loads. A
# loader that a page could have put there (saved into the downloads folder
# beside a portable copy, say) must never run.
LOADER = "WebView2Loader.dll"
BROWSER = "test_runtime_browser.exe"
INSTALLED_ENTRY = ("entry CreateWebViewEnvironmentWithOptionsInternal "
                   "unknown=1 kind=0 options=null")
LOADER_ENTRY = ("entry CreateCoreWebView2EnvironmentWithOptions "
                "browser_folder=(null) options=null")
DLL_CASES = [
    # name, runtime installed, Run arguments, what the program uses:
    # "installed", "loader" (beside the program) or None.
    ("a loader planted beside a portable copy", False,
     dict(beside=[LOADER]), None),
    ("a loader planted beside a portable copy, the runtime installed", True,
     dict(beside=[LOADER]), "installed"),
    ("a loader in the current folder", False, dict(cwd="plant"), None),
    ("a loader on PATH", False, dict(env={"WINEPATH": "plant"}), None),
    ("a loader beside an installed program", False,
     dict(beside=[LOADER, BROWSER], installed=True), "loader"),
    ("a loader beside an installed program, the user may write to it", False,
     dict(beside=[LOADER, BROWSER], installed=True,
          user_may_write=[LOADER]), None),
    ("a loader beside an installed program, the runtime installed", True,
     dict(beside=[LOADER, BROWSER], installed=True), "installed"),
]


POLICY_KEY = "HKCU\\Software\\Policies\\Microsoft\\Edge\\WebView2\\"
CANARY_KEY = ("HKCU\\Software\\Microsoft\\EdgeUpdate\\ClientState\\"
              "{65C35B14-6C1D-4122-AC46-7148CC9D6497}")
# What the loader takes from its policies and environment variables holds
# without it too: name, environment, registry values (key, value name,
# data, in the 32-bit view), what the runtime must hear, and the user data
# folder named.
LOADER_SETTING_CASES = [
    ("the user data folder from the environment",
     {"WEBVIEW2_USER_DATA_FOLDER": "C:\\named-data"}, [],
     r"^runtime: user data folder C:\\named-data \(", "C:\\named-data"),
    ("browser arguments from the environment",
     {"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS": "--from-env"}, [],
     r"^options: AdditionalBrowserArguments=--from-env "
     r"TargetCompatibleBrowserVersion=\d", None),
    ("a policy for the program before the environment",
     {"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS": "--from-env"},
     [(POLICY_KEY + "AdditionalBrowserArguments", "varnholt.exe",
       "--from-policy", False)],
     r"^options: AdditionalBrowserArguments=--from-policy ", None),
    ("the runtime's folder from the environment",
     {"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": "C:\\fixed\\120.0.2210.91"}, [],
     r"^runtime: DLL loaded from C:\\fixed\\120\.0\.2210\.91\\EBWebView"
     r"\\x64\\EmbeddedBrowserWebView\.dll$", None),
    ("the least stable channel first",
     {"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE": "1"},
     [(CANARY_KEY, "EBWebView", "C:\\canary\\121.0.2211.0", True)],
     r"^runtime: DLL loaded from C:\\canary\\", None),
    ("a policy that allows the stable channel only",
     {"WEBVIEW2_CHANNEL_SEARCH_KIND": "1"},
     [(CANARY_KEY, "EBWebView", "C:\\canary\\121.0.2211.0", True),
      (POLICY_KEY + "ReleaseChannels", "*", "0", False)],
     r"^runtime: DLL loaded from C:\\runtime\\", None),
]


def case_loader_settings(checks, wine, build):
    url = "http://app.test/"
    wine.use_installed_runtime(True)
    # Runtimes elsewhere than the installed one: of a fixed version, and
    # a channel of its own.
    for folder in ("C:\\fixed\\120.0.2210.91", "C:\\canary\\121.0.2211.0"):
        dll_folder = wine.unix_path(folder + "\\EBWebView\\x64")
        os.makedirs(dll_folder, exist_ok=True)
        shutil.copy(os.path.join(build, "test_runtime", "WebView2Loader.dll"),
                    os.path.join(dll_folder, "EmbeddedBrowserWebView.dll"))
        shutil.copy(os.path.join(build, "test_runtime",
                                 "test_runtime_browser.exe"), dll_folder)
    os.makedirs(wine.unix_path("C:\\named-data"), exist_ok=True)
    for number, (name, env, values, heard, data_folder) in enumerate(
            LOADER_SETTING_CASES):
        for key, value, data, view32 in values:
            view = ["/reg:32"] if view32 else []
            # Written, and read back before the run: a busy wine server
            # has been seen to leave a value unwritten without a word.
            for _ in range(3):
                wine.run([WINE, "reg", "add", key, "/v", value, "/d", data,
                          "/f"] + view)
                written = wine.run([WINE, "reg", "query", key, "/v", value]
                                   + view)
                if written.returncode == 0 and data in written.stdout:
                    break
            checks.true(name + ": the registry holds %s" % value,
                        written.returncode == 0 and data in written.stdout,
                        True)
        try:
            with Run(wine, build, "loader-setting-%d" % number,
                     ["--url=" + url], "%s title Set\n" % url,
                     env=env) as run:
                checks.true(name + ": the runtime hears it",
                            run.wait_log(heard, 30), heard)
                checks.true(name + ": the page shows", run.window_named("Set"),
                            "Set")
                close_and_exit(checks, run, name)
                check_runtime_released(checks, run, name, data_folder)
        finally:
            for key, value, _, view32 in values:
                wine.run([WINE, "reg", "delete", key, "/f"] +
                         (["/reg:32"] if view32 else []))


def case_dll_search(checks, wine, build):
    url = "http://app.test/"
    for number, (kind, runtime, placing, uses) in enumerate(DLL_CASES):
        name = "DLL search, " + kind
        if placing.get("installed") and os.geteuid() != 0:
            checks.skip(name, "needs root to give a folder to another user")
            continue
        placing = dict(placing)
        plant = os.path.join(wine.work, "plant-%d" % number)
        os.makedirs(plant)
        shutil.copy(os.path.join(build, "test_runtime", LOADER), plant)
        if placing.get("cwd") == "plant":
            placing["cwd"] = plant
        if placing.get("env"):
            placing["env"] = {"WINEPATH": windows_path(plant)}
        # The runtime also loads the loader by name, as any component in
        # the program's process might: the search must not reach the
        # program's folder, the current folder or PATH either.
        script = "%s title Shown\n* load-by-name %s\n" % (url, LOADER)
        with Run(wine, build, "dll-%d" % number, ["--url=" + url], script,
                 runtime=runtime, **placing) as run:
            if uses:
                checks.true(name + ": the page shows",
                            run.window_named("Shown"), "Shown")
            else:
                message = run.probe("--message", WINDOW_CLASS) or ""
                checks.check(name + ": the window says that the runtime is "
                             "missing",
                             [w for w in MISSING_RUNTIME_WORDS
                              if w in message], MISSING_RUNTIME_WORDS)
            expected = {
                "installed": [wine.RUNTIME_FOLDER +
                              "\\EBWebView\\x64\\"
                              "EmbeddedBrowserWebView.dll"],
                "loader": [windows_path(os.path.join(run.program, LOADER))],
                None: []}[uses]
            checks.check(name + ": the DLLs it loaded", [
                line.split(" from ", 1)[1] for line in run.log()
                if line.startswith("runtime: DLL loaded from ")], expected)
            checks.check(name + ": the runtime's entry point", [
                line for line in run.log() if line.startswith("entry ")],
                {"installed": [INSTALLED_ENTRY], "loader": [LOADER_ENTRY],
                 None: []}[uses])
            if uses:
                # Windows hands a DLL of that name that is loaded already to
                # a load by name.
                checks.check(name + ": a load by name finds no other loader",
                             run.wait_log("by name:"),
                             "runtime: %s by name: " % LOADER +
                             ("loaded from " + expected[0] if uses == "loader"
                              else "not found (126)"))
                close_and_check(checks, run, name)
            else:
                close_and_exit(checks, run, name)


def case_leftovers(checks, wine, build):
    """A killed run leaves its browser data (cookies, storage): the next
    start removes it, and keeps the folders of runs that still live."""
    url = "http://app.test/"
    name = "a killed run's browser data"

    def folder_of(run):
        line = run.wait_log("^runtime: user data folder ") or ""
        match = re.match(r"runtime: user data folder (.*) \(", line)
        return match and match.group(1)

    with Run(wine, build, "killed", ["--url=" + url],
             "%s title Killed\n" % url) as killed:
        killed.window_named("Killed")
        killed_folder = folder_of(killed)
        killed.process.kill()
        killed.process.wait()
        # Its runtime's browser process lets go of the folder once the
        # program is gone.
        killed.wait_log("^browser process: ends", after_exit=True)
    if not killed_folder:
        checks.check(name + ": the killed run's folder", None, "a folder")
        return
    temp = os.path.dirname(wine.unix_path(killed_folder))
    checks.true(name + ": a killed run leaves its folder",
                os.path.isdir(wine.unix_path(killed_folder)), killed_folder)
    # A run of a version that kept no lock, whose process is gone; and a
    # folder that is not a run's at all.
    unlocked = os.path.join(temp, "varnholt-99996-1")
    os.makedirs(os.path.join(unlocked, "EBWebView"))
    open(os.path.join(unlocked, "EBWebView", "Cookies"), "w").close()
    # Nested as deep as a Windows path allows (a cache can nest deeply):
    # more than the image's stack would hold for a removal by recursion.
    deep = os.path.join(unlocked, "EBWebView", *["d"] * 90)
    os.makedirs(deep)
    open(os.path.join(deep, "leaf"), "w").close()
    other = os.path.join(temp, "varnholt-notes")
    os.makedirs(other)
    open(os.path.join(other, "keep.txt"), "w").close()

    with Run(wine, build, "after-kill", ["--url=" + url],
             "%s title Live\n" % url) as live:
        live.window_named("Live")
        checks.true(name + ": removed at the next start",
                    wait_for(lambda: not os.path.exists(
                        wine.unix_path(killed_folder)), 30), killed_folder)
        checks.true(name + ": so is a folder without a lock whose process "
                    "is gone, however deep it nests", wait_for(lambda: not os.path.exists(unlocked),
                                        30), "varnholt-99996-1")
        live_folder = folder_of(live)
        # A folder without a lock named for a process that runs: its run
        # may be about to lock it.
        live_id = re.match(r".*\\varnholt-(\d+)-", live_folder or "")
        unlocked_live = os.path.join(
            temp, "varnholt-%s-999999" % (live_id and live_id.group(1)))
        os.makedirs(unlocked_live)
        # Once this one has gone, the second start's removal has passed
        # every folder (the program waits for it before it exits).
        marker = os.path.join(temp, "varnholt-99992-1")
        os.makedirs(marker)
        with Run(wine, build, "beside-live", ["--url=" + url],
                 "%s title Second\n" % url) as second:
            window = second.window_named("Second")
            checks.true(name + ": a second start removes what is left over",
                        wait_for(lambda: not os.path.exists(marker), 30),
                        "varnholt-99992-1")
            # Its own window only: the first run goes on.
            if window:
                second.close(window)
            checks.check(name + ", a second run: exit code after closing its "
                         "window", second.exit_code(), 0)
            check_runtime_released(checks, second, name + ", a second run")
        checks.check(name + ": what a second start keeps", [
            os.path.isdir(wine.unix_path(live_folder or "C:\\none")),
            os.path.isdir(unlocked_live), os.path.isdir(other)],
            [True, True, True])
        close_and_check(checks, live, name + ", the run that lived on")
    shutil.rmtree(unlocked_live, ignore_errors=True)
    shutil.rmtree(other, ignore_errors=True)


CASES = {
    "no-runtime": case_no_runtime,
    "title": case_title,
    "failed-load": case_failed_load,
    "cancelled-load": case_cancelled_load,
    "bad-address": case_bad_address,
    "frame": case_frame,
    "popup": case_popup,
    "popup-features": case_popup_features,
    "display-scale": case_display_scale,
    "download": case_download,
    "download-replace": case_download_replace,
    "download-at-close": case_download_at_close,
    "download-in-new-window": case_download_in_new_window,
    "download-broken-off": case_download_broken_off,
    "window-close": case_window_close,
    "closed-while-made": case_closed_while_made,
    "renderer-dies": case_renderer_dies,
    "hung-page": case_hung_page,
    "dialog-at-crash": case_dialog_at_crash,
    "full-screen": case_full_screen,
    "redirect": case_redirect,
    "before-unload": case_before_unload,
    "alert-loop": case_alert_loop,
    "one-at-a-time": case_one_dialog_at_a_time,
    "dialog-while-minimized": case_dialog_while_minimized,
    "close-over-dialogs": case_close_over_dialogs,
    "runtime-fails": case_runtime_fails,
    "dll-search": case_dll_search,
    "loader-settings": case_loader_settings,
    "leftovers": case_leftovers,
}


def project_version(build):
    """The version of the project that |build| was configured for."""
    with open(os.path.join(build, "CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith("CMAKE_PROJECT_VERSION:"):
                return line.split("=", 1)[1].strip()
    return None


def run_in_wine(build, name, body):
    """Runs body(checks, wine) in a wine prefix of its own, made in a work
    folder named for |name| and removed afterwards (kept with
    VARNHOLT_KEEP_IMAGE_RUNS); prints the summary line and answers the
    exit code."""
    checks = Checks()
    work = tempfile.mkdtemp(prefix="varnholt-%s-" % name)
    wine = None
    try:
        wine = Wine(work, build)
        wine.checks = checks
        body(checks, wine)
    finally:
        if wine:
            wine.close()
        if os.environ.get("VARNHOLT_KEEP_IMAGE_RUNS"):
            print("runs kept in %s" % work)
        else:
            shutil.rmtree(work, ignore_errors=True)
    print("%d passed, %d failed%s" % (
        checks.passed, checks.failed,
        ", %d skipped" % checks.skipped if checks.skipped else ""))
    return 1 if checks.failed else 0


def main(argv):
    if len(argv) < 2 or any(name not in CASES for name in argv[2:]):
        sys.stderr.write(__doc__ + "\ncases: %s\n" % " ".join(CASES))
        return 2
    build = os.path.abspath(argv[1])

    def run_cases(checks, wine):
        for name in argv[2:] or CASES:
            CASES[name](checks, wine, build)

    return run_in_wine(build, "image", run_cases)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
