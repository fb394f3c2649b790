#!/usr/bin/env python3
"""A page's element full screen (requestFullscreen): its window takes the
whole screen, with or without a window manager, says that Esc ends it, and
Esc, or the page's own exitFullscreen, gives the window back as it was. A
page that takes every key and asks again cannot keep the screen, and a
window closed while full screen ends the run as any other."""

import e2e_support
from e2e_support import wait_for

# The virtual display.
SCREEN = (1280, 1024)
# A line through the notice about leaving full screen: the shell's lies
# across the top, Chromium's is a bubble below it.
NOTICE_Y = 44 if e2e_support.ENGINE == "qt" else 90
# The colour of the element that goes full screen.
ELEMENT_COLOUR = (40, 160, 80)


def geometry(window):
    return (window["x"], window["y"], window["width"], window["height"])


class FullScreenTest(e2e_support.ShellTestCase):

    def start_page(self, *switches, query=""):
        """Starts the shell on fullscreen.html; answers the run, the
        window's id and its geometry once the page has been drawn."""
        run = self.start("--url=" + self.session.server.url(
            "fullscreen.html" + query), *switches)
        # Framed or not: the client window.
        window = wait_for(lambda: next(iter(
            self.session.client_windows("^Windowed")), None),
            what="the page's window")
        run.wait_drawn(window)
        return run, window["id"]

    def client_window(self, run, window_id, caption_starts):
        """The window, framed or not, once its caption starts with
        |caption_starts| (a regular expression): its content's place on
        the screen."""
        def found():
            for window in self.session.client_windows("^" + caption_starts):
                if window["id"] == window_id:
                    return window
            return None
        return wait_for(found, what="window 0x%x captioned %r..." % (
            window_id, caption_starts))

    def test_full_screen_and_back_in_every_window_kind(self):
        rows = [("native window", [], False),
                ("views window", ["--use-views"], False),
                ("native window under a window manager", [], True)]
        for row, switches, managed in rows:
            # Chromium takes the screen through the window manager only.
            if e2e_support.ENGINE == "chromium" and not managed:
                continue
            with self.subTest(row):
                if managed:
                    manager = self.session.start_window_manager()
                    self.addCleanup(manager.wait)
                    self.addCleanup(manager.terminate)
                run, window_id = self.start_page(*switches)
                before = geometry(self.client_window(run, window_id,
                                                     "Windowed"))
                self.assertNotEqual(before, (0, 0) + SCREEN)

                for leave, how in (("Escape", "Esc"),
                                   ("q", "the page's exitFullscreen")):
                    run.focus_and_keys(window_id, "f")
                    shown = self.client_window(
                        run, window_id, "Full screen %dx%d" % SCREEN)
                    self.assertEqual(geometry(shown), (0, 0) + SCREEN)
                    # The notice says how to leave, across the top for a
                    # few seconds (looked at first: Chromium's slides in),
                    # and the element fills the screen.
                    wait_for(lambda: max(run.pixel(
                        "full-screen-notice", SCREEN[0] // 2,
                        NOTICE_Y)) < 80, 3, interval=0.1,
                        what="the notice over the page")
                    self.assertEqual(run.pixel("full-screen", 100, 500),
                                     ELEMENT_COLOUR)
                    run.focus_and_keys(window_id, leave)
                    back = self.client_window(run, window_id, "Windowed")
                    self.assertEqual(geometry(back), before,
                                     "not as it was after " + how)

                # Closed while full screen: the run ends as ever.
                run.focus_and_keys(window_id, "f")
                self.client_window(run, window_id, "Full screen")
                self.close_and_expect_exit(run, [window_id])
                if managed:
                    manager.terminate()
                    manager.wait()

    @e2e_support.engines("qt", instead="Chromium's own full screen, whose "
                         "Esc a page cannot take, needs a window manager")
    def test_a_page_that_takes_every_key_cannot_keep_the_screen(self):
        run, window_id = self.start_page(query="?cling")
        run.focus_and_keys(window_id, "f")
        self.client_window(run, window_id, "Full screen")
        run.focus_and_keys(window_id, "Escape")
        # Its request to go back, made without the user, is refused.
        back = self.client_window(run, window_id, "Windowed")
        self.client_window(run, window_id, r"Windowed .*\(refused again\)$")
        self.assertNotEqual(geometry(back), (0, 0) + SCREEN)
        self.close_and_expect_exit(run, [window_id])


if __name__ == "__main__":
    e2e_support.main()
