"""What the end-to-end tests (and the benchmark) run the shell with and
watch it through:

  harness     a Session (a virtual display, the page server, a private
              home), runs of the shell, and the tests' TestCase
  x11_window  top-level X11 windows looked at and closed as a desktop
              would; also a command (python3 x11_window.py list|close|name)
"""

from e2e_support.harness import (  # noqa: F401
    REPORT_BYTES, TEST_USER, Session, ShellTestCase, descendants, free_port,
    main, process_info, wait_for)
