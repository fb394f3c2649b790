#include "platform/engines/chromium/browser_process.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/core/engine_switches.h"

extern char** environ;

namespace chromium_engine {

namespace {

// The switches the engine gives the browser itself (the core keeps back
// the framework's own): a second value from the user would take the
// profile, the pipe or the first window away from the engine.
const std::set<std::string>& WithheldSwitches() {
  static const std::set<std::string> names = {
      "remote-debugging-pipe",
      "user-data-dir",
      "app",
      "class",
      "window-size",
      "window-position",
      "no-startup-window",
      "incognito",
      "guest",
      "profile-directory",
  };
  return names;
}

bool IsExecutableFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

// A descriptor at 10 or above, close-on-exec, so that the child's fds 3
// and 4 can be made from it without either end landing there first.
int HighDescriptor(int fd) {
  const int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  close(fd);
  return high;
}

}  // namespace

std::string FindBrowser(std::string* error) {
  const char* path = std::getenv("PATH");
  std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos)
      end = folders.size();
    std::string folder = folders.substr(start, end - start);
    // An empty entry is the current folder, which nobody means for a
    // browser: it would run whatever "chromium" lies where the user stands.
    if (!folder.empty() && folder[0] == '/') {
      const std::string candidate = folder + "/chromium";
      if (IsExecutableFile(candidate))
        return candidate;
    }
    start = end + 1;
  }
  if (error) {
    *error = std::string(
                 "Chromium is not installed: no \"chromium\" on PATH. "
                 "Install the Debian package ") +
             kBrowserPackage + " (apt install " + kBrowserPackage + ").";
  }
  return std::string();
}

std::vector<std::string> PassedSwitches(const std::vector<std::string>& argv) {
  return cef_internal::ChromiumSwitches(argv, WithheldSwitches());
}

bool WriteProfilePreferences(const std::string& profile, std::string* error) {
  const std::string folder = profile + "/Default";
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    if (error)
      *error = folder + ": " + std::strerror(errno);
    return false;
  }
  nlohmann::json preferences = {
      // Every download goes through the save dialog, which opens in the
      // user's downloads folder.
      {"download",
       {{"prompt_for_download", true}, {"directory_upgrade", true}}},
      {"savefile", {{"default_directory", ""}}},
      // The window system's own frame and title bar, as the program's other
      // windows have.
      {"browser",
       {{"custom_chrome_frame", false}, {"has_seen_welcome_page", true}}},
      // The application opens windows as it asks, as an embedded browser
      // lets it.
      {"profile",
       {{"default_content_setting_values", {{"popups", 1}}},
        {"exit_type", "Normal"},
        {"exited_cleanly", true}}},
      // The program's windows show the application: no private windows
      // open from them. (Developer tools cannot be refused here, as that
      // would refuse the engine too; their windows are closed as they
      // come.)
      {"incognito", {{"mode_availability", 1}}},
      {"signin", {{"allowed", false}}},
      {"sync", {{"requested", false}}},
      {"translate", {{"enabled", false}}},
      {"credentials_enable_service", false},
      {"session", {{"restore_on_startup", 5}}},
  };
  const std::string file = folder + "/Preferences";
  std::ofstream out(file, std::ios::trunc);
  out << preferences.dump();
  out.close();
  if (!out) {
    if (error)
      *error = file + ": could not be written";
    return false;
  }
  // The browser's own settings file must exist too, or it offers its
  // first-run questions.
  std::ofstream local_state(profile + "/Local State", std::ios::trunc);
  local_state
      << nlohmann::json{{"browser", {{"has_seen_welcome_page", true}}}}.dump();
  return true;
}

BrowserChild StartBrowser(const std::string& launcher,
                          const std::vector<std::string>& arguments,
                          const std::string& profile,
                          std::string* error) {
  BrowserChild child;
  int to_browser[2];
  int from_browser[2];
  if (pipe(to_browser) != 0) {
    if (error)
      *error = std::string("pipe: ") + std::strerror(errno);
    return child;
  }
  if (pipe(from_browser) != 0) {
    if (error)
      *error = std::string("pipe: ") + std::strerror(errno);
    close(to_browser[0]);
    close(to_browser[1]);
    return child;
  }
  for (int* fd :
       {&to_browser[0], &to_browser[1], &from_browser[0], &from_browser[1]}) {
    *fd = HighDescriptor(*fd);
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the copies; the originals close at exec.
  posix_spawn_file_actions_adddup2(&actions, to_browser[0], 3);
  posix_spawn_file_actions_adddup2(&actions, from_browser[1], 4);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The browser starts with the signal handling a new program expects,
  // whatever this process changed.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> all;
  all.push_back(launcher);
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : all)
    argv.push_back(argument.data());
  argv.push_back(nullptr);

  std::vector<std::string> variables;
  for (char** variable = environ; *variable; ++variable) {
    if (std::strncmp(*variable, "BREAKPAD_DUMP_LOCATION=", 23) != 0)
      variables.push_back(*variable);
  }
  variables.push_back("BREAKPAD_DUMP_LOCATION=" + profile + "/Crash Reports");
  std::vector<char*> envp;
  for (std::string& variable : variables)
    envp.push_back(variable.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, launcher.c_str(), &actions, &attributes,
                                  argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(to_browser[0]);
  close(from_browser[1]);
  if (spawned != 0) {
    if (error)
      *error = launcher + ": " + std::strerror(spawned);
    close(to_browser[1]);
    close(from_browser[0]);
    return child;
  }
  child.pid = pid;
  child.command_fd = to_browser[1];
  child.event_fd = from_browser[0];
  return child;
}

int WaitForExit(pid_t pid, std::chrono::milliseconds timeout) {
  if (pid <= 0)
    return -1;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid)
      return status;
    if (done < 0 && errno != EINTR)
      return -1;
    if (std::chrono::steady_clock::now() >= deadline)
      return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void AdoptOrphanedHelpers() {
  prctl(PR_SET_CHILD_SUBREAPER, 1);
}

namespace {

// The processes whose parent is this one, from /proc.
std::vector<pid_t> Children() {
  std::vector<pid_t> children;
  DIR* proc = opendir("/proc");
  if (!proc)
    return children;
  const pid_t self = getpid();
  while (dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0)
      continue;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)),
                     std::istreambuf_iterator<char>());
    // pid (comm) state ppid ...: the name may hold spaces and parentheses.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
      continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &parent) == 2 &&
        parent == self) {
      children.push_back(pid);
    }
  }
  closedir(proc);
  return children;
}

}  // namespace

void WaitForHelpers(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(-1, &status, WNOHANG);
    if (done > 0)
      continue;
    if (done < 0 && errno == EINTR)
      continue;
    if (done < 0)
      return;  // No child is left.
    if (std::chrono::steady_clock::now() >= deadline)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (pid_t child : Children())
    kill(child, SIGKILL);
  const auto last = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < last) {
    int status = 0;
    const pid_t done = waitpid(-1, &status, WNOHANG);
    if (done < 0 && errno != EINTR)
      return;
    if (done == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string DescribeExit(int status) {
  if (WIFEXITED(status))
    return "exited with code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    const int signal_number = WTERMSIG(status);
    const char* name = strsignal(signal_number);
    return "was ended by signal " + std::to_string(signal_number) +
           (name ? std::string(" (") + name + ")" : std::string());
  }
  return "ended";
}

}  // namespace chromium_engine
