#!/usr/bin/env python3
"""The page's own dialogs: alert, confirm and prompt answer the page as the
user chose; from the second dialog of a document on, the user may stop the
page from opening more (until it loads another document); a close request
on the window always gets through, dismissing an open dialog (the file
chooser too), and a page that opens alerts in a loop cannot hold its
window, nor one that passes its confirm() off as the question whether to
leave it.

While a page dialog is open the engine pauses every page (Qt WebEngine
answers page dialogs from inside Chromium's own task; see
platform/engines/qt/qt_page_dialogs.h): the tests check what the user can
still do then, and that the other windows pick up where they were."""

import os
import time

import e2e_support
from e2e_support import wait_for


def says(name):
    return name.endswith(" says")


@e2e_support.engines("qt", instead="Chromium draws the page's dialogs "
                     "itself, inside the page's window (test_close and "
                     "test_bad_input see its leave question and alert)")
class DialogTest(e2e_support.ShellTestCase):

    def open_dialogs_page(self, *switches, query=""):
        run = self.start("--url=" + self.session.server.url(
            "dialogs.html" + query), *switches)
        window = run.window_named(lambda name: name == "Dialogs")
        return run, window

    def dialog(self, run):
        return run.window_named(says, 10, what="a page dialog")

    def no_dialog(self, run):
        return not any(says(w["name"]) for w in run.windows())

    def answer(self, run, keys, *more):
        dialog = self.dialog(run)
        run.focus_and_keys(dialog["id"], keys, *more)
        wait_for(lambda: self.no_dialog(run), 10, what="the dialog to go")
        return dialog

    def test_each_kind_answers_the_page(self):
        run, window = self.open_dialogs_page("--use-views")
        rows = [
            # key, what the user types in the dialog, the page's title after
            ("a", ["Return"], "Alerted 1"),
            ("c", ["Return"], "Confirmed 2 true"),
            ("c", ["Escape"], "Confirmed 3 false"),
            ("p", ["x", "y", "z", "Return"], 'Prompted 4 "xyz"'),
            ("p", ["Return"], 'Prompted 5 "default"'),
            ("p", ["Escape"], "Prompted 6 null"),
        ]
        for key, answer, title in rows:
            with self.subTest(title):
                run.focus_and_keys(window["id"], key)
                dialog = self.dialog(run)
                if title == "Alerted 1":
                    run.screenshot("alert")
                    # The site speaks, not the program.
                    self.assertEqual(dialog["name"], "127.0.0.1:%d says" %
                                     self.session.server.port)
                self.answer(run, *answer)
                run.wait_caption(window["id"], title)
        self.close_and_expect_exit(run, [window["id"]])

    def test_the_user_may_stop_a_page_from_opening_more_dialogs(self):
        run, window = self.open_dialogs_page()
        run.focus_and_keys(window["id"], "a")
        first = self.answer(run, "Return")
        run.wait_caption(window["id"], "Alerted 1")

        # The second dialog offers the check box: a taller dialog.
        run.focus_and_keys(window["id"], "a")
        second = self.dialog(run)
        self.assertGreater(second["height"], first["height"])
        run.focus_and_keys(second["id"], "alt+d")  # The check box.
        time.sleep(0.5)
        run.screenshot("second-dialog")
        self.answer(run, "Return")
        run.wait_caption(window["id"], "Alerted 2")

        # Further dialogs come back at once, cancelled, also after a move
        # within the document.
        for key, title in [("c", "Confirmed 3 false"),
                           ("h", "Fragment 4"),
                           ("p", "Prompted 5 null"),
                           ("a", "Alerted 6")]:
            run.focus_and_keys(window["id"], key)
            run.wait_caption(window["id"], title)
            self.assertTrue(self.no_dialog(run))

        # Another document may ask again, and starts counting anew.
        run.focus_and_keys(window["id"], "n")
        run.wait_caption(window["id"], "Dialogs")
        run.focus_and_keys(window["id"], "c")
        again = self.dialog(run)
        self.assertEqual(again["height"], first["height"])
        self.answer(run, "Return")
        run.wait_caption(window["id"], "Confirmed 1 true")
        self.close_and_expect_exit(run, [window["id"]])

    def test_an_alert_loop_cannot_hold_its_window(self):
        for switches in [("--use-views",), ()]:
            with self.subTest(switches=switches):
                run = self.start("--url=" + self.session.server.url(
                    "alert-loop.html"), *switches)
                first = self.dialog(run)
                run.focus_and_keys(first["id"], "Return")
                # Every OK brings the next one at once, often before a look
                # at the display could catch the gap: wait for a new one.
                wait_for(lambda: any(
                    says(w["name"]) and w["id"] != first["id"]
                    for w in run.windows()), 10, what="the next alert")
                # The close button ends it.
                window = run.window_named(lambda name: name == "Alert loop")
                self.close_and_expect_exit(run, [window["id"]])

    def test_a_page_that_wants_to_stay_is_asked_once_when_closed(self):
        # In an alert loop the page never gets to answer: Chromium lets it
        # go after a second.
        run = self.start("--url=" + self.session.server.url(
            "alert-loop-unload.html"), "--use-views")
        self.dialog(run)
        window = run.window_named(lambda name: name == "Alert loop")
        self.close_and_expect_exit(run, [window["id"]])

        # An alert open on a page that asks before it is left: the close
        # dismisses the alert and the page's question comes, once.
        run, window = self.open_dialogs_page("--use-views", query="?unload")
        run.click(window, dy=300)  # Chromium asks only pages used.
        run.focus_and_keys(window["id"], "a")
        self.dialog(run)
        run.close_window(window["id"])
        leave = run.window_named(lambda name: name == "Leave site?",
                                 what="the leave-or-stay question")
        self.assertTrue(self.no_dialog(run))
        run.screenshot("leave-after-alert")
        run.focus_and_keys(leave["id"], "alt+l")
        self.expect_exit(run)

    def test_a_confirm_in_the_words_of_the_leave_question_is_a_confirm(self):
        # The page asks confirm() in a loop with the text Qt gives its own
        # question whether to leave, and wants to stay.
        for switches in [("--use-views",), ()]:
            with self.subTest(switches=switches):
                run = self.start("--url=" + self.session.server.url(
                    "forged-leave.html"), *switches)
                dialog = run.window_named(
                    lambda name: says(name) or name == "Leave site?",
                    what="the page's dialog")
                self.assertEqual(dialog["name"], "127.0.0.1:%d says" %
                                 self.session.server.port)
                window = run.window_named(lambda name: name == "Forged leave")
                # The first close request ends it.
                self.close_and_expect_exit(run, [window["id"]])

    def test_other_windows_go_on_around_a_dialog(self):
        other = "http://localhost:%d/poll.html" % self.session.server.port
        run, window = self.open_dialogs_page("--use-views",
                                             query="?other=" + other)
        run.click(window)
        poll = run.window_named(lambda name: name.startswith("Polls "),
                                what="the polling window")
        server = self.session.server
        server.wait_polls(4)
        run.focus_and_keys(window["id"], "a")
        self.dialog(run)
        # The engine is paused meanwhile (see the module's comment); the
        # count is printed for the record.
        print("requests in 3 s with a dialog open: %d" % server.polls_in(3))

        # Closing the dialog's window dismisses it; the other window picks
        # up its polling at once and still follows its title.
        run.close_window(window["id"])
        run.wait_window_gone(window["id"], 10,
                             what="the dialog's window to close")
        self.assertTrue(self.no_dialog(run))
        server.wait_polls(4)
        caption = [w["name"] for w in run.windows()
                   if w["id"] == poll["id"]][0]
        wait_for(lambda: [w["name"] for w in run.windows()
                          if w["id"] == poll["id"]][0] != caption,
                 what="the polling window's title to move on")
        self.close_and_expect_exit(run, [poll["id"]])



