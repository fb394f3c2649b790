#!/usr/bin/env python3
"""Printing: a page's print() and Ctrl+P open a print dialog for their
window; "Print to File (PDF)" writes the page as it prints (its print style
sheet applied), with its text. print() returns at once and the page goes on
(Qt WebEngine answers it at once; see platform/engines/qt/qt_print.h); a
page that closes itself right after print() closes once it is printed. The
other windows go on while a dialog is open, its own page takes no keys
(also after an alert that came meanwhile), and a close request on the
window gets past it.

The dialog is Qt's: without a print server it offers only "Print to File
(PDF)", which the tests drive with keys."""

import os
import re
import stat
import subprocess
import time

import e2e_support
from e2e_support import wait_for

TITLE = "Invoice 4711/2024"
# The file name the dialog offers for that title.
OFFERED = "Invoice 4711_2024.pdf"
PRINTED_WORDS = ["Invoice 4711",
                 "Three widgets and one gadget, payable within thirty days."]
SCREEN_ONLY = "On screen only"


def pdf_text(path, timeout=20):
    """The text of the PDF at |path|, once it is whole."""
    def read():
        if not os.path.exists(path):
            return None
        answer = subprocess.run(["pdftotext", "-layout", path, "-"],
                                capture_output=True, text=True, timeout=30)
        return answer.returncode == 0 and answer.stdout
    return wait_for(read, timeout, what="a readable PDF at %s" % path)


@e2e_support.engines("qt", instead="Chromium shows its own print preview "
                     "(Save as PDF) inside the page's window, not the shell's "
                     "print dialog (ChromiumPrintTest prints through it)")
