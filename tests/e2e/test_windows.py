#!/usr/bin/env python3
"""Windows of both kinds, their captions and sizes, the keyboard focus, and
the processes of a run."""

import e2e_support
from e2e_support import wait_for

# What title.html shows, one title per key press.
TITLES = ["Second title", "Tom & Jerry <b>not bold</b> [*]",
          "Ünïcødé – 日本語 ✓", "Last"]
SCREEN = (1280, 1024)


def first_caption(name):
    """A native window's caption before its page has a title: "varnholt",
    or with the system Chromium, which captions a window with the address
    it is loading (or, before, by the blank first page's address) and lets
    nobody else caption it, a caption that names the one or the other."""
    if e2e_support.ENGINE == "chromium":
        return "varnholt" in name or "title.html" in name
    return name == "varnholt"


class WindowTest(e2e_support.ShellTestCase):

    def type_through_titles(self, run, window):
        # Keys that come before the page is drawn are dropped.
        run.wait_drawn(window)
        # No click: the keys reach the page only if it has the focus.
        for title in TITLES:
            run.xdotool("key", "space")
            run.wait_caption(window["id"], title)

    def test_views_window_is_800_by_600_and_its_caption_follows_the_title(self):
        run = self.start("--url=" + self.session.server.url("title.html"),
                         "--use-views")
        window = run.window_named(lambda name: name == "Start")
        self.assertEqual((window["width"], window["height"]), (800, 600))
        self.type_through_titles(run, window)
        run.screenshot("views-window")
        self.close_and_expect_exit(run, [window["id"]])

    def test_native_window_starts_as_varnholt_at_a_default_size(self):
        # The page comes late, so the window is seen before its title.
        run = self.start("--url=" + self.session.server.url("slow/title.html"))
        window = run.window_named(first_caption)
        self.assertTrue(SCREEN[0] // 2 <= window["width"] <= SCREEN[0] and
                        SCREEN[1] // 2 <= window["height"] <= SCREEN[1],
                        "default size %dx%d" % (window["width"],
                                                window["height"]))
        run.wait_caption(window["id"], "Start")
        self.type_through_titles(run, window)
        self.close_and_expect_exit(run, [window["id"]])

    def test_chrome_runtime_captions_the_native_window_with_the_title(self):
        # The shell leaves native captions to the Chrome runtime, which
        # follows the page's title as a Chrome window does.
        run = self.start("--url=" + self.session.server.url("slow/title.html"),
                         "--enable-chrome-runtime")
        window = run.window_named(first_caption)
        run.wait_caption(window["id"], "Start")
        self.type_through_titles(run, window)
        self.close_and_expect_exit(run, [window["id"]])

    def test_every_process_is_this_executable_and_renderers_are_sandboxed(self):
        # With the chromium engine the browser and its helpers are the
        # system's Chromium, below the shell.
        run = self.start("--url=" + self.session.server.url("title.html"),
                         "--use-views")
        window = run.window_named(lambda name: name == "Start")

        def sandboxed_renderers():
            return [p for p in run.processes() if p["seccomp"] == "2"]
        renderers = wait_for(sandboxed_renderers, what="a sandboxed renderer")
        processes = run.processes()
        self.assertGreaterEqual(len(processes), 3, processes)
        for process in processes:
            self.assertIn(process["exe"], self.session.engine_executables(),
                          process)
            self.assertEqual(process["uid"], self.session.uid, process)
        browsers = {run.browser_pid(), run.engine_browser_pid()}
        # Every helper has its role; Chromium's crash reporter is none.
        helpers = [p for p in processes if p["pid"] not in browsers and
                   p["exe"] != e2e_support.harness.SYSTEM_CRASH_HANDLER]
        self.assertTrue(helpers)
        for helper in helpers:
            self.assertTrue(any(a.startswith("--type=") for a in helper["argv"]),
                            helper)
        browser_levels = len(e2e_support.process_info(
            run.engine_browser_pid())["nspid"].split())
        for renderer in renderers:
            # Seccomp filter on, and inside a PID namespace of the sandbox.
            self.assertGreater(len(renderer["nspid"].split()), browser_levels,
                               renderer)
        self.close_and_expect_exit(run, [window["id"]])


if __name__ == "__main__":
    e2e_support.main()
