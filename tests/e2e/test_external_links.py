#!/usr/bin/env python3
"""Links for other programs, opened on the user's key press: a mail link
goes to the system's program at once, a link of another scheme only once
the user agrees (and, if told so, unasked for the rest of the run), a
shell: link never, and no page hands on a link without the user. The
system's program is a stand-in xdg-open that writes down what it got."""

import os
import stat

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
        return run, window["id"]

    def opened(self):
        with open(self.log) as f:
            return f.read().splitlines()

    def wait_opened(self, links):
        wait_for(lambda: self.opened() == links,
                 what="the links handed on to be %r" % (links,))

    def question(self, run):
        return run.window_named(lambda name: name == QUESTION,
                                what="the question")

    def test_mail_opens_at_once_other_links_once_the_user_agrees(self):
        run, window = self.start_page()
        run.focus_and_keys(window, "m")
        self.wait_opened([MAIL])

        # Cancel, the default: nothing is handed on. A mail link after it
        # shows that its turn has passed.
        run.focus_and_keys(window, "c")
        question = self.question(run)
        run.screenshot("question")
        run.focus_and_keys(question["id"], "Return")
        run.wait_window_gone(question["id"])
        run.focus_and_keys(window, "s", "m")  # shell: is never handed on
        self.wait_opened([MAIL, MAIL])

        # Open: handed on; asked again next time.
        run.focus_and_keys(window, "c")
        run.focus_and_keys(self.question(run)["id"], "alt+o")
        self.wait_opened([MAIL, MAIL, OWN])
        run.focus_and_keys(window, "c")
        question = self.question(run)

        # Always allow: from now on unasked.
        run.focus_and_keys(question["id"], "alt+a", "alt+o")
        self.wait_opened([MAIL, MAIL, OWN, OWN])
        run.focus_and_keys(window, "c")
        self.wait_opened([MAIL, MAIL, OWN, OWN, OWN])
        self.assertNotIn(QUESTION, [w["name"] for w in run.windows()])
        self.close_and_expect_exit(run, [window])

    def test_a_window_opened_for_a_link_alone_goes_and_its_opener_asks(self):
        run, window = self.start_page()
        run.focus_and_keys(window, "w")  # window.open of the mail link
        self.wait_opened([MAIL])
        run.wait_windows(1)
        run.focus_and_keys(window, "t")  # a target=_blank link
        question = self.question(run)
        # Over the page that opened it; no empty window is left.
        wait_for(lambda: sorted(w["name"] for w in run.windows()) == sorted(
            [QUESTION, "Links"]), what="the question and its page alone")
        run.focus_and_keys(question["id"], "alt+o")
        self.wait_opened([MAIL, OWN])
        run.wait_windows(1)
        self.close_and_expect_exit(run, [window])

    def test_no_link_is_handed_on_without_the_user(self):
        run, window = self.start_page("?unasked")
        # Nothing asked or opened; the key press after it is.
        run.focus_and_keys(window, "m")
        self.wait_opened([MAIL])
        self.assertNotIn(QUESTION, [w["name"] for w in run.windows()])
        self.close_and_expect_exit(run, [window])

    def test_a_long_link_and_closing_the_window_over_the_question(self):
        run, window = self.start_page()
        run.focus_and_keys(window, "l")
        question = self.question(run)
        # Shown cut, the question stays within the screen.
        self.assertLess(question["width"], 1000)
        self.close_and_expect_exit(run, [window])
        self.assertEqual(self.opened(), [])


if __name__ == "__main__":
    e2e_support.main()
