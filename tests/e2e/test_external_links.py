#!/usr/bin/env python3
"""Links for other programs, opened on the user's key press: a mail link
goes to the system's program at once, a link of another scheme only once
the user agrees (and, if told so, the site's own links unasked for the rest
of the run, never a frame's of another site), a shell: link or a drive path
never, no key typed for the page answers the question, and no page hands on
a link without the user. The
system's program is a stand-in xdg-open that writes down what it got."""

import os
import stat
import time

import e2e_support
from e2e_support import wait_for

QUESTION = "Open in another program?"
MAIL = "mailto:someone@example.org?subject=Hello"
OWN = "x-varnholt-test://open/report?id=42"


class ExternalLinkTest(e2e_support.ShellTestCase):

    def setUp(self):
        # A stand-in for the desktop's xdg-open, first on the PATH.
        self.bin = os.path.join(self.session.work, "bin")
        os.makedirs(self.bin, exist_ok=True)
        os.chmod(self.bin, 0o755)
        self.log = os.path.join(self.session.work, "opened.txt")
        with open(self.log, "w"):
            pass
        os.chown(self.log, self.session.uid, -1)
        opener = os.path.join(self.bin, "xdg-open")
        with open(opener, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$1" >> %s\n' % self.log)
        os.chmod(opener, stat.S_IRWXU | stat.S_IRGRP | stat.S_IXGRP |
                 stat.S_IROTH | stat.S_IXOTH)
        self.addCleanup(os.remove, self.log)

    def start_page(self, query=""):
        run = self.start(
            "--url=" + self.session.server.url("links.html" + query),
            env={"PATH": self.bin + ":/usr/local/bin:/usr/bin:/bin"})
        window = run.window_named(lambda name: name == "Links")
        # The title comes before the first drawing, and keys before it are
        # dropped.
        run.wait_drawn(window)
        return run, window

    def opened(self):
        with open(self.log) as f:
            return f.read().splitlines()

    def wait_opened(self, links):
        wait_for(lambda: self.opened() == links,
                 what="the links handed on to be %r" % (links,))

    def question(self, run, window):
        """Waits for the question whether to open a link in another
        program: the shell's dialog window, or with the chromium engine
        Chromium's own, drawn inside the page's |window|."""
        if e2e_support.ENGINE == "chromium":
            run.wait_page_dialog(window)
            return window
        return run.window_named(lambda name: name == QUESTION,
                                what="the question")

    def answer(self, run, window, answer):
        """Answers the question over |window| with |answer|: "cancel",
        "open", or "always" (open, and unasked from now on)."""
        if e2e_support.ENGINE == "chromium":
            # Cancel has the focus; the box to always allow comes before
            # it, Open after it.
            keys = {"cancel": ["Return"], "open": ["Tab", "Return"],
                    "always": ["shift+Tab", "space", "Tab", "Tab",
                               "Return"]}[answer]
            run.answer_page_dialog(window, *keys)
            return
        # Cancel has the focus; Tab goes to the box to always allow, then
        # to Open. No letter answers.
        keys = {"cancel": ["Return"], "open": ["Tab", "Tab", "space"],
                "always": ["Tab", "space", "Tab", "space"]}[answer]
        question = self.question(run, window)
        run.focus_and_keys(question["id"], *keys)
        run.wait_window_gone(question["id"])

    def no_question(self, run, window):
        if e2e_support.ENGINE == "chromium":
            self.assertFalse(run.page_dialog_shown(window))
        else:
            self.assertNotIn(QUESTION, [w["name"] for w in run.windows()])

    def test_mail_opens_at_once_other_links_once_the_user_agrees(self):
        run, window = self.start_page()
        run.focus_and_keys(window["id"], "m")
        self.wait_opened([MAIL])

        # Cancel, the default: nothing is handed on. A mail link after it
        # shows that its turn has passed.
        run.focus_and_keys(window["id"], "c")
        self.question(run, window)
        run.screenshot("question")
        self.answer(run, window, "cancel")
        run.focus_and_keys(window["id"], "s", "m")  # shell: is never handed on
        self.wait_opened([MAIL, MAIL])

        # Open: handed on; asked again next time.
        run.focus_and_keys(window["id"], "c")
        self.answer(run, window, "open")
        self.wait_opened([MAIL, MAIL, OWN])
        run.focus_and_keys(window["id"], "c")

        # Always allow: from now on unasked.
        self.answer(run, window, "always")
        self.wait_opened([MAIL, MAIL, OWN, OWN])
        run.focus_and_keys(window["id"], "c")
        self.wait_opened([MAIL, MAIL, OWN, OWN, OWN])
        self.no_question(run, window)
        self.close_and_expect_exit(run, [window["id"]])

    def test_a_window_opened_for_a_link_alone_goes_and_its_opener_asks(self):
        run, window = self.start_page()
        run.focus_and_keys(window["id"], "w")  # window.open of the mail link
        self.wait_opened([MAIL])
        run.wait_windows(1)
        run.focus_and_keys(window["id"], "t")  # a target=_blank link
        self.question(run, window)
        # Over the page that opened it; no empty window is left.
        names = [QUESTION, "Links"] if e2e_support.ENGINE == "qt" else \
            ["Links"]
        wait_for(lambda: sorted(w["name"] for w in run.windows()) == sorted(
            names), what="the question and its page alone")
        self.answer(run, window, "open")
        self.wait_opened([MAIL, OWN])
        run.wait_windows(1)
        self.close_and_expect_exit(run, [window["id"]])

    @e2e_support.engines("qt", instead="Chromium asks its own question for a "
                         "link that a page opens without the user")
    def test_no_link_is_handed_on_without_the_user(self):
        run, window = self.start_page("?unasked")
        # Nothing asked or opened; the key press after it is.
        run.focus_and_keys(window["id"], "m")
        self.wait_opened([MAIL])
        self.no_question(run, window)
        self.close_and_expect_exit(run, [window["id"]])

    @e2e_support.engines("qt", instead="Chromium's question is drawn in "
                         "the page and takes no keys for a moment")
    def test_keys_typed_for_the_page_answer_nothing(self):
        run, window = self.start_page()
        run.focus_and_keys(window["id"], "c")
        question = self.question(run, window)
        # As a user typing on, or a page that has its user press its keys:
        # the letters of the buttons, and the access keys they once had.
        run.focus_and_keys(question["id"], "type:hello", "o", "alt+o", "a",
                           "alt+a", "O")
        time.sleep(1)
        self.assertEqual(self.opened(), [])
        self.assertIn(question["id"], [w["id"] for w in run.windows()])
        run.focus_and_keys(question["id"], "Escape")
        run.wait_window_gone(question["id"])
        self.assertEqual(self.opened(), [])
        self.close_and_expect_exit(run, [window["id"]])

    def test_always_allow_holds_for_the_site_not_for_its_frames(self):
        other = e2e_support.harness.Server()
        self.addCleanup(other.stop)
        run, window = self.start_page(
            "?frame=" + other.url("links-frame.html"))
        run.focus_and_keys(window["id"], "c")
        self.answer(run, window, "always")
        self.wait_opened([OWN])
        # A frame of another site inside it is asked about, every time.
        for _ in range(2):
            run.click(window, dy=window["height"] * 3 // 4)
            run.xdotool("key", "x")
            self.question(run, window)
            run.screenshot("question-of-a-frame")
            self.answer(run, window, "cancel")
        self.assertEqual(self.opened(), [OWN])
        # The site itself still opens them unasked.
        run.click(window, dx=window["width"] - 100)
        run.xdotool("key", "c")
        self.wait_opened([OWN, OWN])
        self.no_question(run, window)
        self.close_and_expect_exit(run, [window["id"]])

    @e2e_support.engines("qt", instead="Chromium asks its own question for a "
                         "link that a page opens without the user")
    def test_a_window_opened_without_the_user_for_a_link_alone_goes(self):
        run, window = self.start_page("?unasked-window")
        # The window that opened it stays, alone; nothing is asked or
        # opened.
        time.sleep(2)
        run.wait_windows(1)
        self.no_question(run, window)
        run.focus_and_keys(window["id"], "m")
        self.wait_opened([MAIL])
        self.close_and_expect_exit(run, [window["id"]])

    def test_drive_paths_are_dropped_and_a_huge_link_is_logged_cut(self):
        run, window = self.start_page()
        # Nothing asked, nothing opened; the mail link after it shows that
        # its turn has passed.
        run.focus_and_keys(window["id"], "d", "m")
        self.wait_opened([MAIL])
        self.no_question(run, window)
        # A link of 200 KB is more than a program's command line takes: the
        # launch fails, and says so in a line, not in 200 KB.
        run.focus_and_keys(window["id"], "b")
        time.sleep(2)
        if e2e_support.ENGINE == "qt":
            self.assertLess(len(run.output()), 4096)
        self.close_and_expect_exit(run, [window["id"]])
        self.assertEqual(self.opened(), [MAIL])

    def test_a_long_link_and_closing_the_window_over_the_question(self):
        run, window = self.start_page()
        run.focus_and_keys(window["id"], "l")
        question = self.question(run, window)
        # Shown cut, the question stays within the screen (Chromium's is
        # inside the page's window).
        self.assertLess(question["width"], 1000 if e2e_support.ENGINE == "qt"
                        else 1281)
        self.close_and_expect_exit(run, [window["id"]])
        self.assertEqual(self.opened(), [])


if __name__ == "__main__":
    e2e_support.main()
