#!/usr/bin/env python3
"""The keys people know from Chromium do what they do there: Ctrl+plus,
Ctrl+minus, Ctrl+0 and Ctrl+wheel zoom the page through Chromium's levels,
Ctrl+F opens a find bar (Enter and Shift+Enter go to the next and previous
match, Escape closes it), Alt+Left and Alt+Right go back and forward, F5
and Ctrl+R reload. What the page sees says it (keys.html shows its width,
how far it is scrolled, its place in history and its loads in its title)."""

import re

import e2e_support
from e2e_support import wait_for

CAPTION = re.compile(r"^Keys p(\d+) w(\d+) y(\d+) l(\d+)$")


class KeysTest(e2e_support.ShellTestCase):

    def start_page(self, query=""):
        run = self.start("--url=" + self.session.server.url(
            "keys.html" + query))
        window = run.window_named(lambda name: CAPTION.match(name),
                                  what="the keys page")
        run.wait_drawn(window)
        return run, window

    def state(self, run, window):
        """(page, width, scrolled, loads) as the page's title says."""
        for shown in run.windows():
            if shown["id"] == window["id"]:
                match = CAPTION.match(shown["name"])
                return tuple(int(n) for n in match.groups()) if match else None
        return None

    def wait_state(self, run, window, what, **expected):
        """Waits until the page says what |expected| names: page, width
        (give or take a pixel of rounding), scrolled, loads."""
        names = ("page", "width", "scrolled", "loads")

        def matches():
            state = self.state(run, window)
            if not state:
                return None
            seen = dict(zip(names, state))
            for name, value in expected.items():
                if name == "width" and abs(seen[name] - value) > 1:
                    return None
                if name != "width" and seen[name] != value:
                    return None
            return seen
        return wait_for(matches, what="%s (%r, seen %r)" % (
            what, expected, self.state(run, window)))

    def test_zoom_steps_through_chromium_s_levels(self):
        run, window = self.start_page()
        width = self.state(run, window)[1]
        steps = [
            (["ctrl+plus"], 1.1),
            (["ctrl+equal"], 1.25),
            (["ctrl+minus"], 1.1),
            (["ctrl+0"], 1.0),
            (["ctrl+minus"], 0.9),
            (["ctrl+minus"], 0.8),
            (["ctrl+KP_Add"], 0.9),
        ]
        for keys, factor in steps:
            run.focus_and_keys(window["id"], *keys)
            self.wait_state(run, window, "zoom of %s" % factor,
                            width=round(width / factor))
        # The wheel, with Ctrl held: one level a notch.
        for button, factor in ((4, 1.0), (4, 1.1), (5, 1.0)):
            run.xdotool("mousemove", window["x"] + 200, window["y"] + 200)
            run.xdotool("keydown", "ctrl")
            run.xdotool("click", button)
            run.xdotool("keyup", "ctrl")
            self.wait_state(run, window, "zoom of %s by the wheel" % factor,
                            width=round(width / factor))
        run.screenshot("keys-zoomed")
        self.close_and_expect_exit(run, [window["id"]])

    def test_back_forward_and_reload(self):
        run, window = self.start_page()
        run.focus_and_keys(window["id"], "n")
        self.wait_state(run, window, "the second page", page=2, loads=1)
        run.focus_and_keys(window["id"], "alt+Left")
        self.wait_state(run, window, "back on the first page", page=1)
        run.focus_and_keys(window["id"], "alt+Right")
        self.wait_state(run, window, "forward on the second page", page=2)
        loads = self.state(run, window)[3]
        for key in ("F5", "ctrl+r", "shift+F5"):
            run.wait_drawn(window)
            run.focus_and_keys(window["id"], key)
            loads += 1
            self.wait_state(run, window, "reloaded by %s" % key, page=2,
                            loads=loads)
        self.close_and_expect_exit(run, [window["id"]])

    def test_find_goes_from_match_to_match_and_escape_closes_it(self):
        run, window = self.start_page()
        run.focus_and_keys(window["id"], "ctrl+f", "type:needle")
        self.wait_state(run, window, "the first match", scrolled=2)
        run.screenshot("keys-find")
        run.xdotool("key", "Return")
        self.wait_state(run, window, "the second match", scrolled=4)
        run.xdotool("key", "Return")
        self.wait_state(run, window, "the third match", scrolled=6)
        run.xdotool("key", "shift+Return")
        self.wait_state(run, window, "the second match again", scrolled=4)
        # Closed, the keys are the page's again.
        run.xdotool("key", "Escape")
        run.wait_drawn(window)
        run.focus_and_keys(window["id"], "n")
        self.wait_state(run, window, "the next page", page=2)
        self.close_and_expect_exit(run, [window["id"]])

    def test_a_page_that_takes_a_key_keeps_it(self):
        run, window = self.start_page("?own-find")
        run.focus_and_keys(window["id"], "ctrl+f")
        self.wait_state(run, window, "the page's own find", loads=101)
        # No find bar took the keys: they are still the page's.
        run.focus_and_keys(window["id"], "n")
        self.wait_state(run, window, "the next page", page=2)
        self.close_and_expect_exit(run, [window["id"]])


if __name__ == "__main__":
    e2e_support.main()
