#include "platform/engines/posix/private_files.h"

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
#include <fstream>
#include <random>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/core/download_paths.h"
#include "platform/core/download_targets.h"
#include "platform/core/run_folders.h"

namespace posix_engine {

namespace {

constexpr char kLockName[] = "lock";
constexpr char kPendingLockName[] = "lock.new";
// The program's folder in the cache (or runtime) folder; each kind of run
// folder has a place of its own in it.
constexpr char kProgramFolder[] = "varnholt";
// How deep a removal goes: a folder of downloads holds them and the file
// dialog's settings, a level or two; a browser profile goes a few levels
// further, well within this.
constexpr int kMaxDepth = 16;
// CopyUnnamed's answer where the file system cannot give an unnamed file a
// name; nothing has been written then.
constexpr int kUnsupported = -1;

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

// The folders under which RunFolders live, most wanted first.
std::vector<std::string> PlaceRoots() {
  std::vector<std::string> roots;
  std::string cache = AbsoluteFromEnvironment("XDG_CACHE_HOME");
  if (cache.empty())
    cache = HomeFolder() + "/.cache";
  roots.push_back(cache);
  std::string runtime = AbsoluteFromEnvironment("XDG_RUNTIME_DIR");
  if (!runtime.empty())
    roots.push_back(runtime);
  return roots;
}

// The folders from the cache (or runtime) folder down to the place of the
// run folders of |kind|.
std::vector<std::string> Subfolders(const std::string& kind) {
  return {kProgramFolder, kind};
}

std::string PlacePath(const std::string& root, const std::string& kind) {
  std::string path = root;
  for (const std::string& name : Subfolders(kind))
    path = path + "/" + name;
  return path;
}

// Called on the threads that move downloads too: each has a generator of
// its own.
std::string RandomSuffix() {
  thread_local std::mt19937_64 generator{std::random_device{}()};
  static const char kAlphabet[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string suffix;
  for (int i = 0; i < 10; ++i)
    suffix.push_back(kAlphabet[generator() % (sizeof(kAlphabet) - 1)]);
  return suffix;
}

// Why a folder with |info| may not hold the private folders (empty: it
// may). |root|: the cache or runtime folder, which the user chose.
std::string Unfit(const struct stat& info, bool root) {
  if (!S_ISDIR(info.st_mode))
    return "it is not a folder";
  if (info.st_uid != geteuid() && !(root && info.st_uid == 0))
    return "it belongs to another user";
  // Others could put a link of theirs in place of what is in it; in a
  // sticky folder they may not touch what is ours. The cache folder may be
  // open to the user's group: where every user has a group of their own,
  // the usual umask (002) leaves it so.
  const mode_t open_to = root ? S_IWOTH : S_IWGRP | S_IWOTH;
  if ((info.st_mode & open_to) && !(root && (info.st_mode & S_ISVTX)))
    return "others may write to it";
  return std::string();
}

// Opens the cache or runtime folder |root|, made (0700, as the XDG base
// directories are) if missing and |create|. -1 with |why| if it is unfit.
int OpenRoot(const std::string& root, bool create, std::string* why) {
  if (create && !MakeFolders(root, 0700)) {
    *why = std::strerror(errno);
    return -1;
  }
  const int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) {
    *why = std::strerror(errno);
    if (fd >= 0)
      close(fd);
    return -1;
  }
  *why = Unfit(info, /*root=*/true);
  if (!why->empty()) {
    close(fd);
    return -1;
  }
  return fd;
}

// Opens the folder |name| in |parent| without following a link, made
// (0700) if missing and |create|. -1 with |why| if it is unfit.
int OpenOwnFolder(int parent,
                  const std::string& name,
                  bool create,
                  std::string* why) {
  if (create && mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) {
    *why = std::strerror(errno);
    return -1;
  }
  const int fd = openat(parent, name.c_str(),
                        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    struct stat info;
    if (errno != ELOOP && errno != ENOTDIR)
      *why = std::strerror(errno);
    else if (fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
             S_ISLNK(info.st_mode))
      *why = "it is a symbolic link";
    else
      *why = "it is not a folder";
    return -1;
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    *why = std::strerror(errno);
    close(fd);
    return -1;
  }
  *why = Unfit(info, /*root=*/false);
  if (!why->empty()) {
    close(fd);
    return -1;
  }
  return fd;
}

// Opens <root>/varnholt/<kind>, checking each folder on the way down and
// making those that are missing with |create|. -1 with |why| naming the
// folder that was refused and the reason.
int OpenPlace(const std::string& root,
              const std::string& kind,
              bool create,
              std::string* why) {
  std::string reason;
  int fd = OpenRoot(root, create, &reason);
  std::string path = root;
  for (const std::string& name : Subfolders(kind)) {
    if (fd < 0)
      break;
    path = path + "/" + name;
    const int next = OpenOwnFolder(fd, name, create, &reason);
    close(fd);
    fd = next;
  }
  if (fd < 0)
    *why = path + " (" + reason + ")";
  return fd;
}

// The names in the folder |fd| but "." and "..".
std::vector<std::string> Names(int fd) {
  std::vector<std::string> names;
  // A description of its own, so that reading does not move another's
  // place in the folder.
  const int listing = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0)
    return names;
  DIR* folder = fdopendir(listing);
  if (!folder) {
    close(listing);
    return names;
  }
  while (const dirent* entry = readdir(folder)) {
    if (std::strcmp(entry->d_name, ".") != 0 &&
        std::strcmp(entry->d_name, "..") != 0) {
      names.emplace_back(entry->d_name);
    }
  }
  closedir(folder);
  return names;
}

void RemoveEntry(int parent, const std::string& name, int depth);

// Removes everything in the folder |fd|, following no link.
void RemoveContents(int fd, int depth) {
  for (const std::string& name : Names(fd))
    RemoveEntry(fd, name, depth);
}

void RemoveEntry(int parent, const std::string& name, int depth) {
  if (unlinkat(parent, name.c_str(), 0) == 0 || errno != EISDIR)
    return;
  if (depth < kMaxDepth) {
    const int fd = openat(parent, name.c_str(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      RemoveContents(fd, depth + 1);
      close(fd);
    }
  }
  unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// How the lock in the run folder |folder| is found. Never blocks: whatever
// is there, a FIFO included, opens at once; only a regular file is a lock
// of ours, anything else counts as none.
cef_internal::RunFolderLock TryLock(int folder) {
  using cef_internal::RunFolderLock;
  const int lock =
      openat(folder, kLockName, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (lock < 0) {
    return errno == ENOENT || errno == ELOOP ? RunFolderLock::kMissing
                                             : RunFolderLock::kUnknown;
  }
  struct stat info;
  RunFolderLock found = RunFolderLock::kMissing;
  if (fstat(lock, &info) != 0) {
    found = RunFolderLock::kUnknown;
  } else if (S_ISREG(info.st_mode)) {
    // The lock goes with the process that held it, however it ended.
    found = flock(lock, LOCK_EX | LOCK_NB) == 0 ? RunFolderLock::kFree
            : errno == EWOULDBLOCK              ? RunFolderLock::kHeld
                                                : RunFolderLock::kUnknown;
  }
  close(lock);
  return found;
}

int CopyData(int from, int to, const std::atomic<bool>& stop) {
  std::vector<char> buffer(1 << 20);
  for (;;) {
    if (stop)
      return ECANCELED;
    ssize_t got = read(from, buffer.data(), buffer.size());
    if (got == 0)
      return 0;
    if (got < 0) {
      if (errno == EINTR)
        continue;
      return errno;
    }
    for (ssize_t done = 0; done < got;) {
      ssize_t put = write(to, buffer.data() + done, got - done);
      if (put < 0) {
        if (errno == EINTR)
          continue;
        return errno;
      }
      done += put;
    }
  }
}

// Renames |name| in |folder| to |to| unless |to| exists: atomically where
// the file system allows it. Answers 0 or an errno value (EEXIST: |to|
// exists).
int RenameWithoutReplacing(int folder, const char* name, const char* to) {
  if (renameat2(folder, name, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS)
    return errno;
  // A file system without that flag: link() refuses to replace too.
  if (linkat(folder, name, AT_FDCWD, to, 0) == 0) {
    unlinkat(folder, name, 0);
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP)
    return errno;
  // Nor links: look first.
  struct stat info;
  if (lstat(to, &info) == 0)
    return EEXIST;
  return renameat(folder, name, AT_FDCWD, to) == 0 ? 0 : errno;
}

// Renames |name| in |folder| to |to|, replacing a file there only with
// |replace|.
int Rename(int folder, const char* name, const char* to, bool replace) {
  if (replace)
    return renameat(folder, name, AT_FDCWD, to) == 0 ? 0 : errno;
  return RenameWithoutReplacing(folder, name, to);
}

std::string TemporaryName(const std::string& folder) {
  return folder + "/.varnholt-" + RandomSuffix();
}

// Writes the rest of |in| to |out|, and makes sure it is on disk: a file
// system that writes back late (quota, network) reports its errors here.
int CopyAndSync(int in, int out, const std::atomic<bool>& stop) {
  int error = CopyData(in, out, stop);
  if (!error && fsync(out) != 0)
    error = errno;
  return error;
}

// Copies |in| into a file without a name in |to|'s folder |folder|, named
// only once it is complete and on disk: a process killed meanwhile leaves
// nothing. kUnsupported where the file system or a missing /proc does not
// allow it.
int CopyUnnamed(int in,
                const std::string& folder,
                const std::string& to,
                bool replace,
                const std::atomic<bool>& stop) {
  const int out = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (out < 0) {
    return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL
               ? kUnsupported
               : errno;
  }
  int error = CopyAndSync(in, out, stop);
  // The name it gets while open: the target itself, or, to replace a
  // file, a hidden one that replaces it once the file is closed.
  std::string linked;
  if (!error) {
    const std::string self = "/proc/self/fd/" + std::to_string(out);
    const std::string name = replace ? TemporaryName(folder) : to;
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(),
               AT_SYMLINK_FOLLOW) == 0) {
      linked = name;
    } else if ((errno == ENOENT && access("/proc/self/fd", F_OK) != 0) ||
               errno == EPERM || errno == EOPNOTSUPP) {
      error = kUnsupported;
    } else {
      error = errno;
    }
  }
  if (close(out) != 0 && !error)
    error = errno;
  if (error && !linked.empty())
    unlink(linked.c_str());
  if (!error && replace && rename(linked.c_str(), to.c_str()) != 0) {
    error = errno;
    unlink(linked.c_str());
  }
  return error;
}

// Copies |in| into a hidden file of its own in |folder|, renamed to |to|
// once it is complete and on disk, and removed on failure.
int CopyNamed(int in,
              const std::string& folder,
              const std::string& to,
              bool replace,
              const std::atomic<bool>& stop) {
  std::string temporary;
  int out = -1;
  for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
    temporary = TemporaryName(folder);
    out = open(temporary.c_str(),
               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out < 0 && errno != EEXIST)
      return errno;
  }
  if (out < 0)
    return EEXIST;
  int error = CopyAndSync(in, out, stop);
  if (close(out) != 0 && !error)
    error = errno;
  if (!error)
    error = Rename(AT_FDCWD, temporary.c_str(), to.c_str(), replace);
  if (error)
    unlink(temporary.c_str());
  return error;
}

// Copies the file |name| in |folder| to |to|, on another file system.
int CopyInto(int folder,
             const std::string& name,
             const std::string& to,
             bool replace,
             const std::atomic<bool>& stop) {
  const int in =
      openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0)
    return errno;
  const std::string target_folder = FolderOf(to);
  int error = CopyUnnamed(in, target_folder, to, replace, stop);
  if (error == kUnsupported) {
    error = lseek(in, 0, SEEK_SET) == 0
                ? CopyNamed(in, target_folder, to, replace, stop)
                : errno;
  }
  close(in);
  return error;
}

}  // namespace

