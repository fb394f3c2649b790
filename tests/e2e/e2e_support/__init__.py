"""What the end-to-end tests (and the benchmark) run the shell with and
watch it through:

  harness     a Session (a virtual display, the page server, a private
              home), runs of the shell, and the tests' TestCase
  observe     what a run shows from outside: its process tree and memory,
              its pages over remote debugging, the shell's error page
  x11_window  top-level X11 windows looked at and closed as a desktop
              would; also a command (python3 x11_window.py list|close|name)
"""

from e2e_support.harness import (  # noqa: F401
    ENGINE, REPORT_BYTES, TEST_USER, Session, ShellTestCase, engines,
    free_port, main, wait_for)
from e2e_support.observe import (  # noqa: F401
    DATA_PREFIX, decode_data_page, descendants, error_page, error_page_caption,
    process_info,
    pss_kib)
