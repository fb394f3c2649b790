#!/usr/bin/env python3
"""A renderer process dies (killed from outside) while two windows are open:
the shell keeps running, the other window keeps following its page, and
closing both still exits with 0 and leaves no process behind. The window
whose renderer died keeps its caption and shows no page (screenshots in the
artifacts); it closes like any other."""

import os
import signal

import e2e_support
from e2e_support import wait_for


class RendererFaultTest(e2e_support.ShellTestCase):

    def renderers(self, run):
        # Renderers run under the sandbox's seccomp filter; nothing else of
        # a run does.
        return {p["pid"] for p in run.processes() if p["seccomp"] == "2"}

    def open_two_windows(self, *switches):
        """The main window and a window of another site, which gets a
        renderer of its own; answers the run, both windows and their
        renderers."""
        other = "http://localhost:%d/title.html" % self.session.server.port
        run = self.start("--url=" + self.session.server.url(
            "fault.html?other=" + other), *switches)
        main = run.window_named(lambda name: name == "Faulty")
        main_renderers = wait_for(lambda: self.renderers(run),
                                  what="the main window's renderer")
        self.assertEqual(len(main_renderers), 1)
        run.click(main)
        other_window = run.window_named(lambda name: name == "Start",
                                        what="the other site's window")
        other_renderers = wait_for(
            lambda: self.renderers(run) - main_renderers,
            what="a renderer of the other site")
        self.assertEqual(len(other_renderers), 1)
        return (run, main, other_window, main_renderers.pop(),
                other_renderers.pop())

    def kill_and_look(self, run, renderer, dead, alive):
        os.kill(renderer, signal.SIGKILL)
        wait_for(lambda: renderer not in self.renderers(run),
                 what="the renderer to go")
        # Side by side, so that the screenshot shows both.
        run.xdotool("windowmove", alive["id"], 0, 0)
        run.xdotool("windowmove", dead["id"], 480, 400)
        self.assertTrue(run.running())
        self.assertEqual(sorted(w["name"] for w in run.windows()),
                         sorted([dead["name"], alive["name"]]))

    def test_views_main_renderer_dies_and_the_popup_goes_on(self):
        run, main, popup, main_renderer, _ = self.open_two_windows(
            "--use-views")
        self.kill_and_look(run, main_renderer, main, popup)
        run.focus_and_keys(popup["id"], "space")
        run.wait_caption(popup["id"], "Second title")
        run.screenshot("views-main-renderer-killed")
        self.close_and_expect_exit(run, [main["id"], popup["id"]])

    def test_native_popup_renderer_dies_and_the_main_window_goes_on(self):
        run, main, popup, _, popup_renderer = self.open_two_windows()
        self.kill_and_look(run, popup_renderer, popup, main)
        run.focus_and_keys(main["id"], "space")
        run.wait_caption(main["id"], "Still here")
        run.screenshot("native-popup-renderer-killed")
        self.close_and_expect_exit(run, [popup["id"], main["id"]])


if __name__ == "__main__":
    e2e_support.main()