class PrintTest(e2e_support.ShellTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.downloads = cls.session.name_downloads_folder()

    def open_print_page(self, *switches, query=""):
        run = self.start("--url=" + self.session.server.url(
            "print.html" + query), *switches)
        return run, run.window_named(lambda name: name == TITLE)

    def downloaded(self):
        return sorted(os.listdir(self.downloads)) \
            if os.path.isdir(self.downloads) else []

    def print_dialog(self, run):
        return run.window_named(lambda name: name == "Print", 10,
                                what="the print dialog")

    def print_windows(self, run):
        return [w for w in run.windows() if w["name"] == "Print"]

    def print_to(self, run, dialog, path):
        """Types |path| as the dialog's output file and presses Enter:
        once more if the first took a completion the field offered."""
        run.focus_and_keys(dialog["id"], "alt+f", "ctrl+a")
        run.xdotool("type", "--delay", "10", path)
        for attempt in range(2):
            run.xdotool("key", "Return")
            try:
                # The dialog goes, or asks a question of its own.
                return wait_for(lambda: len(self.print_windows(run)) != 1,
                                3, what="the dialog to take the file")
            except AssertionError:
                if attempt:
                    raise

    def no_print_dialog(self, run):
        return not self.print_windows(run)

    def assert_printed(self, path):
        text = pdf_text(path)
        for words in PRINTED_WORDS:
            self.assertIn(words, " ".join(text.split()))
        self.assertNotIn(SCREEN_ONLY, text)
        # The permissions of the user's other new files (the run has this
        # process's umask), not Chromium's 0600.
        umask = os.umask(0)
        os.umask(umask)
        wait_for(lambda: stat.S_IMODE(os.stat(path).st_mode) ==
                 0o666 & ~umask, what="the usual permissions on " + path)
        os.remove(path)

    def test_print_and_ctrl_p_write_the_page_to_a_pdf(self):
        for kind, switches in [("native", ()), ("views", ("--use-views",))]:
            with self.subTest(kind):
                run, window = self.open_print_page(*switches)

                # Ctrl+P: the dialog offers a file in the downloads folder,
                # named after the page.
                run.focus_and_keys(window["id"], "ctrl+p")
                dialog = self.print_dialog(run)
                run.screenshot("ctrl-p-" + kind)
                run.focus_and_keys(dialog["id"], "Return")
                self.assert_printed(os.path.join(self.downloads, OFFERED))
                wait_for(lambda: self.no_print_dialog(run), 10,
                         what="the dialog to go")

                # print(): the page goes on while the dialog is open.
                run.focus_and_keys(window["id"], "p")
                dialog = self.print_dialog(run)
                caption = run.window_named(
                    lambda name: name.startswith("Printed 1 after "),
                    what="print() to return")["name"]
                print("%s: %s" % (kind, caption))
                target = os.path.join(self.session.home,
                                      "chosen by hand %s.pdf" % kind)
                self.print_to(run, dialog, target)
                self.assert_printed(target)
                self.close_and_expect_exit(run, [window["id"]])

    def test_a_close_request_gets_past_the_print_dialog(self):
        # Also past the question the dialog asks itself, modally, whether
        # to replace a file: the close answers it "No".
        kept = os.path.join(self.session.home, "kept.pdf")
        with open(kept, "wb") as f:
            f.write(b"not to be replaced")
        os.chown(kept, self.session.uid, -1)
        for name in ["the dialog", "its question"]:
            with self.subTest(name):
                run, window = self.open_print_page()
                run.focus_and_keys(window["id"], "p")
                dialog = self.print_dialog(run)
                if name == "its question":
                    self.print_to(run, dialog, kept)
                    self.assertEqual(len(self.print_windows(run)), 2)
                run.close_window(window["id"])
                self.expect_exit(run)
                self.assertEqual(self.downloaded(), [])
                with open(kept, "rb") as f:
                    self.assertEqual(f.read(), b"not to be replaced")

    def test_the_page_takes_no_keys_while_its_dialog_is_open(self):
        # Also once an alert that the page opened meanwhile is answered:
        # the print dialog still holds the page.
        run, window = self.open_print_page()
        run.focus_and_keys(window["id"], "a")
        alert = run.window_named(lambda name: name.endswith(" says"), 10,
                                 what="the page's alert")
        dialog = self.print_dialog(run)
        run.focus_and_keys(alert["id"], "Return")
        run.wait_window_gone(alert["id"], 10, what="the alert to go")
        run.focus_and_keys(window["id"], "x")
        run.focus_and_keys(dialog["id"], "Escape")
        wait_for(lambda: self.no_print_dialog(run), 10,
                 what="the dialog to go")
        # Keys arrive in order: by the time "y" is typed, an "x" that
        # reached the page would be there too.
        run.focus_and_keys(window["id"], "y")
        run.window_named(lambda name: name.startswith("Typed "),
                         what="the page to take keys again")
        self.assertEqual([w["name"] for w in run.windows()
                          if w["id"] == window["id"]], ["Typed y"])
        self.close_and_expect_exit(run, [window["id"]])

    def test_a_page_that_prints_and_closes_itself_closes_once_printed(self):
        run, window = self.open_print_page("--use-views")
        run.focus_and_keys(window["id"], "w")
        dialog = self.print_dialog(run)
        popup = [w for w in run.windows()
                 if w["name"] == TITLE and w["id"] != window["id"]]
        self.assertEqual(len(popup), 1, run.windows())
        # The page's close waits for its print.
        time.sleep(1)
        self.assertIn(popup[0]["id"], [w["id"] for w in run.windows()])
        run.focus_and_keys(dialog["id"], "Return")
        self.assert_printed(os.path.join(self.downloads, OFFERED))
        run.wait_window_gone(popup[0]["id"], what="the printed window to "
                             "close itself")
        self.close_and_expect_exit(run, [window["id"]])

    def test_other_windows_go_on_while_the_dialog_is_open(self):
        other = "http://localhost:%d/poll.html" % self.session.server.port
        run, window = self.open_print_page(query="?other=" + other)
        run.focus_and_keys(window["id"], "o")
        poll = run.window_named(lambda name: name.startswith("Polls "),
                                what="the polling window")
        server = self.session.server
        run.focus_and_keys(window["id"], "ctrl+p")
        dialog = self.print_dialog(run)
        server.wait_polls(4, what="the polling page, dialog open")
        polls = [w["name"] for w in run.windows() if w["id"] == poll["id"]]
        wait_for(lambda: [w["name"] for w in run.windows()
                          if w["id"] == poll["id"]] != polls,
                 what="the polling window's title to move on")

        # Cancelled: nothing is written, and the page takes keys again.
        run.focus_and_keys(dialog["id"], "Escape")
        wait_for(lambda: self.no_print_dialog(run), 10,
                 what="the dialog to go")
        self.assertEqual(self.downloaded(), [])
        run.focus_and_keys(window["id"], "p")
        self.print_dialog(run)
        run.window_named(lambda name: re.match(r"Printed 1 after \d+ ms$",
                                               name), what="print() to return")
        self.close_and_expect_exit(run, [window["id"], poll["id"]])



@e2e_support.engines("chromium", instead="PrintTest drives the shell's own "
                     "print dialog")
class ChromiumPrintTest(e2e_support.ShellTestCase):
    """With the chromium engine, Chromium's print preview (inside the
    page's window, Save as PDF its only destination here) and then GTK's
    save dialog write the page as a PDF."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.downloads = cls.session.name_downloads_folder()

    def save_dialog_after_preview(self, run, window):
        """Presses Save (Enter) in Chromium's preview once it takes it
        (keys before it is ready go to the page): answers the save dialog
        that comes."""
        def saved():
            run.focus_and_keys(window["id"], "Return")
            try:
                return run.window_named(lambda name: name == "Save File", 3,
                                        what="the save dialog")
            except AssertionError:
                return None
        return wait_for(saved, 30, interval=0, what="the preview to save")

    def test_print_and_ctrl_p_write_the_page_to_a_pdf(self):
        run = self.start("--url=" + self.session.server.url("print.html"),
                         "--use-views")
        window = run.window_named(lambda name: name == TITLE)

        # Ctrl+P: saved as offered, in the downloads folder, named after
        # the page.
        run.focus_and_keys(window["id"], "ctrl+p")
        dialog = self.save_dialog_after_preview(run, window)
        run.screenshot("ctrl-p-save-dialog")
        # GTK's Save button takes Alt+S (no Enter from here).
        run.focus_and_keys(dialog["id"], "alt+s")
        PrintTest.assert_printed(self, os.path.join(self.downloads, OFFERED))

        # print(): saved where the user types.
        run.focus_and_keys(window["id"], "p")
        dialog = self.save_dialog_after_preview(run, window)
        target = os.path.join(self.session.home, "chosen by hand.pdf")
        run.focus_and_keys(dialog["id"], "ctrl+a")
        run.xdotool("type", "--delay", "10", target)
        # Once more if the first went to the completions the field offers.
        for attempt in range(2):
            run.xdotool("key", "alt+s")
            try:
                run.wait_window_gone(dialog["id"], 3)
                break
            except AssertionError:
                if attempt:
                    raise
        PrintTest.assert_printed(self, target)
        self.close_and_expect_exit(run, [window["id"]])


if __name__ == "__main__":
    e2e_support.main()
