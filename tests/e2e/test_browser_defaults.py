#!/usr/bin/env python3
"""What pages get from the engine as from Chromium by default: the header
that names the user's languages, <a ping> sent, a PDF shown by the viewer
(and saved whole through the save dialog), and Chromium's switches on the program's command line taking effect. Pages come from a
server of this module's own, which answers with what it was sent."""

import http.server
import os
import threading
import time
import urllib.parse

import e2e_support
from e2e_support import free_port, observe, wait_for

HOST = "varnholt-e2e.test"


def minimal_pdf(text):
    """A one-page PDF document that shows |text|."""
    stream = b"BT /F1 36 Tf 72 700 Td (%s) Tj ET" % text.encode()
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
        b"/Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(stream), stream),
    ]
    out = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, xref)
    return out


PDF = minimal_pdf("Quarterly figures")

PAGES = {
    # The title says the Accept-Language header the page came with, and
    # the languages the page is told.
    "/lang": lambda headers: (
        "text/html", "<!doctype html><script>document.title = 'Lang %s / ' +"
        " navigator.languages;</script><body style='background:#eef'>" % (
            headers.get("Accept-Language") or "none").replace("'", "")),
    # A key press follows a link with a ping, as a click on it would.
    "/ping": lambda headers: (
        "text/html", """<!doctype html><title>Ping</title>
<body style="background:#eef"><a id="link" href="/landed" ping="/pinged">on</a>
<script>document.addEventListener("keydown", () =>
  document.getElementById("link").click());</script>"""),
    "/landed": lambda headers: ("text/html", "<title>Landed</title>landed"),
    # A key press follows a link to a PDF document.
    "/pdf-link": lambda headers: (
        "text/html", """<!doctype html><title>Figures</title>
<body style="background:#eef"><a id="link" href="/figures.pdf">figures</a>
<script>document.addEventListener("keydown", () =>
  document.getElementById("link").click());</script>"""),
    "/figures.pdf": lambda headers: ("application/pdf", PDF),
}


class _Handler(http.server.BaseHTTPRequestHandler):

    def answer(self):
        path = urllib.parse.urlsplit(self.path).path
        with self.server.lock:
            self.server.requests.append((self.command, path, dict(
                self.headers)))
        page = PAGES.get(path)
        if self.command == "POST" or not page:
            self.send_response(204 if self.command == "POST" else 404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        content_type, body = page(self.headers)
        if isinstance(body, str):
            body = body.encode()
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.answer()

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        self.rfile.read(length)
        self.answer()

    def log_message(self, *args):
        pass


class EchoServer:
    """Serves PAGES on 127.0.0.1 and keeps every request it was sent."""

    def __init__(self):
        self._httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                                      _Handler)
        self._httpd.lock = threading.Lock()
        self._httpd.requests = []
        self.port = self._httpd.server_address[1]
        threading.Thread(target=self._httpd.serve_forever, daemon=True).start()

    def url(self, path, host="127.0.0.1"):
        return "http://%s:%d%s" % (host, self.port, path)

    def requests(self, command=None, path=None):
        with self._httpd.lock:
            return [r for r in self._httpd.requests
                    if (command is None or r[0] == command) and
                    (path is None or r[1] == path)]

    def close(self):
        self._httpd.shutdown()
        self._httpd.server_close()