std::string FreePath(const std::string& path) {
  // lstat: a link, even a broken one, takes the name.
  return cef_internal::FreePath(path, [](const std::string& candidate) {
    struct stat info;
    return lstat(candidate.c_str(), &info) == 0;
  });
}

std::string UserDownloadFolder() {
  const std::string home = HomeFolder();
  std::string config = AbsoluteFromEnvironment("XDG_CONFIG_HOME");
  if (config.empty())
    config = home + "/.config";
  std::ifstream file(config + "/user-dirs.dirs");
  std::stringstream text;
  if (file)
    text << file.rdbuf();
  // Browsers make the folder the user named, and ~/Downloads where the
  // user named none, as desktop programs do; a folder that cannot be made
  // sends the user home rather than to a dialog that cannot show it.
  const std::string named =
      cef_internal::XdgUserDir(text.str(), "DOWNLOAD", home);
  if (!named.empty() && MakeFolders(named, 0777))
    return named;
  const std::string downloads = (home == "/" ? "" : home) + "/Downloads";
  if (MakeFolders(downloads, 0777))
    return downloads;
  return home;
}

RunFolder::RunFolder(std::string kind) : kind_(std::move(kind)) {}

RunFolder::~RunFolder() {
  if (fd_ >= 0) {
    RemoveContents(fd_, 0);
    close(fd_);
  }
  if (parent_fd_ >= 0) {
    unlinkat(parent_fd_, name_.c_str(), AT_REMOVEDIR);
    close(parent_fd_);
  }
  if (lock_fd_ >= 0)
    close(lock_fd_);
}

