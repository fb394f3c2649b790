#!/usr/bin/env python3
"""What the system Chromium engine keeps to: the application's windows are
application windows whatever opens them, keys and menus of the browser
open none of its own, a lost or missing browser ends the program with a
message, and a run leaves nothing behind, however it ends."""

import json
import os
import signal
import subprocess
import time
import urllib.request

import e2e_support
from e2e_support import wait_for


@e2e_support.engines("chromium", instead="Qt WebEngine has no browser "
                     "windows, tabs or browser process of its own")
class SystemChromiumTest(e2e_support.ShellTestCase):

    def profiles(self):
        """The run folders of browser profiles in the session's home."""
        place = os.path.join(self.session.home, ".cache", "varnholt",
                             "profiles")
        return sorted(os.listdir(place)) if os.path.isdir(place) else []

    def assert_nothing_left(self):
        wait_for(lambda: not self.session.binary_processes(), 10,
                 what="every process of the run to end")
        self.assertEqual(self.profiles(), [])
        # Chromium keeps crash reports and settings under ~/.config unless
        # told otherwise; the user's own browser lives there.
        self.assertFalse(os.path.exists(
            os.path.join(self.session.home, ".config", "chromium")))

    def no_browser_windows(self, run):
        """Chromium names its browser windows "<title> - Chromium"."""
        return [w for w in run.windows() if w["name"].endswith(" - Chromium")]

    def test_new_windows_of_every_kind_are_application_windows(self):
        run = self.start("--url=" + self.session.server.url(
            "new-windows.html"))
        opener = run.window_named(lambda name: name == "New windows")
        # A link to a new window, a window.open() that asks for no popup,
        # and a middle click on a link (a new tab, in a browser). Each new
        # window opens over its opener, and closes before the next click.
        for dy, button, name in ((100, 1, "Child"), (300, 1, "Grandchild"),
                                 (100, 2, "Child")):
            run.click(opener, dy=dy, button=button)
            window = run.window_named(lambda caption: caption == name,
                                      what="the window for %s" % name)
            self.assertEqual(self.no_browser_windows(run), [])
            run.close_window(window["id"])
            run.wait_window_gone(window["id"])
        # The browser's own new tab, new window, private window and
        # developer tools: none stays open.
        run.focus_and_keys(opener["id"], "ctrl+t", "ctrl+n", "ctrl+shift+n",
                           "F12")
        time.sleep(2)
        wait_for(lambda: len(run.windows()) == 1, 20,
                 what="the browser's own windows to go")
        self.assertEqual(self.no_browser_windows(run), [])
        run.screenshot("application-windows")
        self.close_and_expect_exit(run, [w["id"] for w in run.windows()])
        self.assert_nothing_left()

    def test_a_frame_that_fails_gets_the_error_page_in_that_frame(self):
        # Qt WebEngine shows Chromium's own page in a sub-frame; the system
        # Chromium lets the engine replace it, also in a frame of another
        # site, which is a page of its own to Chromium.
        refused = e2e_support.free_port()
        run = self.start("--url=" + self.session.server.url(
            "frame-errors.html?port=%d" % refused), devtools=True)
        window = run.window_named(lambda name: name == "Frames")

        def error_frames():
            try:
                with urllib.request.urlopen(
                        "http://127.0.0.1:%d/json/list" %
                        self.session.devtools_port, timeout=5) as answer:
                    targets = json.load(answer)
            except OSError:
                return None
            pages = [t["url"] for t in targets if t["type"] == "page"]
            frames = [e2e_support.decode_data_page(t["url"]) for t in targets
                      if t["type"] == "iframe" and
                      t["url"].startswith(e2e_support.DATA_PREFIX)]
            return (pages, frames) if len(frames) == 2 else None
        pages, frames = wait_for(error_frames, what="both frames' error pages")
        # The page that holds them is untouched.
        self.assertEqual(len(pages), 1)
        self.assertIn("frame-errors.html", pages[0])
        for host in ("127.0.0.1", "localhost"):
            self.assertTrue(any(
                "http://%s:%d/missing?a=1&amp;b=%%3C2%%3E" % (host, refused) in
                frame and "ERR_CONNECTION_REFUSED (-102)" in frame
                for frame in frames), frames)
        run.screenshot("frame-errors")
        self.close_and_expect_exit(run, [window["id"]])

    def test_the_profile_is_private_and_goes_with_the_run(self):
        run = self.start("--url=" + self.session.server.url("title.html"))
        window = run.window_named(lambda name: name == "Start")
        (profile,) = self.profiles()
        path = os.path.join(self.session.home, ".cache", "varnholt",
                            "profiles", profile)
        self.assertEqual(os.stat(path).st_mode & 0o777, 0o700)
        # The desktop groups the windows under the program's menu entry.
        wm_class = subprocess.run(
            ["xprop", "-display", self.session.display, "-id",
             str(window["id"]), "WM_CLASS"], capture_output=True,
            text=True).stdout
        self.assertIn('"varnholt"', wm_class)
        self.close_and_expect_exit(run, [window["id"]])
        self.assert_nothing_left()

    def test_a_killed_run_is_swept_at_the_next_start(self):
        run = self.start("--url=" + self.session.server.url("title.html"))
        run.window_named(lambda name: name == "Start")
        os.kill(run.browser_pid(), signal.SIGKILL)
        run.wait_exit()
        # Chromium ends with its pipe; the profile stays until the next run.
        wait_for(lambda: not self.session.binary_processes(), 20,
                 what="Chromium to end with the shell")
        self.assertEqual(len(self.profiles()), 1)
        run = self.start("--url=" + self.session.server.url("title.html"))
        window = run.window_named(lambda name: name == "Start")
        self.assertEqual(len(self.profiles()), 1)
        self.close_and_expect_exit(run, [window["id"]])
        self.assert_nothing_left()

    def test_ended_by_a_signal_it_closes_the_browser_first(self):
        for signal_number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=signal_number.name):
                run = self.start(
                    "--url=" + self.session.server.url("title.html"))
                run.window_named(lambda name: name == "Start")
                os.kill(run.browser_pid(), signal_number)
                self.assertEqual(run.wait_exit(), 128 + signal_number)
                self.assert_nothing_left()

    def test_a_lost_browser_ends_the_program_with_69_and_says_so(self):
        run = self.start("--url=" + self.session.server.url("title.html"),
                         "--use-views")
        run.window_named(lambda name: name == "Start")
        os.kill(run.engine_browser_pid(), signal.SIGKILL)
        self.assertEqual(run.wait_exit(), 69)
        self.assertIn("Chromium was ended by signal 9", run.output())
        self.assert_nothing_left()

    def test_without_chromium_it_names_the_package_and_exits_with_69(self):
        environment = {"PATH": "/nonexistent", "HOME": self.session.home,
                       "DISPLAY": self.session.display, "LANG": "C.UTF-8"}
        if os.geteuid() == 0:
            environment["VARNHOLT_ALLOW_NO_SANDBOX"] = "1"
        result = subprocess.run([self.session.binary], env=environment,
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 69, result.stderr)
        self.assertIn("Debian package chromium", result.stderr)
        self.assertEqual(self.session.binary_processes(), [])


if __name__ == "__main__":
    e2e_support.main()
