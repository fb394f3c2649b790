#!/usr/bin/env python3
"""HTTP sign-in: a page behind "WWW-Authenticate: Basic" (or a proxy that
asks with 407) gets a sign-in dialog naming the host and the realm. The
right user name and password load the page, sent once; Cancel shows the
server's own 401 page; refused credentials are asked again, a few times;
and no request ever carries credentials the user did not type. A close
request on the window wins over the dialog.

While the dialog is open every page of the program is paused (Qt wants the
answer from inside Chromium's own task; platform/engines/qt/qt_sign_in.h):
the tests read the outcome off window captions and the server's log."""

import base64
import http.server
import os
import subprocess
import threading
import time

import e2e_support
from e2e_support import wait_for


def focused_window(run):
    """The window that has the keyboard, as the X server says."""
    found = subprocess.run(
        ["xdotool", "getwindowfocus"], capture_output=True, text=True,
        env=dict(os.environ, DISPLAY=run.session.display))
    return int(found.stdout) if found.stdout.strip().isdigit() else None


def basic(user, password):
    """The Authorization header of a Basic sign-in."""
    return "Basic " + base64.b64encode(
        ("%s:%s" % (user, password)).encode()).decode()


USER, PASSWORD = "ann", "s3cret"
RIGHT = basic(USER, PASSWORD)
# What the program sent before: an empty user name and password.
EMPTY = basic("", "")
REALM = "Staff <b>area</b>"


class _Handler(http.server.BaseHTTPRequestHandler):
    """/staff/...: a protected area. An absolute address in the request
    line: a proxy that wants its own credentials first."""

    def do_GET(self):
        server = self.server
        with server.lock:
            server.requests.append(
                (self.path, self.headers.get("Authorization"),
                 self.headers.get("Proxy-Authorization")))
        if self.path.startswith("http://"):
            if self.headers.get("Proxy-Authorization") == RIGHT:
                self.reply(200, "Intranet", "Through the proxy.")
            else:
                self.reply(407, "Proxy refused", "The proxy's own page.",
                           ("Proxy-Authenticate", 'Basic realm="Office"'))
        elif self.path.startswith("/staff/"):
            if self.headers.get("Authorization") == RIGHT:
                title = ("Staff area" if self.path == "/staff/" else
                         "Staff: " + self.path)
                self.reply(200, title, "Welcome, " + USER + ".")
            else:
                self.reply(401, "Sign-in refused", "The server's own page.",
                           ("WWW-Authenticate", 'Basic realm="%s"' % REALM))
        else:
            self.reply(404, "Not here", "")

    def reply(self, status, title, text, header=None):
        body = ("<!doctype html><title>%s</title><p>%s" %
                (title, text)).encode()
        self.send_response(status)
        if header:
            self.send_header(*header)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class AuthServer:

    def __init__(self):
        self._httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                                      _Handler)
        self._httpd.lock = threading.Lock()
        self._httpd.requests = []
        self.port = self._httpd.server_address[1]
        threading.Thread(target=self._httpd.serve_forever,
                         daemon=True).start()

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def requests(self, path_start=""):
        """(path, Authorization, Proxy-Authorization) of each request."""
        with self._httpd.lock:
            return [r for r in self._httpd.requests
                    if r[0].startswith(path_start)]

    def close(self):
        self._httpd.shutdown()
        self._httpd.server_close()


@e2e_support.engines("qt", instead="Chromium asks for the sign-in itself, "
                     "in its own dialog inside the page's window, not the "
                     "shell's sign-in dialog (ChromiumSignInTest answers it)")
