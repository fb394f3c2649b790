#!/usr/bin/env python3
"""A page that cannot load is replaced by the generated error page, which
shows the failed address as text."""

import time

import e2e_support
from e2e_support import (DATA_PREFIX, decode_data_page, error_page,
                         error_page_caption, wait_for)


class LoadErrorTest(e2e_support.ShellTestCase):

    def shown_error_page(self, run):
        """The error page over remote debugging, once fully parsed."""
        return run.wait_page(lambda url: url.startswith(DATA_PREFIX),
                             what="the error page to be parsed")

    def refused_url(self):
        # Markup in the address: Chromium keeps "&" in a query as it is, so
        # the page must escape it for "&lt;b&gt;" to stay text.
        return "http://127.0.0.1:%d/missing?q=&lt;b&gt;x&amp;y" % (
            e2e_support.free_port())

    def test_refused_connection_shows_the_error_page_with_the_url_as_text(self):
        url = self.refused_url()
        run = self.start("--url=" + url, "--use-views", devtools=True)
        # The error page has no title: the window is named by the host that
        # failed, never by the page's whole data: address.
        window = run.window_named(
            lambda name: name == error_page_caption(url), what="the error page")
        target = self.shown_error_page(run)
        self.assertEqual(decode_data_page(target["url"]),
                         error_page(url, "ERR_CONNECTION_REFUSED", -102))
        self.assertEqual([w["name"] for w in run.windows()], ["127.0.0.1"])

        # What the page shows: the address as typed, markup included.
        shown = run.evaluate(target, "document.body.innerText")
        self.assertEqual(
            shown.strip(),
            "Failed to load URL %s with error ERR_CONNECTION_REFUSED "
            "(-102)." % url)
        self.assertEqual(run.evaluate(target,
                                      "document.querySelectorAll('b').length"),
                         0)
        run.screenshot("error-page")
        self.close_and_expect_exit(run, [window["id"]])

    def test_an_error_page_of_over_a_megabyte_replaces_the_page(self):
        # The page's data: address grows to about 1.4 MB, within Chromium's
        # 2 MiB limit.
        length = 1000000
        port = e2e_support.free_port()
        run = self.start("--url=" + self.session.server.url(
            "long.html?port=%d&length=%d" % (port, length)), "--use-views",
            devtools=True)
        target = self.shown_error_page(run)
        window = run.window_named(lambda name: name == "127.0.0.1",
                                  what="the error page")
        self.assertGreater(len(target["url"]), length)
        expected = ("Failed to load URL http://127.0.0.1:%d/%s with error "
                    "ERR_CONNECTION_REFUSED (-102)." % (port, "a" * length))
        shown = run.evaluate(target, "document.body.innerText.trim()")
        self.assertEqual(len(shown), len(expected))
        self.assertEqual(shown, expected)
        self.close_and_expect_exit(run, [window["id"]])

    def test_chrome_runtime_generates_no_error_page(self):
        url = self.refused_url()
        run = self.start("--url=" + url, "--use-views",
                         "--enable-chrome-runtime", devtools=True)
        # The engine's own error page is titled with the host.
        window = run.window_named(lambda name: name == "127.0.0.1",
                                  what="the engine's error page")
        time.sleep(1.5)
        targets = wait_for(run.devtools_targets, what="the page over DevTools")
        self.assertEqual(len(targets), 1)
        self.assertEqual(targets[0]["url"], url)
        self.assertEqual([w["name"] for w in run.windows()], ["127.0.0.1"])
        self.close_and_expect_exit(run, [window["id"]])


if __name__ == "__main__":
    e2e_support.main()
