#!/usr/bin/env python3
"""Downloads go through the save dialog: accepted, the file lands where the
user chose; cancelled, nothing lands anywhere."""

import os

import e2e_support
from e2e_support import REPORT_BYTES, wait_for


class DownloadTest(e2e_support.ShellTestCase):

    def files_under(self, *directories):
        found = []
        for directory in directories:
            for base, _, files in os.walk(directory):
                found += [os.path.join(base, f) for f in files]
        return sorted(found)

    def request_download(self, run, window):
        run.click(window)
        return run.window_named(lambda name: name == "Save File",
                                what="the save dialog")

    def wait_dialog_gone(self, run, dialog):
        wait_for(lambda: dialog["id"] not in [w["id"] for w in run.windows()],
                 what="the save dialog to close")

    def wait_file(self, path):
        def complete():
            try:
                with open(path, "rb") as f:
                    return f.read() == REPORT_BYTES
            except OSError:
                return False
        wait_for(complete, what="%s with the report's bytes" % path)

    def test_save_dialog_accept_saves_where_chosen_and_cancel_saves_nothing(self):
        chosen = os.path.join(self.session.work, "chosen")
        os.makedirs(chosen)
        os.chown(chosen, self.session.uid, -1)
        downloads = self.session.downloads_dir()
        run = self.start("--url=" + self.session.server.url("download.html"),
                         "--use-views")
        window = run.window_named(lambda name: name == "Downloads")

        # Accepted as offered: the suggested name in the user's downloads.
        dialog = self.request_download(run, window)
        run.screenshot("save-dialog")
        run.focus_and_keys(dialog["id"], "Return")
        self.wait_dialog_gone(run, dialog)
        self.wait_file(os.path.join(downloads, "report.csv"))

        # Another place and name, typed into the dialog.
        target = os.path.join(chosen, "kept.csv")
        dialog = self.request_download(run, window)
        run.focus_and_keys(dialog["id"], "ctrl+a")
        run.xdotool("type", "--delay", "10", target)
        run.xdotool("key", "Return")
        self.wait_dialog_gone(run, dialog)
        self.wait_file(target)

        # Cancelled: nothing new anywhere, not even a partial file.
        before = self.files_under(downloads, chosen)
        dialog = self.request_download(run, window)
        run.focus_and_keys(dialog["id"], "Escape")
        self.wait_dialog_gone(run, dialog)
        run.click(window, dy=450)  # a round trip through the page
        self.assertEqual(self.files_under(downloads, chosen), before)
        self.assertEqual(before, [os.path.join(chosen, "kept.csv"),
                                  os.path.join(downloads, "report.csv")])
        self.close_and_expect_exit(run, [window["id"]])
        self.assertEqual(self.files_under(downloads, chosen), before)


if __name__ == "__main__":
    e2e_support.main()