class SignInTest(e2e_support.ShellTestCase):

    def setUp(self):
        self.server = AuthServer()
        self.addCleanup(self.server.close)

    def tearDown(self):
        # Whatever happened, the program never made up credentials.
        for path, authorization, proxy in self.server.requests():
            self.assertNotEqual(authorization, EMPTY, path)
            self.assertNotEqual(proxy, EMPTY, path)

    def dialog(self, run, timeout=20):
        return run.window_named(lambda name: name == "Sign in", timeout,
                                what="the sign-in dialog")

    def type_into(self, run, dialog, *steps):
        """Focuses |dialog| and types: plain text, or ("key", name)."""
        run.xdotool("windowfocus", "--sync", dialog["id"])
        for step in steps:
            if isinstance(step, tuple):
                run.xdotool("key", step[1])
            else:
                run.xdotool("type", "--delay", "20", step)

    def sign_in(self, run, dialog, user, password):
        self.type_into(run, dialog, ("key", "alt+u"), ("key", "ctrl+a"), user,
                       ("key", "alt+p"), ("key", "ctrl+a"), password,
                       ("key", "Return"))
        run.wait_window_gone(dialog["id"], 10, what="the dialog to go")

    def test_the_right_credentials_load_the_page_sent_once(self):
        for switches in [("--use-views",), ()]:
            with self.subTest(switches=switches):
                before = len(self.server.requests())
                run = self.start("--url=" + self.server.url("/staff/"),
                                 *switches, devtools=True)
                dialog = self.dialog(run)
                if switches:
                    run.screenshot("sign-in-dialog")
                # Nothing typed: the dialog sends nothing (the server's log
                # would show empty credentials).
                self.type_into(run, dialog, ("key", "Return"))
                self.sign_in(run, dialog, USER, PASSWORD)
                window = run.window_named(lambda name: name == "Staff area")
                sent = [r for r in self.server.requests()[before:]
                        if r[0] == "/staff/" and r[1] is not None]
                self.assertEqual([r[1] for r in sent], [RIGHT])
                # Held for the run: another page of the area opens unasked.
                page = run.wait_page(lambda url: url.endswith("/staff/"))
                run.evaluate(page, "location.href = '/staff/2'")
                run.wait_caption(window["id"], "Staff: /staff/2")
                self.assertEqual(
                    [r[1] for r in self.server.requests()[before:]
                     if r[0] == "/staff/2"], [RIGHT])
                self.assertFalse(any(w["name"] == "Sign in"
                                     for w in run.windows()))
                self.close_and_expect_exit(run, [window["id"]])

    def test_cancel_shows_the_servers_own_page(self):
        run = self.start("--url=" + self.server.url("/staff/"), "--use-views")
        dialog = self.dialog(run)
        self.type_into(run, dialog, ("key", "Escape"))
        window = run.window_named(lambda name: name == "Sign-in refused")
        self.assertFalse(any(r[1] for r in self.server.requests()))
        self.close_and_expect_exit(run, [window["id"]])

    def test_refused_credentials_are_asked_again_a_few_times(self):
        run = self.start("--url=" + self.server.url("/staff/"))
        for attempt in range(3):
            dialog = self.dialog(run)
            if attempt == 1:
                run.screenshot("sign-in-again")
            self.sign_in(run, dialog, USER, "wrong%d" % attempt)
        # Then the server's page, and no more questions.
        window = run.window_named(lambda name: name == "Sign-in refused")
        sent = [r[1] for r in self.server.requests("/staff/") if r[1]]
        self.assertEqual(sent, [basic(USER, "wrong%d" % i) for i in range(3)])
        self.assertFalse(any(w["name"] == "Sign in" for w in run.windows()))
        self.close_and_expect_exit(run, [window["id"]])

    def test_a_held_enter_does_not_answer_the_dialog_that_asks_again(self):
        # Refused credentials sent with an Enter the user holds down: the
        # key repeats into the dialog that asks again, which offers the
        # user name with an empty password. Those repeats are no answer.
        run = self.start("--url=" + self.server.url("/staff/"))
        dialog = self.dialog(run)
        self.type_into(run, dialog, ("key", "alt+u"), ("key", "ctrl+a"), USER,
                       ("key", "alt+p"), ("key", "ctrl+a"), "wrong")
        run.xdotool("keydown", "Return")
        try:
            retry = wait_for(
                lambda: next((w for w in run.windows()
                              if w["name"] == "Sign in" and
                              w["id"] != dialog["id"]), None),
                20, what="the dialog that asks again")
            wait_for(lambda: focused_window(run) == retry["id"], 10,
                     what="the dialog that asks again to have the keyboard")
            # The user's hold: past the display's auto-repeat delay (660 ms)
            # and then some 20 repeats, each sent to that dialog.
            time.sleep(1.5)
        finally:
            # A key left down would swallow the next press of it.
            run.xdotool("keyup", "Return")
        self.assertIn(retry["id"], [w["id"] for w in run.windows()],
                      "the repeats answered the dialog")
        # The user then types the right password into it; the key events
        # reach the program in order, after the repeats.
        self.sign_in(run, retry, USER, PASSWORD)
        window = run.window_named(lambda name: name == "Staff area")
        sent = [r[1] for r in self.server.requests("/staff/") if r[1]]
        self.assertEqual(sent, [basic(USER, "wrong"), RIGHT])
        self.close_and_expect_exit(run, [window["id"]])

    def test_a_proxy_asks_in_the_same_dialog(self):
        run = self.start(
            "--url=http://intranet.test/", "--use-views",
            env={"QTWEBENGINE_CHROMIUM_FLAGS":
                 "--proxy-server=http://127.0.0.1:%d" % self.server.port})
        dialog = self.dialog(run)
        run.screenshot("sign-in-proxy")
        self.sign_in(run, dialog, USER, PASSWORD)
        window = run.window_named(lambda name: name == "Intranet")
        sent = [r[2] for r in self.server.requests("http://intranet.test/")
                if r[0] == "http://intranet.test/" and r[2]]
        self.assertEqual(sent, [RIGHT])
        self.close_and_expect_exit(run, [window["id"]])

    def test_close_wins_over_the_dialog(self):
        for switches in [("--use-views",), ()]:
            with self.subTest(switches=switches):
                run = self.start("--url=" + self.server.url("/staff/"),
                                 *switches)
                self.dialog(run)
                window = run.window_named(lambda name: name != "Sign in")
                run.close_window(window["id"])
                self.expect_exit(run)