class FileChooserTest(e2e_support.ShellTestCase):
    """The page's file chooser: the shell's own dialog, or with the
    chromium engine Chromium's (GTK's)."""

    def open_file_chooser(self, *switches, query="", used=False):
        """Clicks the file field of upload.html: answers the run, the page's
        window and the chooser. |used|: a click on the page first, without
        which Chromium never asks before leaving it."""
        run = self.start("--url=" + self.session.server.url(
            "upload.html" + query), *switches)
        window = run.window_named(lambda name: name == "Upload")
        if used:
            run.click(window, dy=450)
        run.click(window, dy=150)
        chooser = run.window_named(lambda name: name == "Open File",
                                   what="the file chooser")
        return run, window, chooser

    @e2e_support.engines("qt", instead="Chromium keeps its file chooser open "
                         "until it is answered, and asks its leave question "
                         "after it")
    def test_closing_a_window_closes_its_file_chooser(self):
        for switches in [("--use-views",), ()]:
            with self.subTest(switches=switches):
                run, window, chooser = self.open_file_chooser(*switches)
                if switches:
                    run.screenshot("file-chooser")
                self.close_and_expect_exit(run, [window["id"]])
                self.assertNotIn(chooser["id"],
                                 [w["id"] for w in run.windows()])

        # A page that asks before it is left: the chooser goes, and the
        # close's own question comes.
        run, window, chooser = self.open_file_chooser(
            "--use-views", query="?unload", used=True)
        run.close_window(window["id"])
        if e2e_support.ENGINE == "chromium":
            # Chromium asks inside the page's window; Leave has the focus.
            run.wait_page_dialog(window)
            run.wait_window_gone(chooser["id"])
            run.answer_page_dialog(window, "Return")
        else:
            leave = run.window_named(lambda name: name == "Leave site?",
                                     what="the leave-or-stay question")
            run.wait_window_gone(chooser["id"])
            run.focus_and_keys(leave["id"], "alt+l")
        self.expect_exit(run)

    def test_the_file_chooser_answers_the_page(self):
        chosen = os.path.join(self.session.home, "report.txt")
        with open(chosen, "w") as file:
            file.write("the report\n")
        os.chmod(chosen, 0o644)
        run, window, chooser = self.open_file_chooser(
            "--use-views", query="?accept=.txt,text/csv")
        # It opens in the home folder; the name is typed as a user would.
        run.xdotool("windowfocus", "--sync", chooser["id"])
        run.xdotool("type", "report.txt")
        # Chromium's chooser is GTK's, which takes Alt+O for its Open
        # button (Enter stays in the name it completes).
        run.xdotool("key", "Return" if e2e_support.ENGINE == "qt"
                    else "alt+o")
        run.wait_caption(window["id"], "Chose report.txt")
        self.close_and_expect_exit(run, [window["id"]])
        # What the file dialog saw went with the program.
        self.assertFalse(os.path.exists(os.path.join(
            self.session.home, ".config", "QtProject.conf")))


if __name__ == "__main__":
    e2e_support.main()
