// Whether the program can show windows here, asked before an engine
// starts one: both Linux engines' browsers end with little more than a
// crash report when they find no display.

#ifndef PLATFORM_ENGINES_POSIX_DISPLAY_H_
#define PLATFORM_ENGINES_POSIX_DISPLAY_H_

#include <string>

namespace posix_engine {

// An open connection to the X server, over the X client library loaded at
// run time (a Wayland desktop need not have it).
struct XConnection {
  void* library = nullptr;
  void* connection = nullptr;
  void (*disconnect)(void*) = nullptr;
};

// True when there is a Wayland display, or an X display that answers;
// false with |message| saying what is missing. With |keep| (and an X
// display that answered) the connection stays open there for the caller,
// who closes it with CloseXConnection.
bool CanReachDisplay(std::string* message, XConnection* keep = nullptr);

// Closes a connection that CanReachDisplay kept; |connection| is empty
// after it.
void CloseXConnection(XConnection* connection);

}  // namespace posix_engine

#endif  // PLATFORM_ENGINES_POSIX_DISPLAY_H_