@e2e_support.engines("chromium", instead="SignInTest answers the shell's "
                     "own sign-in dialog")
class ChromiumSignInTest(e2e_support.ShellTestCase):
    """With the chromium engine Chromium asks for the sign-in in its own
    dialog inside the page's window: the user's answer reaches the server
    once and holds for the run, and a cancel shows the server's page."""

    setUp = SignInTest.setUp
    tearDown = SignInTest.tearDown

    def asked(self, run):
        window = run.wait_windows(1)[0]
        run.wait_page_dialog(window)
        run.screenshot("sign-in-dialog")
        return window

    def test_the_right_credentials_load_the_page_sent_once(self):
        run = self.start("--url=" + self.server.url("/staff/"),
                         "--use-views", devtools=True)
        window = self.asked(run)
        # The user name has the focus, Sign in is the default button.
        run.answer_page_dialog(window, *(
            ["type:" + USER, "Tab", "type:" + PASSWORD, "Return"]))
        run.wait_caption(window["id"], "Staff area")
        self.assertEqual([r[1] for r in self.server.requests()
                          if r[0] == "/staff/" and r[1] is not None], [RIGHT])
        # Held for the run: another page of the area opens unasked.
        page = run.wait_page(lambda url: url.endswith("/staff/"))
        run.evaluate(page, "location.href = '/staff/2'")
        run.wait_caption(window["id"], "Staff: /staff/2")
        self.assertEqual([r[1] for r in self.server.requests()
                          if r[0] == "/staff/2"], [RIGHT])
        self.assertFalse(run.page_dialog_shown(window))
        self.close_and_expect_exit(run, [window["id"]])

    def test_cancel_shows_the_servers_own_page(self):
        run = self.start("--url=" + self.server.url("/staff/"), "--use-views")
        window = self.asked(run)
        run.answer_page_dialog(window, "Escape")
        run.wait_caption(window["id"], "Sign-in refused")
        self.assertFalse(any(r[1] for r in self.server.requests()))
        self.close_and_expect_exit(run, [window["id"]])


if __name__ == "__main__":
    e2e_support.main()