class BrowserDefaultsTest(e2e_support.ShellTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.session.name_downloads_folder()

    def setUp(self):
        self.server = EchoServer()
        self.addCleanup(self.server.close)

    def caption_starting(self, run, start):
        return run.window_named(lambda name: name.startswith(start),
                                what="a window captioned %r..." % start)

    def test_the_user_s_languages_are_named_to_every_server(self):
        run = self.start("--url=" + self.server.url("/lang"), env={
            "LANG": "de_DE.UTF-8", "LANGUAGE": "de_DE:fr"})
        window = self.caption_starting(run, "Lang ")
        if e2e_support.ENGINE == "qt":
            self.assertEqual(window["name"],
                             "Lang de-DE,de;q=0.9,fr;q=0.8,en;q=0.7 / "
                             "de-DE,de,fr,en")
        else:
            # Chromium names the languages of its own user interface, which
            # follows only installed locales.
            self.assertFalse(window["name"].startswith("Lang none"))
        self.close_and_expect_exit(run, [window["id"]])

    def test_a_link_s_ping_is_sent_when_it_is_followed(self):
        run = self.start("--url=" + self.server.url("/ping"))
        window = self.caption_starting(run, "Ping")
        run.wait_drawn(window)
        run.focus_and_keys(window["id"], "space")
        run.wait_caption(window["id"], "Landed")
        pings = wait_for(lambda: self.server.requests("POST", "/pinged"),
                         what="the ping")
        self.assertEqual(pings[0][2].get("Ping-To"),
                         self.server.url("/landed"))
        self.close_and_expect_exit(run, [window["id"]])

    def test_a_pdf_is_shown_in_the_viewer_not_downloaded(self):
        run = self.start("--url=" + self.server.url("/pdf-link"))
        window = self.caption_starting(run, "Figures")
        run.wait_drawn(window)
        run.focus_and_keys(window["id"], "space")
        # The viewer captions the window with the document's name, and its
        # toolbar is dark across the top.
        run.wait_caption(window["id"], "figures.pdf")
        wait_for(lambda: sum(run.pixel("pdf-shown", window["x"] + 200,
                                       window["y"] + 12)) < 300,
                 what="the viewer's toolbar")
        self.assertNotIn("Save File", [w["name"] for w in run.windows()])
        self.assertEqual(len(self.server.requests("GET", "/figures.pdf")), 1)
        if e2e_support.ENGINE == "qt":
            # Qt's viewer has no save button of its own: "Save page", the
            # last entry of the page's menu, saves the document itself
            # through the save dialog.
            run.click(window, dx=600, dy=300, button=3)
            menu = run.window_named(
                lambda name: name == "varnholt", what="the page's menu")
            run.xdotool("mousemove", menu["x"] + 40,
                        menu["y"] + menu["height"] - 12)
            time.sleep(0.3)
            run.xdotool("click", 1)
            dialog = run.window_named(lambda name: name == "Save File",
                                      what="the save dialog")
            run.focus_and_keys(dialog["id"], "Return")
            run.wait_window_gone(dialog["id"])
            saved = os.path.join(self.session.downloads_dir(), "figures.pdf")
            self.addCleanup(lambda: os.path.exists(saved) and
                            os.remove(saved))

            def saved_whole():
                try:
                    with open(saved, "rb") as f:
                        return f.read() == PDF
                except OSError:
                    return False
            wait_for(saved_whole, what="the document saved whole")
        self.close_and_expect_exit(run, [window["id"]])

    def test_chromium_s_switches_on_the_command_line_take_effect(self):
        # Also beside switches in the variable that Qt WebEngine then reads
        # them from instead of the command line.
        for env in ({}, {"QTWEBENGINE_CHROMIUM_FLAGS": "--v=0"}):
            with self.subTest(env=env):
                # The name is found nowhere but in the rule the switch gives.
                devtools = free_port()
                run = self.start(
                    "--url=" + self.server.url("/lang", host=HOST),
                    "--host-resolver-rules=MAP %s 127.0.0.1" % HOST,
                    "--remote-debugging-port=%d" % devtools, env=env)
                window = self.caption_starting(run, "Lang ")
                pages = wait_for(lambda: observe.devtools_pages(devtools),
                                 what="remote debugging on the port asked for")
                self.assertEqual([p["url"] for p in pages],
                                 [self.server.url("/lang", host=HOST)])
                self.close_and_expect_exit(run, [window["id"]])


if __name__ == "__main__":
    e2e_support.main()
