#!/usr/bin/env python3
"""A page's permission requests: each one is answered. Notifications,
location, camera and microphone are asked in a bar across the top of the
page's window (Allow / Block), and the answer holds for the origin during
the run; what the machine cannot give, and every other kind, is refused
without asking. Allowed notifications reach the desktop's notification
service (a real one, on a message bus of the test's own), and a click on
one raises the page's window.

The bar's presence is read off the page: it takes its height from the
page's viewport. Camera and microphone come from Chromium's fake capture
devices; without them the machine has none."""

import os
import signal
import subprocess

import e2e_support
from e2e_support import wait_for

FAKE_DEVICES = {"QTWEBENGINE_CHROMIUM_FLAGS":
                "--use-fake-device-for-media-stream"}
NOTIFICATION_DAEMON = "/usr/lib/notification-daemon/notification-daemon"

# What the page hears for each kind the user is asked about, allowed and
# blocked. Location: the bus has no location service, so an allowed page
# gets an error too, but it holds the permission.
ASKED = [
    ("notifications", "granted", "denied"),
    ("location", "error 1 granted", "error 1 denied"),
    ("camera", "allowed video", "NotAllowedError"),
    ("microphone", "allowed audio", "NotAllowedError"),
]


class PrivateBus:
    """A D-Bus message bus of the test's own, serving a run as its session
    and its system bus. It starts no service on demand: only those the
    test starts are there."""

    def __init__(self, session, name):
        self.session = session
        self._processes = []
        path = os.path.join(session.runtime_dir, name)
        config = os.path.join(session.work, name + ".conf")
        with open(config, "w") as f:
            f.write(
                '<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus '
                'Configuration 1.0//EN" "http://www.freedesktop.org/'
                'standards/dbus/1.0/busconfig.dtd">\n'
                "<busconfig><type>session</type>"
                "<listen>unix:path=%s</listen><auth>EXTERNAL</auth>"
                # The policy of Debian's own session bus.
                '<policy context="default">'
                '<allow send_destination="*" eavesdrop="true"/>'
                '<allow eavesdrop="true"/><allow own="*"/>'
                "</policy></busconfig>\n" % path)
        self.start(["dbus-daemon", "--nofork", "--config-file=" + config])
        wait_for(lambda: os.path.exists(path), 10, what="the message bus")
        address = "unix:path=" + path
        self.env = {"DBUS_SESSION_BUS_ADDRESS": address,
                    "DBUS_SYSTEM_BUS_ADDRESS": address}

    def start(self, argv, output=subprocess.DEVNULL):
        """Starts |argv| as the test user, on this bus once it is up."""
        env = self.session.environment()
        env.update(getattr(self, "env", {}))
        process = subprocess.Popen(
            self.session.user_command(argv, env), stdout=output,
            stderr=subprocess.STDOUT, start_new_session=True)
        self._processes.append(process)
        return process

    def start_notification_service(self):
        """The desktop's notification daemon, and a log of the calls it
        gets; answers the log's path."""
        log = os.path.join(self.session.work, "notify-calls.log")
        with open(log, "w") as output:
            self.start(["dbus-monitor", "--address",
                        self.env["DBUS_SESSION_BUS_ADDRESS"],
                        "type='method_call',"
                        "interface='org.freedesktop.Notifications'"], output)
        self.start([NOTIFICATION_DAEMON])
        return log

    def close(self):
        for process in reversed(self._processes):
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            process.wait()


@e2e_support.engines("qt", instead="Chromium asks with its own permission "
                     "prompts, not the shell's permission bar, and takes its "
                     "fake devices from its own switches, not "
                     "QTWEBENGINE_CHROMIUM_FLAGS")
