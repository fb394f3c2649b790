#include "platform/engines/qt/download_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/core/download_paths.h"

namespace qt_engine {

namespace {

constexpr char kLockName[] = "lock";

// An environment variable that names an absolute path, or empty.
std::string AbsoluteFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? std::string(value) : std::string();
}

std::string HomeFolder() {
  std::string home = AbsoluteFromEnvironment("HOME");
  if (home.empty()) {
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
      home = entry->pw_dir;
  }
  return home.empty() ? std::string("/") : home;
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates |path| and its missing parents with |mode|; answers whether
// |path| is a directory afterwards.
bool MakeFolders(const std::string& path, mode_t mode) {
  if (IsDirectory(path))
    return true;
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 &&
      !MakeFolders(path.substr(0, slash), mode)) {
    return false;
  }
  return mkdir(path.c_str(), mode) == 0 || IsDirectory(path);
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The places where PartialFolders live, most wanted first.
std::vector<std::string> PartialParents() {
  std::vector<std::string> parents;
  std::string cache = AbsoluteFromEnvironment("XDG_CACHE_HOME");
  if (cache.empty())
    cache = HomeFolder() + "/.cache";
  parents.push_back(cache + "/varnholt/downloads");
  std::string runtime = AbsoluteFromEnvironment("XDG_RUNTIME_DIR");
  if (!runtime.empty())
    parents.push_back(runtime + "/varnholt/downloads");
  return parents;
}

std::string RandomSuffix() {
  static std::mt19937_64 generator{std::random_device{}()};
  static const char kAlphabet[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string suffix;
  for (int i = 0; i < 10; ++i)
    suffix.push_back(kAlphabet[generator() % (sizeof(kAlphabet) - 1)]);
  return suffix;
}

// The pid a PartialFolder's name starts with, or 0 for a name that is not
// one of ours.
pid_t PidOfFolder(const char* name) {
  char* end = nullptr;
  long pid = std::strtol(name, &end, 10);
  return pid > 0 && end != name && *end == '-' ? static_cast<pid_t>(pid) : 0;
}

// Whether the process that made the folder |path| (named for |pid|) is gone.
bool IsLeftOver(const std::string& path, pid_t pid) {
  int fd =
      open((path + "/" + kLockName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    // Its maker may be between making the folder and locking it.
    return errno == ENOENT && kill(pid, 0) != 0 && errno == ESRCH;
  }
  // The lock goes with the process that held it, however it ended.
  bool gone = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return gone;
}

int CopyData(int from, int to) {
  char buffer[1 << 16];
  for (;;) {
    ssize_t got = read(from, buffer, sizeof(buffer));
    if (got == 0)
      return 0;
    if (got < 0) {
      if (errno == EINTR)
        continue;
      return errno;
    }
    for (ssize_t done = 0; done < got;) {
      ssize_t put = write(to, buffer + done, got - done);
      if (put < 0) {
        if (errno == EINTR)
          continue;
        return errno;
      }
      done += put;
    }
  }
}

// Renames |from| to |to| unless |to| exists: atomically where the file
// system allows it. Answers 0 or an errno value (EEXIST: |to| exists).
int RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(),
                RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS)
    return errno;
  // A file system without that flag: link() refuses to replace too.
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP)
    return errno;
  // Nor links: look first.
  struct stat info;
  if (lstat(to.c_str(), &info) == 0)
    return EEXIST;
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Renames |from| to |to|, replacing a file there only with |replace|.
int Rename(const std::string& from, const std::string& to, bool replace) {
  if (replace)
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  return RenameWithoutReplacing(from, to);
}

// Copies |from| into a new file |to|, in a way that leaves no part of it
// under any name should the process die meanwhile, where the file system
// allows it.
int CopyInto(const std::string& from, const std::string& to, bool replace) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0)
    return errno;
  const std::string folder = FolderOf(to);
  int error = 0;

