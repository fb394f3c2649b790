#!/usr/bin/env python3
"""A renderer process dies (killed from outside) while two windows are open:
the shell keeps running, the other window keeps following its page, and
closing both still exits with 0 and leaves no process behind. The window
whose renderer died says so, in its caption and in place of the page, with
a Reload button, also when the page was still loading; reloading (the
button, or F5) brings the page back in a new renderer, and it closes like
any other (screenshots in the artifacts). With the chromium engine
Chromium's own page says so, and the caption stays the page's. Which
renderer runs which page is asked of the page itself, over remote
debugging."""

import os
import signal

import e2e_support
from e2e_support import wait_for

# What the caption of a window whose page stopped gets after the page's:
# the shell's engine says so there; Chromium keeps the page's caption and
# shows its own page (white, with a Reload button that has the focus).
STOPPED = (" (the page stopped unexpectedly)" if e2e_support.ENGINE == "qt"
           else "")
# The stopped-page panel's background (no test page has it), and a point of
# the display where it shows, once the window with the stopped page is
# moved to 480, 400: clear of the other window and of the panel's text.
PANEL = ((244, 244, 244), (1180, 900)) if e2e_support.ENGINE == "qt" else \
    (e2e_support.harness.WHITE, (1180, 500))


class RendererFaultTest(e2e_support.ShellTestCase):

    def renderers(self, run):
        # The run's processes under the sandbox's seccomp filter, as every
        # renderer is.
        return {p["pid"] for p in run.processes() if p["seccomp"] == "2"}

    def renderer_of(self, run, address):
        """The sandboxed renderer that runs the one page whose address
        starts with |address|, as Chromium placed it."""
        target = run.devtools_page(lambda url: url.startswith(address),
                                   what="the page at " + address)
        renderer = run.renderer_of(target)
        self.assertIn(renderer, self.renderers(run), "not sandboxed")
        return renderer

    def main_page(self):
        return self.session.server.url("fault.html")

    def other_site(self, page):
        # Another host name for the same server: another site.
        return "http://localhost:%d/%s" % (self.session.server.port, page)

    def open_two_windows(self, *switches, other_page="title.html",
                         other_title="Start"):
        """The main window and a window of another site (|other_page| on
        it, titled |other_title|), which gets a renderer of its own;
        answers the run, both windows and their renderers."""
        other = self.other_site(other_page)
        run = self.start("--url=" + self.session.server.url(
            "fault.html?other=" + other), *switches, devtools=True)
        main = run.window_named(lambda name: name == "Faulty")
        run.click(main)
        other_window = run.window_named(lambda name: name == other_title,
                                        what="the other site's window")
        main_renderer = self.renderer_of(run, self.main_page())
        other_renderer = self.renderer_of(run, other)
        self.assertNotEqual(main_renderer, other_renderer)
        return run, main, other_window, main_renderer, other_renderer

    def kill_and_look(self, run, renderer, dead, alive, name):
        os.kill(renderer, signal.SIGKILL)
        wait_for(lambda: renderer not in self.renderers(run),
                 what="the renderer to go")
        run.wait_caption(dead["id"], dead["name"] + STOPPED)
        # Side by side, so that the screenshot shows both.
        run.xdotool("windowmove", alive["id"], 0, 0)
        run.xdotool("windowmove", dead["id"], 480, 400)
        self.assertTrue(run.running())
        self.assertEqual(sorted(w["name"] for w in run.windows()),
                         sorted([dead["name"] + STOPPED, alive["name"]]))
        # The message stands where the page was (a corner of the window
        # clear of the other one and of the message's text).
        # (Polled: the window manager moves and the engine repaints in
        # their time.)
        wait_for(lambda: run.pixel(name, *PANEL[1]) == PANEL[0], 10,
                 interval=0.5, what="the stopped-page message")

    def test_views_main_renderer_dies_and_the_popup_goes_on(self):
        run, main, popup, main_renderer, _ = self.open_two_windows(
            "--use-views")
        self.kill_and_look(run, main_renderer, main, popup,
                           "views-main-renderer-killed")
        run.focus_and_keys(popup["id"], "space")
        run.wait_caption(popup["id"], "Second title")

        # The Reload button has the focus: Enter presses it. (Chromium's
        # loses it when its window loses the focus: F5 reloads there.)
        run.focus_and_keys(main["id"], "Return" if e2e_support.ENGINE == "qt"
                           else "F5")
        run.wait_caption(main["id"], "Faulty")
        # (First the page drawn: Chromium's caption says nothing of it.)
        wait_for(lambda: run.pixel("views-main-reloaded", *PANEL[1]) !=
                 PANEL[0], 10, interval=0.5,
                 what="the page in place of the message")
        self.assertNotEqual(self.renderer_of(run, self.main_page()),
                            main_renderer)
        self.close_and_expect_exit(run, [main["id"], popup["id"]])

    def test_native_popup_renderer_dies_and_the_main_window_goes_on(self):
        # The popup's page is still loading (a picture that never comes)
        # when its renderer dies: the window says the page stopped; an
        # unfinished load is no load error.
        run, main, popup, _, popup_renderer = self.open_two_windows(
            other_page="still-loading.html", other_title="Still loading")
        self.kill_and_look(run, popup_renderer, popup, main,
                           "native-popup-renderer-killed")
        # No error page took the stopped page's place.
        self.assertEqual([t["url"] for t in run.devtools_targets()
                          if t["url"].startswith("data:")], [])
        self.assertEqual([w["name"] for w in run.windows()
                          if w["id"] == popup["id"]],
                         [popup["name"] + STOPPED])
        run.focus_and_keys(main["id"], "space")
        run.wait_caption(main["id"], "Still here")

        run.focus_and_keys(popup["id"], "F5")
        run.wait_caption(popup["id"], "Still loading")
        self.assertNotEqual(
            self.renderer_of(run, self.other_site("still-loading.html")),
            popup_renderer)
        self.close_and_expect_exit(run, [popup["id"], main["id"]])

    def test_a_stopped_page_closes_at_once(self):
        run, main, popup, main_renderer, _ = self.open_two_windows(
            "--use-views")
        os.kill(main_renderer, signal.SIGKILL)
        wait_for(lambda: main_renderer not in self.renderers(run),
                 what="the renderer to go")
        run.wait_caption(main["id"], main["name"] + STOPPED)
        self.close_and_expect_exit(run, [main["id"], popup["id"]])


if __name__ == "__main__":
    e2e_support.main()
