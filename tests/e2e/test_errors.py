#!/usr/bin/env python3
"""A page that cannot load is replaced by the generated error page, which
shows the failed address as text."""

import base64
import time
import urllib.parse

import e2e_support

DATA_PREFIX = "data:text/html;base64,"


def error_page(url, text, code):
    return ("<html><body bgcolor=\"white\"><h2>Failed to load URL %s with "
            "error %s (%d).</h2></body></html>" % (url, text, code))


class LoadErrorTest(e2e_support.ShellTestCase):

    def refused_url(self):
        # Markup in the address: Chromium keeps "&" in a query as it is, so
        # the page must escape it for "&lt;b&gt;" to stay text.
        return "http://127.0.0.1:%d/missing?q=&lt;b&gt;x&amp;y" % (
            e2e_support.free_port())

    def test_refused_connection_shows_the_error_page_with_the_url_as_text(self):
        url = self.refused_url()
        run = self.start("--url=" + url, "--use-views", devtools=True)
        # The error page has no title, so the caption is its address.
        window = run.window_named(lambda name: name.startswith(DATA_PREFIX),
                                  what="the error page")
        encoded = window["name"][len(DATA_PREFIX):]
        html = base64.b64decode(urllib.parse.unquote(encoded)).decode()
        escaped = url.replace("&", "&amp;")
        self.assertEqual(html, error_page(escaped, "ERR_CONNECTION_REFUSED",
                                          -102))

        # What the page shows: the address as typed, markup included.
        targets = e2e_support.wait_for(run.devtools_targets,
                                       what="the page over DevTools")
        shown = run.evaluate(targets[0], "document.body.innerText")
        self.assertEqual(
            shown.strip(),
            "Failed to load URL %s with error ERR_CONNECTION_REFUSED "
            "(-102)." % url)
        self.assertEqual(run.evaluate(targets[0],
                                      "document.querySelectorAll('b').length"),
                         0)
        run.screenshot("error-page")
        self.close_and_expect_exit(run, [window["id"]])

    def test_chrome_runtime_generates_no_error_page(self):
        url = self.refused_url()
        run = self.start("--url=" + url, "--use-views",
                         "--enable-chrome-runtime", devtools=True)
        window = run.window_named(lambda name: name != "",
                                  what="a caption")
        targets = e2e_support.wait_for(run.devtools_targets,
                                       what="the page over DevTools")
        time.sleep(2)
        self.assertFalse(any(t["url"].startswith("data:")
                             for t in run.devtools_targets()))
        self.assertFalse([w for w in run.windows()
                          if w["name"].startswith("data:")])
        self.assertEqual(len(targets), 1)
        self.close_and_expect_exit(run, [window["id"]])


if __name__ == "__main__":
    e2e_support.main()