  // An unnamed file in the destination's folder, named once complete.
  int out = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (out >= 0) {
    error = CopyData(in, out);
    if (!error) {
      const std::string self = "/proc/self/fd/" + std::to_string(out);
      if (!replace) {
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(),
                   AT_SYMLINK_FOLLOW) != 0) {
          error = errno;
        }
      } else {
        const std::string temporary = folder + "/.varnholt-" + RandomSuffix();
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(),
                   AT_SYMLINK_FOLLOW) != 0) {
          error = errno;
        } else if (rename(temporary.c_str(), to.c_str()) != 0) {
          error = errno;
          unlink(temporary.c_str());
        }
      }
    }
    close(out);
    out = -1;
    // Without /proc the unnamed file cannot be named: copy again below.
    if (error != ENOENT && error != EPERM) {
      close(in);
      return error;
    }
    if (lseek(in, 0, SEEK_SET) != 0) {
      error = errno;
      close(in);
      return error;
    }
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    error = errno;
    close(in);
    return error;
  }

  // A hidden name of its own, removed on failure.
  std::string temporary;
  for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
    temporary = folder + "/.varnholt-" + RandomSuffix();
    out =
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0 && errno != EEXIST) {
      error = errno;
      close(in);
      return error;
    }
  }
  if (out < 0) {
    close(in);
    return EEXIST;
  }
  error = CopyData(in, out);
  close(in);
  if (close(out) != 0 && !error)
    error = errno;
  if (!error)
    error = Rename(temporary, to, replace);
  if (error)
    unlink(temporary.c_str());
  return error;
}

}  // namespace

std::string UserDownloadFolder() {
  const std::string home = HomeFolder();
  std::string config = AbsoluteFromEnvironment("XDG_CONFIG_HOME");
  if (config.empty())
    config = home + "/.config";
  std::ifstream file(config + "/user-dirs.dirs");
  std::stringstream text;
  if (file)
    text << file.rdbuf();
  std::string folder = cef_internal::XdgUserDir(text.str(), "DOWNLOAD", home);
  // Browsers make the folder the user named; a folder that cannot be made
  // sends the user home rather than to a dialog that cannot show it.
  if (folder.empty() || !MakeFolders(folder, 0777))
    return home;
  return folder;
}

PartialFolder::PartialFolder() = default;

PartialFolder::~PartialFolder() {
  if (!path_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  if (lock_fd_ >= 0)
    close(lock_fd_);
}

// static
void PartialFolder::RemoveLeftovers() {
  for (const std::string& parent : PartialParents()) {
    DIR* folder = opendir(parent.c_str());
    if (!folder)
      continue;
    while (const dirent* entry = readdir(folder)) {
      pid_t pid = PidOfFolder(entry->d_name);
      if (pid == 0)
        continue;
      const std::string path = parent + "/" + entry->d_name;
      struct stat info;
      if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        continue;
      if (IsLeftOver(path, pid)) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
      }
    }
    closedir(folder);
  }
}

const std::string& PartialFolder::Path(std::string* error) {
  if (!path_.empty())
    return path_;
  std::string reasons;
  for (const std::string& parent : PartialParents()) {
    if (!MakeFolders(parent, 0700)) {
      reasons +=
          (reasons.empty() ? "" : "; ") + parent + ": " + std::strerror(errno);
      continue;
    }
    std::string pattern = parent + "/" + std::to_string(getpid()) + "-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      reasons +=
          (reasons.empty() ? "" : "; ") + parent + ": " + std::strerror(errno);
      continue;
    }
    // The lock is taken before it has the name that others look for, so
    // that nobody finds it unlocked.
    const std::string pending = pattern + "/" + kLockName + ".new";
    int fd = open(pending.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || flock(fd, LOCK_EX) != 0 ||
        rename(pending.c_str(), (pattern + "/" + kLockName).c_str()) != 0) {
      reasons +=
          (reasons.empty() ? "" : "; ") + pattern + ": " + std::strerror(errno);
      if (fd >= 0)
        close(fd);
      std::error_code ignored;
      std::filesystem::remove_all(pattern, ignored);
      continue;
    }
    lock_fd_ = fd;
    path_ = pattern;
    return path_;
  }
  if (error)
    *error = reasons;
  return path_;
}

int MoveIntoPlace(const std::string& from,
                  const std::string& to,
                  bool replace) {
  int error = Rename(from, to, replace);
  if (error != EXDEV)
    return error;
  error = CopyInto(from, to, replace);
  if (!error)
    unlink(from.c_str());
  return error;
}

std::string FreePath(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0)
    return path;
  for (int n = 1;; ++n) {
    std::string candidate = cef_internal::NumberedPath(path, n);
    if (lstat(candidate.c_str(), &info) != 0)
      return candidate;
  }
}

}  // namespace qt_engine