class PermissionTest(e2e_support.ShellTestCase):

    def open_page(self, *switches, env=None, path="permissions.html"):
        run = self.start("--url=" + self.session.server.url(path), *switches,
                         devtools=True, env=env)
        page = run.wait_page(lambda url: "permissions" in url)
        window = run.wait_windows(1)[0]
        # The page fills the window, once it has been laid out in it.
        self.full_height = window["height"]
        wait_for(lambda: not self.bar_shown(run, page), 10,
                 what="the page to fill its window")
        return run, page, window

    def with_bus(self, service=False):
        bus = PrivateBus(self.session, "bus-%d" % id(self))
        self.addCleanup(bus.close)
        log = bus.start_notification_service() if service else None
        return bus, log

    def bar_shown(self, run, page):
        return run.evaluate(page, "innerHeight") < self.full_height

    def results(self, run, page):
        return run.evaluate(page, "results")

    def ask(self, run, page, what):
        """Asks for |what|; answers how many results the page had then."""
        count = len(self.results(run, page))
        run.evaluate(page, "ask(%r)" % what)
        return count

    def heard(self, run, page, count, what):
        """Waits for the page's answer after |count| results: every
        request settles (bounded by the harness's wait, generous for a
        loaded machine; a request left pending never settles)."""
        results = wait_for(
            lambda: (lambda r: r if len(r) > count else None)(
                self.results(run, page)), what="the answer to " + what)
        self.assertTrue(results[count].startswith(what + ": "), results)
        return results[count].split(": ", 1)[1]

    def answer_bar(self, run, page, window, key, screenshot=None):
        """Answers the question shown with its access key. The bar takes
        keys only once it has been seen for a moment: pressed until it
        goes."""
        wait_for(lambda: self.bar_shown(run, page), what="the question")
        if screenshot:
            run.screenshot(screenshot)

        def press():
            run.focus_and_keys(window["id"], key)
            try:
                wait_for(lambda: not self.bar_shown(run, page), 1)
                return True
            except AssertionError:
                return False
        wait_for(press, 10, interval=0, what="the question to go")

    def test_each_kind_is_asked_and_the_answer_holds_for_the_run(self):
        bus, _ = self.with_bus(service=True)
        env = dict(bus.env, **FAKE_DEVICES)
        for switches, key, index in [(("--use-views",), "alt+a", 1),
                                     ((), "alt+b", 2)]:
            run, page, window = self.open_page(*switches, env=env)
            answers = {}
            for row in ASKED:
                with self.subTest(switches=switches, kind=row[0]):
                    count = self.ask(run, page, row[0])
                    self.answer_bar(run, page, window, key,
                                    "question-%s-%d" % (row[0], index))
                    answers[row[0]] = self.heard(run, page, count, row[0])
                    self.assertEqual(answers[row[0]], row[index])
            # Asked again, each is answered at once as before, and so are
            # camera and microphone together.
            both = "allowed audio+video" if index == 1 else "NotAllowedError"
            for what, expected in [(row[0], row[index]) for row in ASKED] + [
                    ("camera and microphone", both)]:
                with self.subTest(switches=switches, again=what):
                    count = self.ask(run, page, what)
                    self.assertEqual(self.heard(run, page, count, what),
                                     expected)
                    self.assertFalse(self.bar_shown(run, page))
            self.close_and_expect_exit(run, [window["id"]])

    def test_what_cannot_be_given_is_refused_without_asking(self):
        # No message bus: no notification service, and no system bus for
        # the location source. No capture device. And the kinds that are
        # never asked about.
        run, page, window = self.open_page("--use-views")
        for what, expected in [("notifications", "denied"),
                               ("location", "error 1 denied"),
                               ("camera", "NotFoundError"),
                               ("microphone", "NotFoundError"),
                               ("clipboard", "NotAllowedError"),
                               ("screen", "NotAllowedError")]:
            with self.subTest(what):
                count = self.ask(run, page, what)
                self.assertEqual(self.heard(run, page, count, what), expected)
                self.assertFalse(self.bar_shown(run, page))
        self.close_and_expect_exit(run, [window["id"]])

        # A bus without a notification service: still not asked.
        bus, _ = self.with_bus()
        run, page, window = self.open_page(env=bus.env)
        count = self.ask(run, page, "notifications")
        self.assertEqual(self.heard(run, page, count, "notifications"),
                         "denied")
        self.assertFalse(self.bar_shown(run, page))
        self.close_and_expect_exit(run, [window["id"]])

    def test_a_page_may_write_to_the_clipboard_but_not_read_it(self):
        # As in Chromium, a page's "Copy" needs nobody's leave; reading
        # what the user copied elsewhere is refused (above).
        run, page, window = self.open_page()
        # The page has the keys (a page may write only then).
        run.click(window)
        wait_for(lambda: run.evaluate(page, "document.hasFocus()"),
                 what="the page to have the keys")
        count = self.ask(run, page, "copy")
        self.assertEqual(self.heard(run, page, count, "copy"), "written")
        self.assertFalse(self.bar_shown(run, page))
        clipboard = subprocess.run(
            ["xclip", "-display", self.session.display, "-o", "-selection",
             "clipboard"], capture_output=True, text=True, timeout=10)
        self.assertEqual(clipboard.stdout, "Copied by the page")
        count = self.ask(run, page, "clipboard")
        self.assertEqual(self.heard(run, page, count, "clipboard"),
                         "NotAllowedError")
        self.close_and_expect_exit(run, [window["id"]])

    def test_a_notification_reaches_the_desktop_and_a_click_raises_its_window(
            self):
        bus, calls = self.with_bus(service=True)
        run, page, window = self.open_page("--use-views", env=bus.env)
        count = self.ask(run, page, "notifications")
        self.answer_bar(run, page, window, "alt+a")
        self.assertEqual(self.heard(run, page, count, "notifications"),
                         "granted")

        # Another window comes over the page's.
        run.evaluate(page, "void window.open('title.html', 'other')")
        other = run.window_named(lambda name: name == "Start")
        ours = [window["id"], other["id"]]
        self.assertEqual(self.topmost(run, ours), other["id"])

        count = len(self.results(run, page))
        run.evaluate(page, "notify('Lunch <b>today</b>', 'Soup & <i>bread</i>')")
        self.assertEqual(self.heard(run, page, count, "notification"), "shown")
        bubble = run.window_named(lambda name: name == "Notification", 10,
                                  what="the notification on the desktop")
        run.screenshot("notification")
        with open(calls) as log:
            notify = log.read()
        # The page's words as text; the site named before them.
        self.assertIn('string "Lunch <b>today</b>"', notify)
        self.assertIn('string "127.0.0.1:%d\nSoup &amp; &lt;i&gt;bread'
                      '&lt;/i&gt;"' % self.session.server.port, notify)

        run.click(bubble, dx=bubble["width"] // 2, dy=bubble["height"] // 2)
        self.assertEqual(self.heard(run, page, count + 1, "notification"),
                         "clicked")
        wait_for(lambda: self.topmost(run, ours) == window["id"], 10,
                 what="the page's window to be raised")
        wait_for(lambda: "notification: closed" in self.results(run, page),
                 what="the page to hear it closed")

        # One left on the desktop goes with the program.
        run.evaluate(page, "notify('Still there', '')")
        bubble = run.window_named(lambda name: name == "Notification", 10,
                                  what="the second notification")
        self.close_and_expect_exit(run, [window["id"], other["id"]])
        run.wait_window_gone(bubble["id"], 10,
                             what="the notification to leave the desktop")

    def topmost(self, run, window_ids):
        """Which of |window_ids| is stacked above the others."""
        stacked = [w["id"] for w in run.windows() if w["id"] in window_ids]
        return stacked[-1] if stacked else None

    def test_close_wins_over_an_open_question(self):
        for switches in [("--use-views",), ()]:
            with self.subTest(switches=switches):
                run, page, window = self.open_page(*switches, env=FAKE_DEVICES)
                self.ask(run, page, "camera")
                wait_for(lambda: self.bar_shown(run, page),
                         what="the question")
                self.close_and_expect_exit(run, [window["id"]])

    def test_the_question_of_a_document_that_went_is_taken_down(self):
        run, page, window = self.open_page("--use-views", env=FAKE_DEVICES)
        self.ask(run, page, "camera")
        wait_for(lambda: self.bar_shown(run, page), what="the question")
        run.evaluate(page, "location.href = 'permissions.html?next'")
        page = run.wait_page(lambda url: url.endswith("?next"))
        wait_for(lambda: not self.bar_shown(run, page),
                 what="the question to go")
        # The next document's request is not held behind the one that went.
        count = self.ask(run, page, "camera")
        self.answer_bar(run, page, window, "alt+a")
        self.assertEqual(self.heard(run, page, count, "camera"),
                         "allowed video")
        self.close_and_expect_exit(run, [window["id"]])


if __name__ == "__main__":
    e2e_support.main()
