#!/usr/bin/env python3
"""Starting where the engine cannot run as asked: as root, and without a
display. The shell says why on stderr instead of crashing, and exits with a
code that says it did not run. What follows a lone "--" is no switch: it
cannot switch the sandbox off."""

import os
import subprocess
import unittest

import e2e_support


class StartTest(e2e_support.ShellTestCase):

    def run_directly(self, env, *args):
        """Runs the shell as this process's user, to its end."""
        environment = {"PATH": "/usr/bin:/bin", "HOME": self.session.home,
                       "LANG": "C.UTF-8"}
        environment.update(env)
        return subprocess.run([self.session.binary] + list(args),
                              env=environment, capture_output=True,
                              text=True, timeout=60)

    @unittest.skipUnless(os.geteuid() == 0, "needs root")
    def test_root_without_opt_out_stops_with_a_message_and_code_70(self):
        # After a lone "--" nothing is a switch, --no-sandbox neither.
        for after in ([], ["--", "--no-sandbox"],
                      ["--", "--webEngineArgs", "--no-sandbox"]):
            with self.subTest(after=after):
                result = self.run_directly(
                    {"DISPLAY": self.session.display},
                    "--url=" + self.session.server.url("title.html"), *after)
                self.assertEqual(result.returncode, 70, result.stderr)
                self.assertIn("refusing to run as root", result.stderr)
                self.assertIn("VARNHOLT_ALLOW_NO_SANDBOX=1", result.stderr)
                self.assertEqual(self.session.binary_processes(), [])

    @unittest.skipUnless(os.geteuid() == 0, "needs root")
    def test_root_may_opt_out_of_the_sandbox_and_is_told_so(self):
        process = subprocess.Popen(
            [self.session.binary, "--use-views",
             "--url=" + self.session.server.url("title.html")],
            env={"PATH": "/usr/bin:/bin", "HOME": self.session.home,
                 "DISPLAY": self.session.display,
                 "VARNHOLT_ALLOW_NO_SANDBOX": "1"},
            stderr=subprocess.PIPE, text=True)
        self.addCleanup(process.kill)
        window = e2e_support.wait_for(
            lambda: [w for w in self.session.windows() if w["name"] == "Start"],
            what="the window")[0]
        self.session.close_window(window["id"])
        self.assertEqual(process.wait(timeout=30), 0)
        self.assertIn("the browser sandbox is OFF", process.stderr.read())

    def test_without_a_display_it_says_so_and_exits_with_69(self):
        rows = [
            ("no display", {}, "no display"),
            # No X server listens there (virtual displays take the lowest
            # free numbers).
            ("unreachable display", {"DISPLAY": ":65123"},
             "cannot open the X display"),
        ]
        for name, env, reason in rows:
            with self.subTest(name):
                if os.geteuid() == 0:
                    env = dict(env, VARNHOLT_ALLOW_NO_SANDBOX="1")
                result = self.run_directly(env, "--url=about:blank")
                # The engine could not start: not a success.
                self.assertEqual(result.returncode, 69, result.stderr)
                self.assertIn(reason, result.stderr)
                self.assertIn("the browser engine could not start",
                              result.stderr)
                self.assertEqual(self.session.binary_processes(), [])

    def test_switches_after_a_lone_double_dash_leave_the_sandbox_on(self):
        for after in (["--", "--no-sandbox"],
                      ["--", "--webEngineArgs", "--no-sandbox"]):
            with self.subTest(after=after):
                run = self.start(
                    "--url=" + self.session.server.url("title.html"),
                    "--use-views", *after)
                window = run.window_named(lambda name: name == "Start")
                e2e_support.wait_for(
                    lambda: [p for p in run.processes()
                             if p["seccomp"] == "2"],
                    what="a sandboxed renderer")
                self.close_and_expect_exit(run, [window["id"]])
                self.assertNotIn("sandbox is OFF", run.output())


if __name__ == "__main__":
    e2e_support.main()
