// The system's Chromium as a child of the program: where it is, the
// profile it runs on, the command line it gets, and its start and end.

#ifndef PLATFORM_ENGINES_CHROMIUM_BROWSER_PROCESS_H_
#define PLATFORM_ENGINES_CHROMIUM_BROWSER_PROCESS_H_

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace chromium_engine {

// The Debian package that brings the browser, named in messages.
inline constexpr char kBrowserPackage[] = "chromium";

// The browser's launcher: "chromium" on PATH (Debian's /usr/bin/chromium,
// which applies the system's settings in /etc/chromium.d). Empty when
// there is none; |error| then says so, naming the package.
std::string FindBrowser(std::string* error);

// The switches of the program's own command line that go on to the
// browser: every "--name[=value]" or "-name[=value]" after the program's
// name and before a lone "--", except the program's own and those the
// engine sets itself (the pipe, the profile, the first window). Switches
// Chromium would not take (upper case, "/name") are left out too.
std::vector<std::string> PassedSwitches(const std::vector<std::string>& argv);

// Writes the preferences of a new profile into |profile| (the browser's
// user data folder): every download through the save dialog, no first-run
// or sign-in offers, the system's window frame, popups as the page asks,
// no private windows (the program's windows are the application's own). Answers
// false with |error| set when it cannot.
bool WriteProfilePreferences(const std::string& profile, std::string* error);

// The running browser: its process and the two ends of its DevTools pipe
// that are ours.
struct BrowserChild {
  pid_t pid = -1;
  // We write commands here; the browser reads them as its fd 3.
  int command_fd = -1;
  // The browser writes replies and events here (its fd 4); we read them.
  int event_fd = -1;
};

// Starts |launcher| with |arguments| (program name excluded), this
// process's environment with the browser's crash reports kept in
// |profile| (they would go to the user's own ~/.config/chromium, whatever
// profile the browser runs on), and the DevTools pipe on fds 3 and 4.
// Answers pid -1 with |error| set when the process cannot be started.
BrowserChild StartBrowser(const std::string& launcher,
                          const std::vector<std::string>& arguments,
                          const std::string& profile,
                          std::string* error);

// Waits up to |timeout| for |pid| to end and reaps it. Answers its wait
// status, or -1 when it is still running (or was not ours).
int WaitForExit(pid_t pid, std::chrono::milliseconds timeout);

// Makes this process the one that Chromium's helpers (its renderers, its
// crash handler) fall to when the browser process ends before them, so
// that WaitForHelpers can wait for them.
void AdoptOrphanedHelpers();

// Waits up to |timeout| for every child of this process to end, reaping
// them; those still running then are killed. After it, no process of the
// browser's writes to its profile any more.
void WaitForHelpers(std::chrono::milliseconds timeout);

// How a process with wait status |status| ended, for a message ("exited
// with code 1", "was killed by signal 9 (Killed)").
std::string DescribeExit(int status);

}  // namespace chromium_engine

#endif  // PLATFORM_ENGINES_CHROMIUM_BROWSER_PROCESS_H_
