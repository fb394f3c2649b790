#!/usr/bin/env python3
"""The --type switch: an empty role is the browser process; a helper role
given by hand, or one the program does not know, ends at once with one line
on stderr and exit code 64 (no signal, no core file, no hang); the helpers
the browser starts itself still run. The switch is read as the framework
reads every switch."""

import os
import subprocess
import unittest

import e2e_support

REFUSED = 64


class ProcessRoleTest(e2e_support.ShellTestCase):

    def run_by_hand(self, *args):
        """Runs the executable as the test user would from a terminal, in a
        folder of its own, to its end (bounded)."""
        folder = os.path.join(self.session.work, "cwd-%d" %
                              self.session.next_run_number())
        os.makedirs(folder)
        os.chmod(folder, 0o777)
        result = subprocess.run(
            self.session.command(args, self.session.environment()),
            cwd=folder, capture_output=True, text=True, timeout=30)
        return result, folder

    @unittest.skipIf(
        e2e_support.ENGINE == "chromium",
        "chromium engine: a --type role given by hand is not refused; the "
        "run starts Chromium and opens the start page, so each row would "
        "wait out its time")
    def test_roles_given_by_hand_end_with_one_line_and_code_64(self):
        rows = [
            ("unknown role", "--type=bogus", "not a role"),
            ("renderer", "--type=renderer", "no browser to serve"),
            ("gpu process", "--type=gpu-process", "no browser to serve"),
            ("utility", "--type=utility", "no browser to serve"),
            # Used to wait for its browser for ever, deaf to Ctrl+C.
            ("zygote", "--type=zygote", "no browser to serve"),
            ("zygote, unsandboxed", "--type=zygote --no-zygote-sandbox",
             "no browser to serve"),
            ("last role counts", "--type=zygote --type=nonsense",
             "not a role"),
            # The framework's reading of switches, for every decision:
            # names in any case, and "/" or "-" for "--".
            ("upper case", "--TYPE=renderer",
             '"--type=renderer" is a helper role'),
            ("slash", "/type=utility", '"--type=utility" is a helper role'),
            ("last of any spelling", "--type=zygote -Type=bogus",
             '"--type=bogus" is not a role'),
        ]
        for name, switches, reason in rows:
            with self.subTest(name):
                result, folder = self.run_by_hand(*switches.split())
                # A negative code would be the signal that ended it.
                self.assertEqual(result.returncode, REFUSED, result.stderr)
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertIn(reason, lines[0])
                self.assertIn("start varnholt without --type", lines[0])
                self.assertEqual(result.stdout, "")
                self.assertEqual(os.listdir(folder), [], "a core file?")
                self.assertEqual(self.session.binary_processes(), [])

    def test_empty_role_is_the_browser_process_and_its_helpers_run(self):
        # After a lone "--" nothing is a switch: neither --type=renderer.
        run = self.start("--type=", "--use-views",
                         "--url=" + self.session.server.url("title.html"),
                         "--", "--type=renderer")
        # The caption comes from the page: a renderer the browser started
        # (through its zygotes) runs it. With the chromium engine those
        # are the system's Chromium's.
        window = run.window_named(lambda name: name == "Start")
        helpers = [p["argv"] for p in run.processes()
                   if p["exe"] in self.session.engine_executables() and
                   any(a.startswith("--type=") and a != "--type="
                       for a in p["argv"])]
        self.assertTrue(any("--type=zygote" in argv for argv in helpers),
                        helpers)
        run.wait_drawn(window)
        run.focus_and_keys(window["id"], "space")
        run.wait_caption(window["id"], "Second title")
        self.close_and_expect_exit(run, [window["id"]])
        self.assertNotIn("--type", run.output())


if __name__ == "__main__":
    e2e_support.main()
