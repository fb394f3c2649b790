#!/usr/bin/env python3
"""How the shell draws: on a display without a GPU (Xvfb) every process of
the tree takes Qt Quick's software scene graph and the browser process
loads no OpenGL rasteriser; a QT_QUICK_BACKEND the user gives wins either
way; the page is drawn on both paths (screenshots in the artifacts); and a
page that asks for WebGL gets a context or a clean refusal, and goes on."""

import contextlib
import os

import e2e_support
from e2e_support import wait_for

# webgl.html's background and the green it clears a WebGL canvas with.
PAGE_BLUE = (40, 90, 160)
GL_GREEN = (0, 255, 0)
# Libraries that only an OpenGL context brings into the browser process.
GL_LIBRARIES = ("libGLX_mesa", "swrast_dri")


def environ(pid):
    """The environment |pid| was started with, or None when it is gone."""
    try:
        with open("/proc/%d/environ" % pid, "rb") as f:
            pairs = f.read().split(b"\0")
    except OSError:
        return None
    return dict(p.decode(errors="replace").partition("=")[::2]
                for p in pairs if p)


def mapped(pid):
    with open("/proc/%d/maps" % pid) as f:
        return f.read()


class RenderingTest(e2e_support.ShellTestCase):

    def effective(self, chosen):
        """The QT_QUICK_BACKEND a run given |chosen| (None: nothing) gets:
        the tests' own environment may force a path for every run."""
        return chosen or os.environ.get("QT_QUICK_BACKEND") or None

    def expected_software(self, chosen):
        """Whether a run given QT_QUICK_BACKEND=|chosen| draws in software:
        on Xvfb the shell finds no direct rendering."""
        chosen = self.effective(chosen)
        return chosen == "software" if chosen else True

    @contextlib.contextmanager
    def one_run(self, page, title, chosen):
        """A Views window on |page| captioned |title|..., given
        QT_QUICK_BACKEND=|chosen| (None: nothing); a run the block leaves
        behind is killed, so that the next row starts on an empty display."""
        env = {"QT_QUICK_BACKEND": chosen} if chosen else {}
        run = self.start("--url=" + self.session.server.url(page),
                         "--use-views", env=env)
        try:
            yield run, run.window_named(lambda name: name.startswith(title),
                                        what="the page's window")
        finally:
            run.kill()

    def page_point(self, window, dx, dy):
        """A point of the display inside |window|'s page, from its corner
        (a negative offset counts from the far side)."""
        x = window["x"] + (dx if dx >= 0 else window["width"] + dx)
        y = window["y"] + (dy if dy >= 0 else window["height"] + dy)
        return x, y

    @e2e_support.engines("qt", instead="Chromium chooses how it draws "
                         "itself; QT_QUICK_BACKEND means nothing to it (the "
                         "WebGL test shows the page drawn)")
    def test_every_process_takes_the_same_path_and_the_page_is_drawn(self):
        for chosen in (None, "rhi", "software"):
            with self.subTest(QT_QUICK_BACKEND=chosen), self.one_run(
                    "webgl.html", "WebGL: ", chosen) as (run, window):
                software = self.expected_software(chosen)
                browser = run.browser_pid()
                helpers = wait_for(
                    lambda: [p["pid"] for p in run.processes()
                             if any(a.startswith("--type=")
                                    for a in p["argv"])],
                    what="the helper processes")
                for pid in helpers:
                    backend = (environ(pid) or {}).get("QT_QUICK_BACKEND")
                    if software:
                        self.assertEqual(backend, "software", pid)
                    else:
                        self.assertEqual(backend, self.effective(chosen), pid)
                libraries = [name for name in GL_LIBRARIES
                             if name in mapped(browser)]
                if software:
                    self.assertEqual(libraries, [])
                else:
                    self.assertIn("libGLX_mesa", libraries)
                x, y = self.page_point(window, -40, -40)
                wait_for(lambda: run.pixel(
                    "page-%s" % (chosen or "default"), x, y) == PAGE_BLUE,
                         10, interval=0.5, what="the page drawn")
                self.close_and_expect_exit(run, [window["id"]])
                if software:
                    # Going without OpenGL is the plan: nothing said of it.
                    self.assertNotIn("OpenGL", run.output())

    def test_a_page_asking_for_webgl_gets_a_context_or_a_clean_refusal(self):
        for chosen in (None, "rhi"):
            with self.subTest(QT_QUICK_BACKEND=chosen), self.one_run(
                    "webgl.html", "WebGL: ", chosen) as (run, window):
                answer = wait_for(
                    lambda: [w["name"] for w in run.windows()
                             if w["name"].endswith(", still running")],
                    what="the page after its answer")[0]
                self.assertIn(answer, ("WebGL: context, still running",
                                       "WebGL: none, still running"))
                name = "webgl-%s" % (chosen or "default")
                if answer.startswith("WebGL: context"):
                    x, y = self.page_point(window, 50, 50)
                    wait_for(lambda: run.pixel(name, x, y) == GL_GREEN, 10,
                             interval=0.5, what="the WebGL canvas drawn")
                x, y = self.page_point(window, -40, -40)
                wait_for(lambda: run.pixel(name, x, y) == PAGE_BLUE, 10,
                         interval=0.5, what="the page drawn")
                self.close_and_expect_exit(run, [window["id"]])


if __name__ == "__main__":
    e2e_support.main()
