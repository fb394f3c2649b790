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
devices; without them the machine has none. The bar takes no access keys:
F6 takes the keys to it (to Block), Shift+Tab goes to Allow, Enter
answers, Esc blocks.

Frames of other sites are served on other ports and addresses
(localhost, 127.0.0.2): a frame asks only what the page allows it, and
its answers hold inside that page only."""

import json
import os
import signal
import subprocess
import time

import e2e_support
from e2e_support import ENGINE, wait_for

FAKE_DEVICES = {"QTWEBENGINE_CHROMIUM_FLAGS":
                "--use-fake-device-for-media-stream"}
NOTIFICATION_DAEMON = "/usr/lib/notification-daemon/notification-daemon"
# The keys that answer the question shown.
ALLOW = ("F6", "shift+Tab", "Return")
BLOCK = ("F6", "Return")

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


class QuestionCase(e2e_support.ShellTestCase):
    """What the tests of permission questions share (no tests itself)."""

    def open_page(self, *switches, env=None, path="permissions.html",
                  address=None, named="permissions"):
        """Starts on |address| (else the server's |path|), whose page's
        address has |named| in it."""
        run = self.start("--url=" + (address or self.session.server.url(path)),
                         *switches, devtools=True, env=env)
        page = run.wait_page(lambda url: named in url)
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

    def answer_bar(self, run, page, window, keys, screenshot=None):
        """Answers the question shown with |keys| (ALLOW or BLOCK). The bar
        takes keys only once it has been seen for a moment: pressed until
        it goes."""
        wait_for(lambda: self.bar_shown(run, page), what="the question")
        if screenshot:
            run.screenshot(screenshot)

        def press():
            run.focus_and_keys(window["id"], *keys)
            try:
                wait_for(lambda: not self.bar_shown(run, page), 1)
                return True
            except AssertionError:
                return False
        wait_for(press, 10, interval=0, what="the question to go")



@e2e_support.engines("qt", instead="Chromium asks with its own permission "
                     "prompts, not the shell's permission bar, and takes its "
                     "fake devices from its own switches, not "
                     "QTWEBENGINE_CHROMIUM_FLAGS")
class PermissionTest(QuestionCase):

    def test_each_kind_is_asked_and_the_answer_holds_for_the_run(self):
        bus, _ = self.with_bus(service=True)
        env = dict(bus.env, **FAKE_DEVICES)
        for switches, key, index in [(("--use-views",), ALLOW, 1),
                                     ((), BLOCK, 2)]:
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
        self.answer_bar(run, page, window, ALLOW)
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
        self.answer_bar(run, page, window, ALLOW)
        self.assertEqual(self.heard(run, page, count, "camera"),
                         "allowed video")
        self.close_and_expect_exit(run, [window["id"]])

    def test_no_key_a_page_can_name_answers_the_question(self):
        # The page asks its user to press Alt+A, Alt+B, Enter or Space
        # (its own shortcuts): none of them answers the question.
        run, page, window = self.open_page(env=FAKE_DEVICES)
        count = self.ask(run, page, "camera")
        wait_for(lambda: self.bar_shown(run, page), what="the question")
        time.sleep(1)  # Past the moment the bar takes no keys.
        run.focus_and_keys(window["id"], "alt+a", "alt+b", "Return", "space",
                           "Escape")
        time.sleep(1)
        self.assertTrue(self.bar_shown(run, page))
        self.assertEqual(len(self.results(run, page)), count)
        # F6 then Esc: blocked.
        self.answer_bar(run, page, window, ("F6", "Escape"))
        self.assertEqual(self.heard(run, page, count, "camera"),
                         "NotAllowedError")
        self.close_and_expect_exit(run, [window["id"]])

    def test_the_question_is_whole_in_the_smallest_popup(self):
        # A frame's question, the longest there is (two origins, two
        # devices), in a popup of 100 by 100: the window grows to hold it,
        # the question over its buttons.
        other = self.session.another_server()
        run, page, window = self.open_page(env=FAKE_DEVICES)
        run.evaluate(page, "void window.open('frames.html?small', '', "
                     "'width=100,height=100')")
        popup = run.devtools_page(lambda url: url.endswith("?small"),
                                  what="the small popup")
        wait_for(lambda: run.evaluate(popup, "document.readyState") ==
                 "complete", what="the popup's page")
        wait_for(lambda: len(run.windows()) == 2, what="the popup's window")
        small = [w for w in run.windows() if w["id"] != window["id"]][0]
        self.assertLessEqual(small["width"], 160)
        add = ("frame('call', %s, 'camera; microphone').then("
               "n => results.push("
               "'loaded ' + n)), 0" % json.dumps(other.url("permissions.html")))

        def frame_loaded():
            # (Added again if a script run as the popup's first document
            # gave way to its page went with that document.)
            state = run.evaluate(
                popup, "results.length ? 'loaded' : "
                "document.getElementsByName('call').length ? 'coming' : ''")
            if not state:
                run.evaluate(popup, add)
            return state == "loaded"
        wait_for(frame_loaded, what="the frame in the popup")
        run.evaluate(popup, "askIn('call', 'camera and microphone')")
        grown = wait_for(lambda: [w for w in run.windows()
                                  if w["id"] == small["id"] and
                                  w["width"] >= 180 and w["height"] >= 100],
                         10, what="the popup to grow")[0]
        time.sleep(1)
        run.screenshot("question-in-small-popup")
        # Narrow as it is, the window holds the question in lines of text
        # over a row of buttons: not one line's height, cut.
        grown = [w for w in run.windows() if w["id"] == small["id"]][0]
        self.assertLessEqual(grown["width"], 320)
        bar = grown["height"] - run.evaluate(popup, "innerHeight")
        self.assertGreaterEqual(bar, 60)

        def answered():
            results = run.evaluate(popup, "results")
            if len(results) > 1:
                return results
            run.focus_and_keys(grown["id"], *ALLOW)
            time.sleep(0.5)
        self.assertEqual(wait_for(answered, what="the answer")[1],
                         "call camera and microphone: allowed audio+video")
        self.close_and_expect_exit(run, [grown["id"], window["id"]])


class FramesCase(QuestionCase):
    """Frames of other sites inside the page (frames.html), each a
    permissions.html that asks what it is told to (no tests itself)."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.other_port = cls.session.another_server()
        cls.other_site = cls.session.another_server("127.0.0.2")

    def open_frames(self, env, top=None):
        top = top or self.session.server.url("frames.html")
        # Capture devices for Chromium, which otherwise says there are none
        # before it looks at the policy.
        switches = (["--use-fake-device-for-media-stream"]
                    if ENGINE == "chromium" else [])
        return self.open_page(*switches, env=env, address=top, named="frames")

    def add_frame(self, run, page, name, address, allow=None):
        count = len(self.results(run, page))
        run.evaluate(page, "frame(%s, %s, %s).then(n => results.push("
                     "'loaded ' + n)), 0" % (json.dumps(name),
                                             json.dumps(address),
                                             json.dumps(allow)))
        wait_for(lambda: "loaded " + name in self.results(run, page)[count:],
                 what="the frame " + name)

    def ask_in(self, run, page, name, what):
        count = len(self.results(run, page))
        run.evaluate(page, "askIn(%s, %s)" % (json.dumps(name),
                                              json.dumps(what)))
        return count

    def heard_in(self, run, page, count, name, what):
        prefix = "%s %s: " % (name, what)
        found = wait_for(lambda: [r for r in self.results(run, page)[count:]
                                  if r.startswith(prefix)],
                         what="the answer to %s in %s" % (what, name))
        return found[0][len(prefix):]

    def refused_unasked(self, run, page):
        """A page full of third parties' frames, none allowed anything by
        the page: each request of each is refused at once, and nothing is
        asked."""
        third_party = self.session.server.url("permissions.html",
                                              host="localhost")
        names = ["ad%d" % i for i in range(12)]
        for name in names:
            self.add_frame(run, page, name, third_party)
        for what, refused in [("camera", "NotAllowedError"),
                              ("microphone", "NotAllowedError"),
                              ("notifications", "denied")]:
            with self.subTest(what):
                counts = {name: self.ask_in(run, page, name, what)
                          for name in names}
                for name in names:
                    self.assertEqual(
                        self.heard_in(run, page, counts[name], name, what),
                        refused)
                if ENGINE == "qt":
                    self.assertFalse(self.bar_shown(run, page))


class FrameRefusalTest(FramesCase):
    """What every engine refuses a third party's frame without asking."""

    def test_third_party_frames_are_refused_unasked(self):
        run, page, window = self.open_frames(FAKE_DEVICES)
        self.refused_unasked(run, page)
        self.close_and_expect_exit(run, [window["id"]])


@e2e_support.engines("qt", instead="Chromium asks with its own permission "
                     "prompts, not the shell's permission bar, and takes its "
                     "fake devices from its own switches, not "
                     "QTWEBENGINE_CHROMIUM_FLAGS")
class FramePermissionTest(FramesCase):
    """What a frame is asked, and where its answers hold."""

    def test_third_party_frames_ask_only_what_the_page_allows_them(self):
        bus, _ = self.with_bus(service=True)
        run, page, window = self.open_frames(dict(bus.env, **FAKE_DEVICES))
        self.refused_unasked(run, page)
        # A frame of another origin that the page allows the camera
        # (allow="camera") is asked about, as is the page's own.
        allowed = self.other_port.url("permissions.html")
        self.add_frame(run, page, "call", allowed, "camera")
        count = self.ask_in(run, page, "call", "camera")
        self.answer_bar(run, page, window, ALLOW, "question-of-a-frame")
        self.assertEqual(self.heard_in(run, page, count, "call", "camera"),
                         "allowed video")
        # ... but not its notifications, which no policy gives a frame.
        count = self.ask_in(run, page, "call", "notifications")
        self.assertEqual(
            self.heard_in(run, page, count, "call", "notifications"),
            "denied")
        self.assertFalse(self.bar_shown(run, page))

        # Its answer holds there, and only there: the same frame inside
        # another site's page is asked again.
        count = self.ask_in(run, page, "call", "camera")
        self.assertEqual(self.heard_in(run, page, count, "call", "camera"),
                         "allowed video")
        run.evaluate(page, "location.href = %s" % json.dumps(
            self.other_site.url("frames.html")))
        page = run.wait_page(lambda url: url.startswith(
            "http://127.0.0.2:"), what="the other site's page")
        self.add_frame(run, page, "call", allowed, "camera")
        count = self.ask_in(run, page, "call", "camera")
        self.answer_bar(run, page, window, BLOCK)
        self.assertEqual(self.heard_in(run, page, count, "call", "camera"),
                         "NotAllowedError")
        self.close_and_expect_exit(run, [window["id"]])

    def test_the_question_of_a_frame_that_went_is_taken_down(self):
        run, page, window = self.open_frames(FAKE_DEVICES)
        allowed = self.other_port.url("permissions.html")
        self.add_frame(run, page, "call", allowed, "camera")
        self.ask_in(run, page, "call", "camera")
        wait_for(lambda: self.bar_shown(run, page), what="the question")
        run.evaluate(page, "removeFrame('call')")
        wait_for(lambda: not self.bar_shown(run, page), 10,
                 what="the question to go with its frame")
        # It decided nothing: the frame, back, is asked again.
        self.add_frame(run, page, "again", allowed, "camera")
        count = self.ask_in(run, page, "again", "camera")
        self.answer_bar(run, page, window, ALLOW)
        self.assertEqual(self.heard_in(run, page, count, "again", "camera"),
                         "allowed video")
        self.close_and_expect_exit(run, [window["id"]])


class ClipboardTest(e2e_support.ShellTestCase):
    """A page writes to the clipboard only in answer to the user's click or
    key (clipboard.html: a button over the page that copies), whichever
    way it copies; what the user copied is never replaced behind their
    back."""

    USERS = "DE89 3704 0044 0532 0130 00"

    def clipboard(self):
        return subprocess.run(
            ["xclip", "-display", self.session.display, "-o", "-selection",
             "clipboard"], capture_output=True, text=True, timeout=10).stdout

    def user_copies(self):
        """What the user copied in another program, held by xclip."""
        copier = subprocess.Popen(
            ["xclip", "-display", self.session.display, "-i", "-selection",
             "clipboard", "-quiet"], stdin=subprocess.PIPE,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (copier.kill(), copier.wait()))
        copier.stdin.write(self.USERS.encode())
        copier.stdin.close()
        wait_for(lambda: self.clipboard() == self.USERS, 10,
                 what="the user's copy on the clipboard")

    def copy_unasked(self, run, page, how):
        """The page copies |how| from a timer. The Qt engine refuses it;
        Chromium refuses execCommand and asks its own question about the
        clipboard for writeText, which nobody answers here."""
        run.evaluate(page, "how = %r; results = []; copyLater(0)" % how)
        if ENGINE == "qt" or how == "exec":
            wait_for(lambda: run.evaluate(page, "results.length"),
                     what="the timer's copy")
        else:
            time.sleep(2)

    def test_only_the_users_click_or_key_lets_a_page_copy(self):
        run = self.start("--url=" + self.session.server.url(
            "clipboard.html"), devtools=True)
        page = run.wait_page(lambda url: "clipboard" in url)
        window = run.wait_windows(1)[0]
        # The page has the keys, but nobody clicked: a timer's copy is
        # refused, whichever way it copies.
        run.focus_and_keys(window["id"])
        wait_for(lambda: run.evaluate(page, "document.hasFocus()"), 10,
                 what="the page to have the keys")
        for how in ("exec", "write"):
            with self.subTest(how):
                self.user_copies()
                self.copy_unasked(run, page, how)
                self.assertEqual(self.clipboard(), self.USERS)
        # The user clicks Copy: written.
        for how in ("exec", "write"):
            with self.subTest(how, clicked=True):
                self.user_copies()
                run.evaluate(page, "how = %r; results = []" % how)
                # (Where Chromium's own question about the clipboard is not.)
                run.click(window, dx=window["width"] // 2,
                          dy=window["height"] // 2)
                wait_for(lambda: run.evaluate(page, "results.length"),
                         what="the click's copy")
                self.assertEqual(self.clipboard(),
                                 "Copied by the page (%s click)" % how)
        # Behind another window, long after the click: refused too.
        run.evaluate(page, "void window.open('title.html', 'other')")
        other = run.window_named(lambda name: name == "Start")
        run.focus_and_keys(other["id"])
        time.sleep(5)  # Past the click's moment.
        for how in ("exec", "write"):
            with self.subTest(how, behind=True):
                self.user_copies()
                self.copy_unasked(run, page, how)
                self.assertEqual(self.clipboard(), self.USERS)
        self.close_and_expect_exit(run, [other["id"], window["id"]])


if __name__ == "__main__":
    e2e_support.main()
