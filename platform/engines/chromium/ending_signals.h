// The signals that end a desktop program (SIGTERM when the session ends,
// SIGINT for Ctrl+C, SIGHUP when its terminal goes), caught so that the
// program can close its browser and remove its profile first. The handler
// only writes the signal's number to a pipe that the message loop polls.

#ifndef PLATFORM_ENGINES_CHROMIUM_ENDING_SIGNALS_H_
#define PLATFORM_ENGINES_CHROMIUM_ENDING_SIGNALS_H_

namespace chromium_engine {

// Installs the handlers, once per process. Signals that are ignored when
// the process starts (nohup) stay ignored.
void WatchEndingSignals();
// The descriptor that becomes readable when one of them has arrived; -1
// before WatchEndingSignals.
int EndingSignalFd();
// The signal that arrived, 0 when none did.
int TakeEndingSignal();

}  // namespace chromium_engine

#endif  // PLATFORM_ENGINES_CHROMIUM_ENDING_SIGNALS_H_
