import time
import e2e_support
from e2e_support import wait_for

class Scratch(e2e_support.ShellTestCase):
    def test_print_alert(self):
        run = self.start("--url=" + self.session.server.url("zz-print-alert.html"))
        window = run.window_named(lambda n: n == "Keys:")
        run.focus_and_keys(window["id"], "a")
        alert = run.window_named(lambda n: n.endswith(" says"), what="alert")
        dialog = run.window_named(lambda n: n == "Print", what="print")
        run.focus_and_keys(alert["id"], "Return")
        run.wait_window_gone(alert["id"])
        run.wait_caption(window["id"], "Keys:")
        run.focus_and_keys(window["id"], "x")
        run.focus_and_keys(dialog["id"], "Escape")
        run.wait_window_gone(dialog["id"])
        run.focus_and_keys(window["id"], "y")
        time.sleep(2)
        print([w["name"] for w in run.windows()])
        run.screenshot("zz")
        self.close_and_expect_exit(run, [window["id"]])

if __name__ == "__main__":
    e2e_support.main()
