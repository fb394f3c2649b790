#!/usr/bin/env python3
"""Downloads go through the save dialog, which opens in the user's
downloads folder: accepted, the file lands where the user chose; cancelled,
nothing lands anywhere. A page's suggested name never chooses the folder,
the dialog stops no other window, the close button ends a window that
downloads without end, and a killed run leaves its partial files only in
its own folder, which the next start removes."""

import os
import shutil
import subprocess
import tempfile
import time
import unicodedata
import urllib.parse

import e2e_support
from e2e_support import REPORT_BYTES, wait_for

# Content-Disposition values a hostile page may send, and the name the file
# must be saved under when the user just presses Enter.
HOSTILE_NAMES = [
    ("relative path", b'attachment; filename="nosuchdir/.bash_profile"',
     "nosuchdir_.bash_profile"),
    ("absolute path",
     b'attachment; filename="/tmp/varnholt-e2e-absolute.sh"',
     "_tmp_varnholt-e2e-absolute.sh"),
    ("climbs out", b'attachment; filename="../../escaped.txt"',
     "_.._escaped.txt"),
    ("backslashes", b'attachment; filename="..\\\\..\\\\back\\\\slash.txt"',
     "_.._back_slash.txt"),
    ("control characters",
     b"attachment; filename*=UTF-8''ctl%01%09%0A%1B%7F%C2%85name.txt",
     "ctlname.txt"),
    ("right-to-left override",
     b"attachment; filename*=UTF-8''invoice%E2%80%AEtxt.exe",
     "invoicetxt.exe"),
    ("isolates",
     b"attachment; filename*=UTF-8''a%E2%81%A6b%E2%81%A7c%E2%81%A9.txt",
     "abc.txt"),
    ("zero width",
     b"attachment; filename*=UTF-8''in%E2%80%8Bvoice%EF%BB%BF.pdf",
     "invoice.pdf"),
    ("windows stream", b'attachment; filename="x.exe:Zone.Identifier"',
     "x.exe_Zone.Identifier"),
    ("windows device", b'attachment; filename="NUL.txt"', "_NUL.txt"),
    ("empty", b'attachment; filename=""', "next"),
    ("dot dot", b'attachment; filename=".."', "next"),
    ("very long",
     b"attachment; filename*=UTF-8''" + b"%C3%A4" * 300 + b".txt",
     "\u00e4" * 125 + ".txt"),
]


# The key that saves in the save dialog: Enter in the shell's; Chromium's
# (GTK's) takes no Enter from here, but its Save button's Alt+S.
SAVE = "Return" if e2e_support.ENGINE == "qt" else "alt+s"


def is_clean_name(name):
    """A plain file name that shows what it is."""
    return ("/" not in name and "\\" not in name and
            not name.startswith(".") and
            len(name.encode()) <= 255 and
            not any(unicodedata.category(c) in ("Cc", "Cf", "Zl", "Zp")
                    for c in name))


