#!/usr/bin/env python3
"""Where windows open and how big: a native popup where and as big as
window.open asked, kept on the screen; a Views popup at 800 by 600 whatever
it asked; and at a scale of 2 (Qt's or the desktop's Xft.dpi) every window
whole on the screen."""

import e2e_support

# The virtual display; no window manager runs on it, so a window has no
# frame and one whose position is left to the system opens at 0, 0.
SCREEN = (1280, 1024)


def geometry(window):
    return (window["x"], window["y"], window["width"], window["height"])


class PlacementTest(e2e_support.ShellTestCase):

    def open_popup(self, features, *switches, **kwargs):
        """Starts the shell on a page that opens sized.html with the window
        |features|; answers the run, the opener's window and the popup's
        (whose caption says the size its page sees: "Sized WxH")."""
        run = self.start("--url=" + self.session.server.url(
            "features.html?" + features), *switches, **kwargs)
        popup = run.window_named(lambda name: name.startswith("Sized"),
                                 what="the popup's window")
        opener = run.window_named(lambda name: name == "Opener")
        return run, opener, popup

    def assert_on_screen(self, window):
        x, y, width, height = geometry(window)
        self.assertTrue(x >= 0 and y >= 0 and x + width <= SCREEN[0] and
                        y + height <= SCREEN[1],
                        "%r is not whole on the screen" % (window,))

    def test_native_popup_opens_where_and_as_big_as_the_page_asked(self):
        run, opener, popup = self.open_popup(
            "left=200,top=150,width=500,height=600")
        self.assertEqual(geometry(popup), (200, 150, 500, 600))
        # The size is the page's own: what it asked as innerWidth and
        # innerHeight.
        self.assertEqual(popup["name"], "Sized 500x600")
        run.screenshot("native-popup-sized")
        self.close_and_expect_exit(run, [popup["id"], opener["id"]])

    @e2e_support.engines("qt", instead="Chromium places and sizes the "
                         "popups a page asks for itself, as a browser does")
    def test_native_popup_is_kept_whole_on_the_screen(self):
        cases = [
            # Past the right and bottom edges: moved back.
            ("left=1100,top=900,width=500,height=600", (780, 424, 500, 600)),
            # Left of and above the screen, and larger than it: the screen.
            ("left=-300,top=-200,width=3000,height=3000",
             (0, 0) + SCREEN),
            # Too small to see: grown to 100 by 100.
            ("left=40,top=30,width=10,height=10", (40, 30, 100, 100)),
            # A width alone: the default height, in the screen's corner.
            ("width=500", (0, 0, 500, SCREEN[1] * 3 // 4)),
        ]
        for features, expected in cases:
            with self.subTest(features=features):
                run, _, popup = self.open_popup(features)
                self.assertEqual(geometry(popup), expected)
                self.assertEqual(popup["name"], "Sized %dx%d" % expected[2:])
                run.kill()

    def test_views_popup_stays_800_by_600_whatever_the_page_asked(self):
        run, opener, popup = self.open_popup(
            "left=200,top=150,width=500,height=600", "--use-views")
        if e2e_support.ENGINE == "chromium":
            # Chromium places the popup where the page asked; its size is
            # the Views window's.
            self.assertEqual(geometry(popup)[2:], (800, 600))
        else:
            # Centred on the screen, as its opener.
            self.assertEqual(geometry(popup), (240, 212, 800, 600))
        self.assertEqual(popup["name"], "Sized 800x600")
        self.close_and_expect_exit(run, [popup["id"], opener["id"]])

    @e2e_support.engines("qt", instead="Chromium scales its windows by its "
                         "own reading of the desktop's scale")
    def test_at_a_scale_of_2_every_window_is_whole_on_the_screen(self):
        # Qt's own scale and the desktop's font resolution both double
        # every size: an 800 by 600 Views window would need 1600 by 1200.
        scales = [("Xft.dpi: 192", {}, "Xft.dpi: 192")]
        if e2e_support.ENGINE == "qt":
            # Chromium knows nothing of Qt's own scale.
            scales.insert(0, ("QT_SCALE_FACTOR=2", {"QT_SCALE_FACTOR": "2"},
                              None))
        for name, env, resources in scales:
            for switches in (["--use-views"], []):
                with self.subTest(scale=name, switches=switches):
                    run, opener, popup = self.open_popup(
                        "left=200,top=150,width=500,height=600", *switches,
                        env=env, x_resources=resources)
                    for window in (opener, popup):
                        self.assert_on_screen(window)
                    if switches:
                        # Made to fit: the whole work area, its top-left
                        # on the screen.
                        self.assertEqual(geometry(opener), (0, 0) + SCREEN)
                    else:
                        # In the 640 by 512 that the page sees, its 500 by
                        # 600 at 200, 150 fits as 500 by 512 at 140, 0:
                        # twice that on the display.
                        self.assertEqual(geometry(popup),
                                         (280, 0, 1000, 1024))
                    run.kill()

    def test_under_a_window_manager_frames_are_whole_on_the_screen_too(self):
        manager = self.session.start_window_manager()
        self.addCleanup(manager.wait)
        self.addCleanup(manager.terminate)

        def whole_in_their_frames():
            windows = self.session.client_windows("^(Opener|Sized)")
            if len(windows) != 2:
                return None
            for window in windows:
                left, right, top, bottom = window["frame"]
                if not (left and top) or window["x"] - left < 0 or \
                        window["y"] - top < 0 or \
                        window["x"] + window["width"] + right > SCREEN[0] or \
                        window["y"] + window["height"] + bottom > SCREEN[1]:
                    return None
            return windows
        # The first window is placed before any frame is known: at a scale
        # of 2 it fills the screen, and then its frame would not fit. A
        # popup is placed with its frame.
        for switches, env in [(["--use-views"], {"QT_SCALE_FACTOR": "2"}),
                              ([], {})]:
            with self.subTest(switches=switches, env=env):
                run = self.start("--url=" + self.session.server.url(
                    "features.html?left=1100,top=900,width=500,height=600"),
                    *switches, env=env)
                e2e_support.wait_for(whole_in_their_frames,
                                     what="both windows whole on the "
                                     "screen, frames included")
                run.kill()
                # Framed windows are not the display's top-level ones,
                # which is what Run.kill waits on.
                e2e_support.wait_for(
                    lambda: not self.session.client_windows("^(Opener|Sized)"),
                    10, what="the killed run's windows to go")


if __name__ == "__main__":
    e2e_support.main()
