#!/usr/bin/env python3
"""Popups get windows of their own, the process ends only after the last
window in whatever order they close, and a page with a beforeunload
handler is asked before it goes."""

import time

import e2e_support


class PopupTest(e2e_support.ShellTestCase):

    def test_views_popups_get_800_by_600_windows_and_close_in_any_order(self):
        run = self.start("--url=" + self.session.server.url("popup.html"),
                         "--use-views")
        opener = run.window_named(lambda name: name == "Opener")
        run.click(opener)
        child = run.window_named(lambda name: name == "Child",
                                 what="the popup's window")
        self.assertEqual((child["width"], child["height"]), (800, 600))
        # A popup of the popup gets a window of the same kind.
        run.click(child)
        grandchild = run.window_named(lambda name: name == "Grandchild",
                                      what="the second popup's window")
        self.assertEqual((grandchild["width"], grandchild["height"]),
                         (800, 600))
        self.assertEqual(len({opener["id"], child["id"], grandchild["id"]}), 3)
        run.screenshot("views-popups")
        # The opener first, the last popup last.
        self.close_and_expect_exit(
            run, [opener["id"], grandchild["id"], child["id"]])

    def test_native_popup_closes_itself_and_the_opener_closes_last(self):
        # Under the Chrome runtime the framework captions both windows, not
        # the shell.
        for switches in ([], ["--enable-chrome-runtime"]):
            with self.subTest(switches=switches):
                run = self.start(
                    "--url=" + self.session.server.url("popup.html"),
                    *switches)
                opener = run.window_named(lambda name: name == "Opener")
                run.click(opener)
                child = run.window_named(lambda name: name == "Child",
                                         what="the popup's window")
                self.assertNotEqual(child["id"], opener["id"])
                # The popup's page calls window.close().
                run.click(child, dy=450)
                run.wait_window_gone(child["id"],
                                     what="the popup to close itself")
                time.sleep(0.5)
                self.assertTrue(run.running())
                self.close_and_expect_exit(run, [opener["id"]])


class BeforeUnloadTest(e2e_support.ShellTestCase):

    def test_page_is_asked_before_it_closes_and_the_user_may_stay(self):
        run = self.start("--url=" + self.session.server.url("unload.html"),
                         "--use-views")
        window = run.window_named(lambda name: name == "Unload")
        # Chromium asks only pages the user has interacted with.
        run.click(window)
        run.wait_caption(window["id"], "Armed")

        run.close_window(window["id"])
        self.answer(run, window, "stay", "the leave-or-stay dialog")
        run.wait_windows(1)
        time.sleep(1)
        self.assertTrue(run.running())
        self.assertEqual([w["id"] for w in run.windows()], [window["id"]])

        run.close_window(window["id"])
        self.answer(run, window, "leave", "the dialog again")
        self.expect_exit(run)

    def answer(self, run, window, answer, what):
        """Answers the leave-or-stay question over |window| ("stay" or
        "leave"): in the shell's dialog window, or with the chromium engine
        in Chromium's own, inside the page's window, where Leave has the
        focus."""
        if e2e_support.ENGINE == "chromium":
            run.wait_page_dialog(window)
            run.screenshot("beforeunload-dialog")
            run.answer_page_dialog(window, "Escape" if answer == "stay"
                                   else "Return")
            return
        dialog = run.window_named(lambda name: name == "Leave site?",
                                  what=what)
        run.screenshot("beforeunload-dialog")
        run.focus_and_keys(dialog["id"], "Escape" if answer == "stay"
                           else "alt+l")


if __name__ == "__main__":
    e2e_support.main()