// static
void RunFolder::RemoveLeftovers(const std::string& kind) {
  for (const std::string& root : PlaceRoots()) {
    std::string ignored;
    const int place = OpenPlace(root, kind, /*create=*/false, &ignored);
    if (place < 0)
      continue;
    for (const std::string& name : Names(place)) {
      const pid_t pid =
          static_cast<pid_t>(cef_internal::RunFolderProcessId(name, ""));
      if (pid <= 0)
        continue;
      std::string unfit;
      const int folder = OpenOwnFolder(place, name, /*create=*/false, &unfit);
      if (folder < 0)
        continue;
      if (cef_internal::IsLeftOverRunFolder(TryLock(folder), [pid] {
            return kill(pid, 0) != 0 && errno == ESRCH;
          })) {
        RemoveContents(folder, 0);
        unlinkat(place, name.c_str(), AT_REMOVEDIR);
      }
      close(folder);
    }
    close(place);
  }
}

const std::string& RunFolder::Claim(std::string* error) {
  if (!path_.empty())
    return path_;
  std::string reasons;
  auto refuse = [&reasons](const std::string& reason) {
    reasons += (reasons.empty() ? "" : "; ") + reason;
  };
  for (const std::string& root : PlaceRoots()) {
    std::string why;
    const int parent = OpenPlace(root, kind_, /*create=*/true, &why);
    if (parent < 0) {
      refuse(why);
      continue;
    }
    const std::string parent_path = PlacePath(root, kind_);
    // mkdtemp's way, through the descriptor.
    std::string name;
    int made = EEXIST;
    for (int attempt = 0; attempt < 100 && made == EEXIST; ++attempt) {
      name = std::to_string(getpid()) + "-" + RandomSuffix();
      made = mkdirat(parent, name.c_str(), 0700) == 0 ? 0 : errno;
    }
    const int fd = made ? -1 : OpenOwnFolder(parent, name, false, &why);
    if (fd < 0) {
      refuse(parent_path + " (" + (made ? std::strerror(made) : why) + ")");
      close(parent);
      continue;
    }
    // The lock is taken before it has the name that others look for, so
    // that nobody finds it unlocked. Only ever a new regular file.
    const int lock = openat(
        fd, kPendingLockName,
        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    struct stat info;
    if (lock < 0 || fstat(lock, &info) != 0 || !S_ISREG(info.st_mode) ||
        flock(lock, LOCK_EX | LOCK_NB) != 0 ||
        renameat(fd, kPendingLockName, fd, kLockName) != 0) {
      refuse(parent_path + "/" + name + " (" + std::strerror(errno) + ")");
      if (lock >= 0)
        close(lock);
      RemoveContents(fd, 0);
      close(fd);
      unlinkat(parent, name.c_str(), AT_REMOVEDIR);
      close(parent);
      continue;
    }
    parent_fd_ = parent;
    name_ = name;
    fd_ = fd;
    lock_fd_ = lock;
    path_ = parent_path + "/" + name;
    if (!reasons.empty()) {
      std::fprintf(stderr,
                   "varnholt: cannot keep this run's %s in %s; keeping them "
                   "in %s.\n",
                   kind_.c_str(), reasons.c_str(), path_.c_str());
    }
    return path_;
  }
  if (error)
    *error = reasons;
  return path_;
}

void RunFolder::RemoveFiles(const std::string& name) {
  if (fd_ < 0)
    return;
  unlinkat(fd_, name.c_str(), 0);
  const std::string prefix = name + ".";
  for (const std::string& entry : Names(fd_)) {
    if (entry.compare(0, prefix.size(), prefix) == 0)
      unlinkat(fd_, entry.c_str(), 0);
  }
}

PlaceResult PlaceFile(int folder_fd,
                      const std::string& name,
                      const std::string& to,
                      bool replace,
                      const std::atomic<bool>& stop) {
  PlaceResult result;
  result.path = to;
  // Nothing is replaced that the user was not asked about: a file that
  // appears meanwhile gets a name beside it.
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (stop) {
      result.error = ECANCELED;
      break;
    }
    if (!replace) {
      result.path = FreePath(to);
      if (result.path.empty()) {
        result.path = to;
        result.error = EEXIST;
        break;
      }
    }
    result.error =
        Rename(folder_fd, name.c_str(), result.path.c_str(), replace);
    if (result.error == EXDEV) {
      result.error = CopyInto(folder_fd, name, result.path, replace, stop);
      if (!result.error)
        unlinkat(folder_fd, name.c_str(), 0);
    }
    if (result.error != EEXIST || replace)
      break;
  }
  return result;
}

}  // namespace posix_engine