class DownloadTest(e2e_support.ShellTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.session.name_downloads_folder()
        cls.user_dirs = os.path.join(cls.session.home, ".config",
                                     "user-dirs.dirs")

    def files_under(self, *directories):
        found = []
        for directory in directories:
            for base, _, files in os.walk(directory):
                found += [os.path.join(base, f) for f in files]
        return sorted(found)

    def partial_folders(self):
        """The private download folders of runs, under the user's cache."""
        parent = os.path.join(self.session.home, ".cache", "varnholt",
                              "downloads")
        if not os.path.isdir(parent):
            return []
        return sorted(os.path.join(parent, name) for name in os.listdir(parent))

    def partial_files(self):
        """The downloads in the private folders (beside each one's lock and
        its folder of settings)."""
        return sorted(os.path.join(folder, name)
                      for folder in self.partial_folders()
                      for name in os.listdir(folder)
                      if os.path.isfile(os.path.join(folder, name)) and
                      name != "lock")

    def everything(self):
        """Every file the runs could have written, but their own logs, the
        screenshots, the private download folders and Qt's cache of
        compiled shaders (written at the first start in a home)."""
        skip = [os.path.join(self.session.home, ".cache", "varnholt"),
                self.session.artifacts, self.session.binary]
        return set(f for f in self.files_under(self.session.work)
                   if not any(f == s or f.startswith(s + os.sep) for s in skip)
                   and not os.path.basename(f).startswith("run-")
                   and "/.cache/qtshadercache-" not in f)

    def request_download(self, run, window, dy=100):
        run.click(window, dy=dy)
        return run.window_named(lambda name: name == "Save File",
                                what="the save dialog")

    def keep_downloading(self, run, window, screenshot):
        """Answers the question at the close of |window| with its default,
        Keep downloading: the window and the program stay."""
        asked = run.window_named(lambda name: name == "Download in progress",
                                 what="the question")
        run.screenshot(screenshot)
        run.focus_and_keys(asked["id"], "Return")
        self.wait_gone(run, asked, what="the question to close")
        self.assertIn(window["id"], [w["id"] for w in run.windows()])
        self.assertTrue(run.running())

    def wait_gone(self, run, window, what="the save dialog to close"):
        run.wait_window_gone(window["id"], what=what)

    def wait_file(self, path):
        def complete():
            try:
                with open(path, "rb") as f:
                    return f.read() == REPORT_BYTES
            except OSError:
                return False
        wait_for(complete, what="%s with the report's bytes" % path)

    def wait_one_new_file(self, folder, before):
        """Waits until |folder| holds one file that is not in |before|, and
        no partial one of Chromium's (.crdownload) besides; answers its
        path."""
        def found():
            new = [f for f in self.files_under(folder) if f not in before]
            return new[0] if len(new) == 1 and not new[0].endswith(
                ".crdownload") else None
        return wait_for(found, what="one new file in " + folder)

    def make_user_folder(self, path):
        os.makedirs(path, exist_ok=True)
        os.chown(path, self.session.uid, -1)
        self.addCleanup(shutil.rmtree, path, True)
        return path

    def type_into_dialog(self, run, dialog, text):
        run.focus_and_keys(dialog["id"], "ctrl+a")
        run.xdotool("type", "--delay", "10", text)
        run.xdotool("key", SAVE)

    def test_save_dialog_accept_saves_where_chosen_and_cancel_saves_nothing(self):
        chosen = self.make_user_folder(os.path.join(self.session.work,
                                                    "chosen"))
        # Another file system than the home's, where the file is copied.
        elsewhere = self.make_user_folder(tempfile.mkdtemp(
            prefix="varnholt-e2e.", dir="/dev/shm"))
        downloads = self.session.downloads_dir()
        run = self.start("--url=" + self.session.server.url("download.html"),
                         "--use-views")
        window = run.window_named(lambda name: name == "Downloads")

        # Accepted as offered: the suggested name in the user's downloads.
        dialog = self.request_download(run, window)
        run.screenshot("save-dialog")
        run.focus_and_keys(dialog["id"], SAVE)
        self.wait_gone(run, dialog)
        self.wait_file(os.path.join(downloads, "report.csv"))

        # Another place and name, typed into the dialog.
        target = os.path.join(chosen, "kept.csv")
        dialog = self.request_download(run, window)
        self.type_into_dialog(run, dialog, target)
        self.wait_gone(run, dialog)
        self.wait_file(target)

        # Another file system: copied whole, no stray file beside it.
        target = os.path.join(elsewhere, "copied.csv")
        dialog = self.request_download(run, window)
        self.type_into_dialog(run, dialog, target)
        self.wait_gone(run, dialog)
        self.wait_file(target)
        self.assertEqual(os.listdir(elsewhere), ["copied.csv"])

        # A folder the user may not write to: the user is told, and asked
        # again; cancelling then saves nothing. (Chromium tells of it in
        # its own list of downloads.)
        denied = "/varnholt-e2e-denied.csv"
        if e2e_support.ENGINE == "qt":
            dialog = self.request_download(run, window)
            self.type_into_dialog(run, dialog, denied)
            message = run.window_named(
                lambda name: name == "Download not saved",
                what="the message that it was not saved")
            run.screenshot("not-saved")
            run.focus_and_keys(message["id"], "Return")
            dialog = run.window_named(lambda name: name == "Save File",
                                      what="the save dialog again")
            run.focus_and_keys(dialog["id"], "Escape")
            self.wait_gone(run, dialog)
        self.assertFalse(os.path.exists(denied))

        # Cancelled: nothing new anywhere, not even a partial file.
        before = self.files_under(downloads, chosen)
        dialog = self.request_download(run, window)
        run.focus_and_keys(dialog["id"], "Escape")
        self.wait_gone(run, dialog)
        run.click(window, dy=450)  # a round trip through the page
        self.assertEqual(self.files_under(downloads, chosen), before)
        self.assertEqual(before, [os.path.join(chosen, "kept.csv"),
                                  os.path.join(downloads, "report.csv")])
        self.assertEqual(self.partial_files(), [])
        self.close_and_expect_exit(run, [window["id"]])
        self.assertEqual(self.files_under(downloads, chosen), before)
        self.assertEqual(self.partial_folders(), [])

    @e2e_support.engines("qt", instead="Chromium's save dialog is GTK's, "
                         "which asks about an existing file in its own words")
    def test_an_existing_file_is_replaced_only_when_the_user_agrees(self):
        downloads = self.session.downloads_dir()
        self.make_user_folder(downloads)
        existing = os.path.join(downloads, "report.csv")
        with open(existing, "wb") as f:
            f.write(b"the user's own report\n")
        run = self.start("--url=" + self.session.server.url("download.html"),
                         "--use-views")
        window = run.window_named(lambda name: name == "Downloads")

        def ask_to_replace(dialog):
            run.focus_and_keys(dialog["id"], SAVE)
            return run.window_named(
                lambda name: name == "Save File" and dialog["id"] not in [
                    w["id"] for w in run.windows()],
                what="the question whether to replace it")

        # No, the default: back to the dialog, the file untouched.
        question = ask_to_replace(self.request_download(run, window))
        run.screenshot("replace-question")
        run.focus_and_keys(question["id"], "Return")
        self.wait_gone(run, question, what="the question to close")
        dialog = run.window_named(lambda name: name == "Save File",
                                  what="the save dialog again")
        with open(existing, "rb") as f:
            self.assertEqual(f.read(), b"the user's own report\n")

        # Yes: the download takes its place, and nothing lands beside it.
        question = ask_to_replace(dialog)
        run.focus_and_keys(question["id"], "alt+y")
        self.wait_file(existing)
        self.assertEqual(os.listdir(downloads), ["report.csv"])
        self.close_and_expect_exit(run, [window["id"]])

    @e2e_support.engines("qt", instead="Chromium's own menu has Save as..., "
                         "which saves the page in the format its dialog "
                         "chooses")
    def test_save_page_from_the_context_menu_saves_the_page_as_one_file(self):
        downloads = self.session.downloads_dir()
        address = self.session.server.url("download.html")
        run = self.start("--url=" + address)
        window = run.window_named(lambda name: name == "Downloads")
        # The engine's own menu, under the link: Back and Forward are
        # greyed out, so the second entry down is "Save page".
        run.click(window, dy=450, button=3)
        menu = wait_for(lambda: next(
            (w for w in run.windows() if w["name"] == "varnholt" and
             (w["x"], w["y"]) == (window["x"] + 100, window["y"] + 450)),
            None), what="the context menu")
        run.screenshot("context-menu")
        run.xdotool("key", "Down", "Down", "Return")
        self.wait_gone(run, menu, what="the context menu to close")
        dialog = run.window_named(lambda name: name == "Save File",
                                  what="the save dialog")
        run.focus_and_keys(dialog["id"], SAVE)
        self.wait_gone(run, dialog)
        saved = os.path.join(downloads, "Downloads.mhtml")
        self.addCleanup(lambda: os.path.exists(saved) and os.remove(saved))

        # It gets its name only once it is whole.
        wait_for(lambda: os.path.exists(saved), what=saved)
        with open(saved, "rb") as f:
            text = f.read().decode("utf-8", "replace")
        self.assertIn("Snapshot-Content-Location: " + address, text)
        self.assertIn("download the report", text)
        self.assertNotIn("Download not saved",
                         [w["name"] for w in run.windows()])
        self.assertEqual(self.partial_files(), [])
        self.close_and_expect_exit(run, [window["id"]])

    def test_hostile_suggested_names_land_in_the_downloads_folder(self):
        downloads = self.session.downloads_dir()
        self.session.server.queue_dispositions(
            [value for _, value, _ in HOSTILE_NAMES])
        run = self.start("--url=" + self.session.server.url(
            "download.html?to=/download/next"), "--use-views")
        window = run.window_named(lambda name: name == "Downloads")
        before = self.everything()
        for row, _, expected in HOSTILE_NAMES:
            with self.subTest(row):
                saved = os.path.join(downloads, expected)
                self.addCleanup(lambda path=saved: os.path.exists(path) and
                                os.remove(path))
                dialog = self.request_download(run, window)
                run.screenshot("hostile-" + row.replace(" ", "-"))
                run.focus_and_keys(dialog["id"], SAVE)
                self.wait_gone(run, dialog)
                if e2e_support.ENGINE == "chromium":
                    # Chromium cleans the name its own way: whatever it
                    # is, one clean name right in the downloads folder.
                    saved = self.wait_one_new_file(downloads, before)
                    expected = os.path.basename(saved)
                self.wait_file(saved)
                self.assertTrue(is_clean_name(expected), ascii(expected))
                # Nothing else, anywhere.
                self.assertEqual(self.everything() - before, {saved})
                self.assertFalse(os.path.exists(
                    "/tmp/varnholt-e2e-absolute.sh"))
                os.remove(saved)
        self.close_and_expect_exit(run, [window["id"]])
        self.assertEqual(self.everything(), before)

    def test_a_name_the_page_joins_with_separators_is_offered_whole(self):
        # As an API explorer names what it made: kind, name and the blob's
        # address joined with colons. Chromium replaces each separator and
        # keeps the name.
        downloads = self.session.downloads_dir()
        run = self.start("--url=" + self.session.server.url(
            "named-download.html"), "--use-views")
        window = run.window_named(lambda name: name == "Named")
        before = self.everything()
        dialog = self.request_download(run, window)
        run.focus_and_keys(dialog["id"], SAVE)
        self.wait_gone(run, dialog)
        saved = self.wait_one_new_file(downloads, before)
        self.addCleanup(os.remove, saved)
        port = self.session.server.port
        self.assertRegex(os.path.basename(saved),
                         r"^json_Pet_blob_http___127\.0\.0\.1_%d_"
                         r"[0-9a-f-]{36}$" % port)
        with open(saved) as f:
            self.assertEqual(f.read(), '{"name": "Pet"}\n')
        self.close_and_expect_exit(run, [window["id"]])

    def test_without_user_dirs_the_dialog_opens_in_downloads_else_home(self):
        os.rename(self.user_dirs, self.user_dirs + ".off")
        self.addCleanup(os.rename, self.user_dirs + ".off", self.user_dirs)
        downloads = self.session.downloads_dir()
        self.addCleanup(lambda: shutil.rmtree(downloads, True) if
                        os.path.isdir(downloads) else
                        os.path.exists(downloads) and os.remove(downloads))
        run = self.start("--url=" + self.session.server.url("download.html"))
        window = run.window_named(lambda name: name == "Downloads")

        # The folder is looked for at each dialog: each row changes it.
        kept = os.path.join(downloads, "kept.txt")
        rows = [
            ("missing, made", lambda: None, downloads),
            ("existing", lambda: self.make_user_folder(downloads) and
             open(kept, "w").close(), downloads),
            ("a file, so home", lambda: open(downloads, "w").close(),
             self.session.home),
        ]
        for row, prepare, folder in rows:
            with self.subTest(row):
                if os.path.isdir(downloads):
                    shutil.rmtree(downloads)
                prepare()
                dialog = self.request_download(run, window)
                run.focus_and_keys(dialog["id"], SAVE)
                self.wait_gone(run, dialog)
                target = os.path.join(folder, "report.csv")
                self.wait_file(target)
                os.remove(target)
                if row == "existing":
                    self.assertTrue(os.path.exists(kept))
        self.close_and_expect_exit(run, [window["id"]])

    @e2e_support.engines("qt", instead="Chromium writes the partial file "
                         "beside the chosen one and tells of a failed "
                         "download in its own list, not the shell's message")
    def test_a_full_disk_says_not_saved_and_leaves_nothing_there(self):
        if os.geteuid() != 0:
            self.skipTest("mounting a small file system needs root")
        full = os.path.join(self.session.work, "full")
        os.makedirs(full)
        subprocess.run(["mount", "-t", "tmpfs", "-o",
                        "size=64k,uid=%d,mode=0755" % self.session.uid,
                        "tmpfs", full], check=True)
        self.addCleanup(subprocess.run, ["umount", "-l", full])
        run = self.start("--url=" + self.session.server.url("download.html"),
                         "--use-views")
        window = run.window_named(lambda name: name == "Downloads")

        # The report is larger than the disk: copied there, it fails.
        dialog = self.request_download(run, window)
        self.type_into_dialog(run, dialog, os.path.join(full, "report.csv"))
        message = run.window_named(lambda name: name == "Download not saved",
                                   what="the message that it was not saved")
        run.screenshot("disk-full")
        self.assertEqual(os.listdir(full), [])
        self.assertEqual(len(self.partial_files()), 1)

        # Asked again, the user finds room elsewhere: the whole file.
        run.focus_and_keys(message["id"], "Return")
        dialog = run.window_named(lambda name: name == "Save File",
                                  what="the save dialog again")
        target = os.path.join(self.session.downloads_dir(), "roomy.csv")
        self.addCleanup(lambda: os.path.exists(target) and os.remove(target))
        self.type_into_dialog(run, dialog, target)
        self.wait_gone(run, dialog)
        self.wait_file(target)
        self.assertEqual(os.listdir(full), [])
        self.assertEqual(self.partial_files(), [])
        self.close_and_expect_exit(run, [window["id"]])

    def test_other_windows_keep_working_while_a_save_dialog_is_open(self):
        run = self.start("--url=" + self.session.server.url(
            "download-poll.html"), "--use-views")
        window = run.window_named(lambda name: name == "Downloads")
        run.click(window)
        poller = run.window_named(lambda name: name.startswith("Polls "),
                                  what="the polling popup")
        dialog = run.window_named(lambda name: name == "Save File",
                                  what="the save dialog")

        def caption():
            return [w["name"] for w in run.windows()
                    if w["id"] == poller["id"]]

        first_caption = caption()
        # One request every 0.3 s while the dialog is open, and each
        # answer shows in the other window's caption.
        self.session.server.wait_polls(5, what="the polling page, dialog open")
        wait_for(lambda: caption() != first_caption,
                 what="the other window's caption to move on")
        self.assertIn(dialog["id"], [w["id"] for w in run.windows()])
        run.screenshot("dialog-and-poller")

        run.focus_and_keys(dialog["id"], "Escape")
        self.wait_gone(run, dialog)
        self.close_and_expect_exit(run, [poller["id"], window["id"]])

    @e2e_support.engines("qt", instead="Chromium's save dialog belongs to "
                         "the new window the download began in, which stays "
                         "until the dialog is answered")
    def test_a_download_in_a_new_window_leaves_no_empty_window(self):
        # A link that opens its download in a new window (target=_blank)
        # would leave that window empty: it goes by itself, as in browsers,
        # the save dialog stands over the window with the link, and the
        # download goes on without the window it came from.
        size = 480000
        target = os.path.join(self.session.downloads_dir(), "slow.bin")
        self.addCleanup(lambda: os.path.exists(target) and os.remove(target))
        run = self.start("--url=" + self.session.server.url(
            "download.html?target=_blank&to=" + urllib.parse.quote(
                "/download/slow.bin?bytes=%d" % size, safe="")),
            "--use-views")
        window = run.window_named(lambda name: name == "Downloads")
        dialog = self.request_download(run, window)
        wait_for(lambda: sorted(w["name"] for w in run.windows()) == [
            "Downloads", "Save File"], what="the new window to go")
        run.focus_and_keys(dialog["id"], SAVE)
        self.wait_gone(run, dialog)
        wait_for(lambda: os.path.exists(target) and
                 os.path.getsize(target) == size, what="the whole file")
        self.assertEqual(self.partial_files(), [])
        self.close_and_expect_exit(run, [window["id"]])

    @e2e_support.engines("qt", instead="Chromium asks itself, in its own "
                         "words, before a close cancels a download")
    def test_the_last_window_asks_before_its_close_cancels_a_download(self):
        target = os.path.join(self.session.downloads_dir(), "slow.bin")
        address = self.session.server.url(
            "download.html?to=" + urllib.parse.quote("/download/slow.bin",
                                                     safe=""))
        question = "Download in progress"
        for how in ("Close anyway", "the close button again"):
            with self.subTest(how):
                run = self.start("--url=" + address)
                window = run.window_named(lambda name: name == "Downloads")
                dialog = self.request_download(run, window)
                run.focus_and_keys(dialog["id"], SAVE)
                self.wait_gone(run, dialog)

                # Keep downloading, the default: the window stays.
                run.close_window(window["id"])
                self.keep_downloading(run, window, "download-at-close")

                # The user insists: the program ends, and the download with
                # it; nothing is left where the file was going.
                run.close_window(window["id"])
                asked = run.window_named(lambda name: name == question,
                                         what="the question again")
                if how == "Close anyway":
                    run.focus_and_keys(asked["id"], "alt+c")
                else:
                    run.close_window(window["id"])
                self.expect_exit(run)
                self.assertFalse(os.path.exists(target))
                self.assertEqual(self.partial_folders(), [])

    @e2e_support.engines("qt", instead="Chromium asks itself, in its own "
                         "words, before a close cancels a download")
    def test_a_page_closing_its_own_last_window_asks_too(self):
        target = os.path.join(self.session.downloads_dir(), "slow.bin")
        address = self.session.server.url(
            "download.html?close=1&to=" +
            urllib.parse.quote("/download/slow.bin", safe=""))
        question = "Download in progress"
        run = self.start("--url=" + address)
        window = run.window_named(lambda name: name == "Downloads")
        dialog = self.request_download(run, window)
        run.focus_and_keys(dialog["id"], SAVE)
        self.wait_gone(run, dialog)

        # The page's window.close() is asked about as the user's close is;
        # Keep downloading leaves the window, and the download, as they are.
        run.click(window, dy=450)
        self.keep_downloading(run, window, "download-at-page-close")

        # Asked again, the user lets it close: the program ends.
        run.click(window, dy=450)
        asked = run.window_named(lambda name: name == question,
                                 what="the question again")
        run.focus_and_keys(asked["id"], "alt+c")
        self.expect_exit(run)
        self.assertFalse(os.path.exists(target))
        self.assertEqual(self.partial_folders(), [])

    @e2e_support.engines("qt", instead="Chromium opens its save dialog for "
                         "each download and keeps the window until each is "
                         "answered")
    def test_close_button_ends_a_window_that_downloads_without_end(self):
        downloads = self.session.downloads_dir()
        for hosting in ([], ["--use-views"]):
            with self.subTest(hosting=hosting):
                run = self.start("--url=" + self.session.server.url(
                    "download-loop.html"), *hosting)
                window = run.window_named(lambda n: n == "Download loop")
                run.window_named(lambda name: name == "Save File",
                                 what="the save dialog")
                # More requests queue up behind the dialog meanwhile.
                time.sleep(1.5)
                run.screenshot("download-loop")
                run.close_window(window["id"])
                wait_for(lambda: not run.windows(), 15,
                         what="every window of the run to close")
                self.expect_exit(run)
                self.assertEqual(self.files_under(downloads), [])
                self.assertEqual(self.partial_folders(), [])

    @e2e_support.engines("qt", instead="Chromium keeps a partial file "
                         "beside the chosen one (.crdownload), not in a "
                         "folder of the run's own")
    def test_a_killed_run_leaves_partial_files_only_where_the_next_start_removes_them(self):
        downloads = self.session.downloads_dir()
        page = self.session.server.url("download.html?to=/download/slow.bin")
        first = self.start("--url=" + page, "--use-views")
        window = first.window_named(lambda name: name == "Downloads")
        before = self.everything()

        # The download runs while the user is asked, in the run's own
        # folder; cancelling removes it at once.
        dialog = self.request_download(first, window)
        wait_for(self.partial_files, what="the partial file")
        first.focus_and_keys(dialog["id"], "Escape")
        self.wait_gone(first, dialog)
        wait_for(lambda: not self.partial_files(),
                 what="the cancelled partial file to go")

        # Accepted, it goes on where it is until it is complete.
        dialog = self.request_download(first, window)
        first.focus_and_keys(dialog["id"], SAVE)
        self.wait_gone(first, dialog)
        partial = wait_for(self.partial_files, what="the partial file")[0]
        size = os.path.getsize(partial)
        wait_for(lambda: os.path.getsize(partial) > size,
                 what="the partial file to grow")
        left_by_first = self.partial_folders()
        self.assertEqual(len(left_by_first), 1)

        # Another run meanwhile leaves the first one's folder alone.
        second = self.start("--url=" + self.session.server.url("title.html"),
                            "--use-views")
        second_window = second.window_named(lambda name: name == "Start")
        self.assertTrue(os.path.exists(partial))

        first.kill()
        wait_for(lambda: set(self.session.binary_processes()) <=
                 set(p["pid"] for p in second.processes()), 10,
                 what="the first run's processes to end")
        self.assertTrue(os.path.exists(partial))
        self.assertEqual(self.everything(), before)
        self.close_and_expect_exit(second, [second_window["id"]])

        # The next start removes what the killed run left.
        third = self.start("--url=" + self.session.server.url("title.html"),
                           "--use-views")
        third_window = third.window_named(lambda name: name == "Start")
        wait_for(lambda: not any(os.path.exists(f) for f in left_by_first),
                 what="the killed run's folder to go")
        self.close_and_expect_exit(third, [third_window["id"]])
        self.assertEqual(self.partial_folders(), [])
        self.assertEqual(self.files_under(downloads), [])
        self.assertEqual(self.everything(), before)


if __name__ == "__main__":
    e2e_support.main()
