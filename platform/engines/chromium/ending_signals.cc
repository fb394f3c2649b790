#include "platform/engines/chromium/ending_signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <initializer_list>

namespace chromium_engine {

namespace {

int g_read_fd = -1;
int g_write_fd = -1;

void OnEndingSignal(int signal_number) {
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal_number);
  // A full pipe already says that a signal came.
  [[maybe_unused]] ssize_t written = write(g_write_fd, &number, 1);
  errno = saved;
}

}  // namespace

void WatchEndingSignals() {
  if (g_read_fd >= 0)
    return;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
    return;
  g_read_fd = fds[0];
  g_write_fd = fds[1];
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction old_action = {};
    sigaction(signal_number, nullptr, &old_action);
    if (old_action.sa_handler == SIG_IGN)
      continue;
    struct sigaction action = {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal_number, &action, nullptr);
  }
}

int EndingSignalFd() {
  return g_read_fd;
}

int TakeEndingSignal() {
  if (g_read_fd < 0)
    return 0;
  unsigned char number = 0;
  int taken = 0;
  while (read(g_read_fd, &number, 1) == 1)
    taken = number;
  return taken;
}

}  // namespace chromium_engine
