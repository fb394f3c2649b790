#!/usr/bin/env python3
"""A page opens and closes many popups, in both window kinds: afterwards only
the main window is left and still follows its page, the browser process has
not grown with the popups, and closing the window ends every process.

VARNHOLT_SOAK_POPUPS sets the number of popups per window kind (scripts/
soak.sh runs 500); the memory figures go to stderr."""

import os
import sys

import e2e_support

POPUPS = int(os.environ.get("VARNHOLT_SOAK_POPUPS", "60"))
BATCH = 10
# Popups opened before the first measurement: the process has then made
# whatever it keeps for popups once.
WARM_UP = 20
# Growth of the browser process allowed between the first measurement and
# the last, far above what closing popups leaves behind and far below what
# keeping every popup would cost.
ALLOWED_GROWTH_KB = 256 * 1024


def pss_kib(pid):
    pss = e2e_support.pss_kib(pid)
    if pss is None:
        raise AssertionError("no Pss for the browser process %d" % pid)
    return pss


class SoakTest(e2e_support.ShellTestCase):

    def soak(self, kind, *switches):
        run = self.start("--url=" + self.session.server.url(
            "soak.html?count=%d&batch=%d&pause=%d" % (POPUPS, BATCH, WARM_UP)),
            *switches)
        stopped = lambda name: name.startswith(("Soak paused", "Soak failed"))
        window = run.window_named(stopped, timeout=120,
                                  what="the first %d popups" % WARM_UP)
        self.assertEqual(window["name"], "Soak paused %d" % WARM_UP)
        run.wait_windows(1, timeout=30)
        before = pss_kib(run.browser_pid())

        run.focus_and_keys(window["id"], "space")
        finished = lambda name: name.startswith(("Soak done", "Soak failed"))
        window = run.window_named(finished, timeout=60 + POPUPS,
                                  what="%d popups" % POPUPS)
        self.assertEqual(window["name"], "Soak done %d" % POPUPS)
        # Only the main window is left, and it still follows its page.
        self.assertEqual(len(run.wait_windows(1, timeout=30)), 1)
        run.focus_and_keys(window["id"], "space")
        run.wait_caption(window["id"], "Alive 1")
        after = pss_kib(run.browser_pid())
        sys.stderr.write(
            "%s: browser process PSS %d kB after %d popups, %d kB after %d "
            "(%+d kB)\n" % (kind, before, WARM_UP, after, POPUPS,
                            after - before))
        self.assertLess(after - before, ALLOWED_GROWTH_KB,
                        "the browser process grew with the popups")
        self.close_and_expect_exit(run, [window["id"]])

    def test_views_popups(self):
        self.soak("views", "--use-views")

    def test_native_popups(self):
        self.soak("native")


if __name__ == "__main__":
    e2e_support.main()
