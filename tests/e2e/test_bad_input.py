#!/usr/bin/env python3
"""Whatever --url says, the shell opens a window that shows something
sensible (the page, or the error page naming the address and the error),
exits with 0 once it is closed and leaves no process behind.

A URL of a megabyte cannot reach the shell on a command line (Linux takes at
most 128 KiB in one argument, Windows 32 KiB in all): the longest row here
is the most one argument carries, and test_errors.py reaches a megabyte from
a page."""

import os
import time

import e2e_support
from e2e_support import (DATA_PREFIX, decode_data_page, error_page,
                         error_page_caption, wait_for)

# Chromium's limit on the length of an address (url::kMaxURLChars).
MAX_URL_CHARS = 2 * 1024 * 1024
# The longest argument Linux passes to a program (MAX_ARG_STRLEN, with its
# terminating zero).
MAX_ARGUMENT = 32 * 4096


class Row:
    """One --url value and what the window must show for it.

    |error|: (failed address as Chromium writes it, error name, code) of the
    generated error page; |caption| and |text|: the loaded page's title and
    body text."""

    def __init__(self, name, url, views=False, error=None, caption=None,
                 text=None):
        self.name = name
        self.url = url
        self.views = views
        self.error = error
        self.caption = caption
        self.text = text


class BadInputTest(e2e_support.ShellTestCase):

    def rows(self):
        server = self.session.server
        refused = e2e_support.free_port()
        refused_url = "http://127.0.0.1:%d/" % refused
        markup = (refused_url + "\"><script>document.title='owned'</script>"
                  "'?q=\"<b>x</b>'")
        long_url = refused_url + "a" * (
            MAX_ARGUMENT - 1 - len("--url=" + refused_url))
        no_scheme = "127.0.0.1:%d/title.html" % server.port
        return [
            Row("spaces only", "    ", views=True,
                error=("    ", "ERR_INVALID_URL", -300)),
            Row("spaces around an address",
                "  %s\t " % server.url("title.html"), caption="Start",
                text="Each key press shows the next title."),
            Row("no scheme", no_scheme,
                error=(no_scheme, "ERR_INVALID_URL", -300)),
            Row("no host", "http://", views=True,
                error=("http://", "ERR_INVALID_URL", -300)),
            Row("missing file", "file:///nonexistent/missing.html",
                error=("file:///nonexistent/missing.html",
                       "ERR_FILE_NOT_FOUND", -6)),
            Row("longest argument", long_url, views=True,
                error=(long_url, "ERR_CONNECTION_REFUSED", -102)),
            Row("non-ASCII host and path",
                "http://bücher.invalid/straße/日本語?q=ü",
                error=("http://xn--bcher-kva.invalid/stra%C3%9Fe/"
                       "%E6%97%A5%E6%9C%AC%E8%AA%9E?q=%C3%BC",
                       "ERR_NAME_NOT_RESOLVED", -105)),
            Row("script and quotes", markup, views=True,
                error=(refused_url + "%22%3E%3Cscript%3Edocument.title="
                       "'owned'%3C/script%3E'?q=%22%3Cb%3Ex%3C/b%3E%27",
                       "ERR_CONNECTION_REFUSED", -102)),
            Row("unresolvable host", "http://nonexistent.invalid/",
                error=("http://nonexistent.invalid/", "ERR_NAME_NOT_RESOLVED",
                       -105)),
            Row("refused port", refused_url, views=True,
                error=(refused_url, "ERR_CONNECTION_REFUSED", -102)),
            Row("endless redirects", server.url("redirect/0"),
                # Chromium follows 20 redirects and fails at the last.
                error=(server.url("redirect/19"), "ERR_TOO_MANY_REDIRECTS",
                       -310)),
            Row("connection closed mid-page", server.url("cut.html"),
                views=True,
                error=(server.url("cut.html"), "ERR_CONTENT_LENGTH_MISMATCH",
                       -354)),
            Row("page that never finishes", server.url("endless.html"),
                caption="Endless", text="Still coming"),
        ]

    def shown_page(self, run, row):
        """The one page over remote debugging, once it shows what |row|
        expects to be loaded."""
        if row.error:
            return run.wait_page(lambda url: url.startswith(DATA_PREFIX),
                                 what="the error page of row %r" % row.name)
        return run.wait_page(lambda url: True, loaded=False,
                             what="the page of row %r" % row.name)

    def check_row(self, row):
        switches = ["--url=" + row.url] + (["--use-views"] if row.views
                                           else [])
        run = self.start(*switches, devtools=True)
        try:
            if row.error:
                failed_url, text, code = row.error
                window = run.window_named(
                    lambda name: name == error_page_caption(failed_url),
                    what="the error page")
                target = self.shown_page(run, row)
                self.assertEqual(decode_data_page(target["url"]),
                                 error_page(failed_url, text, code))
                shown = run.evaluate(target, "document.body.innerText")
                self.assertIn(text, shown)
                # Markup in the address stays text.
                self.assertEqual(run.evaluate(
                    target, "document.querySelectorAll('script, b').length"),
                    0)
            else:
                window = run.window_named(lambda name: name == row.caption,
                                          what="caption %r" % row.caption)
                target = self.shown_page(run, row)
                self.assertEqual(run.evaluate(
                    target, "document.body.innerText").strip(), row.text)
            self.assertEqual(len(run.windows()), 1, run.windows())
            self.close_and_expect_exit(run, [window["id"]])
        finally:
            run.kill()

    def test_every_url_ends_in_a_sensible_window_and_a_clean_exit(self):
        for row in self.rows():
            with self.subTest(row=row.name):
                self.check_row(row)

    def test_empty_url_opens_the_start_address(self):
        start_url = os.environ.get("VARNHOLT_DEFAULT_START_URL")
        run = self.start("--url=", devtools=True)
        # This machine may or may not reach the service: its page or the
        # error page naming its address is fine.
        target = wait_for(lambda: [
            t for t in run.devtools_targets() or []
            if t["url"].startswith(DATA_PREFIX) or
            (start_url and t["url"].startswith(start_url))],
            what="the start address or its error page")[0]
        if start_url and target["url"].startswith(DATA_PREFIX):
            self.assertIn("Failed to load URL %s with error " % start_url,
                          decode_data_page(target["url"]))
        self.close_and_expect_exit(run, [w["id"] for w in run.wait_windows(1)])

    def test_javascript_url_runs_in_the_blank_page(self):
        run = self.start("--url=javascript:alert(1)", "--use-views")
        if e2e_support.ENGINE == "chromium":
            # Chromium draws the alert inside the page's window: closing
            # that window, as an impatient user would, must end the run.
            window = run.wait_windows(1)[0]
            run.wait_page_dialog(window)
            run.screenshot("javascript-alert")
            self.close_and_expect_exit(run, [window["id"]])
            return
        # A page without a host speaks as "This page".
        dialog = run.window_named(lambda name: name == "This page says",
                                  what="the alert")
        window = [w for w in run.wait_windows(2) if w["id"] != dialog["id"]][0]
        # The window first, as an impatient user would, then the alert.
        run.close_window(window["id"])
        time.sleep(1)
        run.close_window(dialog["id"])
        run.wait_window_gone(dialog["id"], what="the alert to close")
        self.close_and_expect_exit(run, [w["id"] for w in run.windows()])

    def test_error_page_too_long_for_an_address_leaves_the_engines_own(self):
        # The failed address fits Chromium's limit, the error page's data:
        # address does not, so Chromium refuses to load it: its own error
        # page for the failure stays, and nothing tries again.
        port = e2e_support.free_port()
        length = 1600000
        failed_url = "http://127.0.0.1:%d/%s" % (port, "a" * length)
        page = error_page(failed_url, "ERR_CONNECTION_REFUSED", -102)
        self.assertGreater(len(DATA_PREFIX) + (len(page) + 2) // 3 * 4,
                           MAX_URL_CHARS)
        run = self.start("--url=" + self.session.server.url(
            "long.html?port=%d&length=%d" % (port, length)), "--use-views",
            devtools=True)
        window = run.window_named(lambda name: name == "127.0.0.1",
                                  what="the engine's error page")

        def shown():
            return run.wait_page(lambda url: url == failed_url,
                                 what="the engine's error page")
        target = shown()
        text = run.evaluate(target, "document.body.innerText")
        self.assertIn("refused to connect", text)
        self.assertIn("ERR_CONNECTION_REFUSED", text)
        # The same document a while later: nothing was loaded over it.
        run.evaluate(target, "window.marked = true")
        time.sleep(2)
        target = shown()
        self.assertTrue(run.evaluate(target, "window.marked === true"))
        self.assertEqual([w["name"] for w in run.windows()], ["127.0.0.1"])
        run.screenshot("too-long-error-page")
        self.close_and_expect_exit(run, [window["id"]])


if __name__ == "__main__":
    e2e_support.main()
