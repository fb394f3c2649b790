// The Linux engines' own file work against real folders: which downloads
// folder the save dialog opens in, where a run's private folder may live
// (and where not), what the next start removes, and how a finished file
// reaches its place, on the same and on another file system.

#include "platform/engines/posix/private_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/rows.h"

namespace {

using test_support::operator<<;

using posix_engine::PlaceFile;
using posix_engine::PlaceResult;
using posix_engine::RunFolder;
using posix_engine::UserDownloadFolder;

namespace fs = std::filesystem;

void Write(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  ASSERT_TRUE(file.good()) << path;
}

std::string Read(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Every path under |folder|, links not followed, relative to it.
std::set<std::string> Tree(const std::string& folder) {
  std::set<std::string> found;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error);
       !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    found.insert(fs::relative(it->path(), folder).string());
  }
  return found;
}

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

bool IsRoot() {
  return geteuid() == 0;
}

// A user that is not the one running the tests.
uid_t OtherUser() {
  const passwd* nobody = getpwnam("nobody");
  return nobody ? nobody->pw_uid : 65534;
}

// The environment variables that the folders are read from, set for one
// test and put back after it.
class PrivateFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/varnholt-files-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    home_ = root_ + "/home";
    cache_ = root_ + "/cache";
    runtime_ = root_ + "/runtime";
    ASSERT_EQ(mkdir(home_.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(runtime_.c_str(), 0700), 0);
    Set("HOME", home_);
    Set("XDG_CONFIG_HOME", home_ + "/.config");
    Set("XDG_CACHE_HOME", cache_);
    Set("XDG_RUNTIME_DIR", runtime_);
  }

  void TearDown() override {
    for (const std::string& mount : mounts_)
      umount2(mount.c_str(), MNT_DETACH);
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    std::error_code ignored;
    for (const std::string& path : elsewhere_)
      fs::remove_all(path, ignored);
    fs::remove_all(root_, ignored);
  }

  void Set(const std::string& name, const std::string& value) {
    if (!saved_.count(name)) {
      const char* old = getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    setenv(name.c_str(), value.c_str(), 1);
  }

  // A new empty folder on another file system than |root_|'s (/dev/shm),
  // removed after the test; empty where there is none.
  std::string FolderOnAnotherFileSystem() {
    char pattern[] = "/dev/shm/varnholt-files-test.XXXXXX";
    struct stat shm, tmp;
    if (stat("/dev/shm", &shm) != 0 || stat(root_.c_str(), &tmp) != 0 ||
        shm.st_dev == tmp.st_dev || !mkdtemp(pattern)) {
      return std::string();
    }
    elsewhere_.push_back(pattern);
    return pattern;
  }

  // Mounts a tmpfs of |size| at |path|; false where this process may not.
  bool MountSmallFileSystem(const std::string& path, const char* size) {
    fs::create_directories(path);
    const std::string options = std::string("size=") + size + ",mode=0755";
    if (mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) != 0)
      return false;
    mounts_.push_back(path);
    return true;
  }

  std::string root_;
  std::string home_;
  std::string cache_;
  std::string runtime_;
  // Made outside |root_|, removed with it.
  std::vector<std::string> elsewhere_;

 private:
  std::map<std::string, std::optional<std::string>> saved_;
  std::vector<std::string> mounts_;
};

// ------------------------------------------------------ The downloads folder

struct FolderCase {
  const char* name;
  // The text of user-dirs.dirs; null: there is none.
  const char* user_dirs;
  // Made in the home folder beforehand: folders, and plain files.
  std::vector<std::string> folders;
  std::vector<std::string> files;
  // The answer, relative to the home folder ("": the home folder).
  std::string expected;
};

class DownloadFolderTest : public PrivateFilesTest,
                           public ::testing::WithParamInterface<FolderCase> {};

TEST_P(DownloadFolderTest, IsTheNamedOneThenDownloadsThenHome) {
  const FolderCase& c = GetParam();
  if (c.user_dirs) {
    fs::create_directories(home_ + "/.config");
    Write(home_ + "/.config/user-dirs.dirs", c.user_dirs);
  }
  for (const std::string& folder : c.folders)
    fs::create_directories(home_ + "/" + folder);
  for (const std::string& file : c.files)
    Write(home_ + "/" + file, "a file\n");

  const std::string folder = UserDownloadFolder();
  EXPECT_EQ(folder, c.expected.empty() ? home_ : home_ + "/" + c.expected);
  EXPECT_TRUE(fs::is_directory(folder));
}

INSTANTIATE_TEST_SUITE_P(
    Homes,
    DownloadFolderTest,
    ::testing::Values(
        FolderCase{"NamedFolderIsMade",
                   "XDG_DOWNLOAD_DIR=\"$HOME/Dl\"\n",
                   {},
                   {},
                   "Dl"},
        FolderCase{"NamedFolderBeforeDownloads",
                   "XDG_DOWNLOAD_DIR=\"$HOME/Dl\"\n",
                   {"Dl", "Downloads"},
                   {},
                   "Dl"},
        FolderCase{"NamedHome",
                   "XDG_DOWNLOAD_DIR=\"$HOME/\"\n",
                   {"Downloads"},
                   {},
                   ""},
        FolderCase{"NoFileExistingDownloads",
                   nullptr,
                   {"Downloads"},
                   {},
                   "Downloads"},
        FolderCase{"NoFileDownloadsIsMade", nullptr, {}, {}, "Downloads"},
        FolderCase{"FileNamesNone",
                   "XDG_MUSIC_DIR=\"$HOME/Music\"\n",
                   {},
                   {},
                   "Downloads"},
        FolderCase{"NamedCannotBeMade",
                   "XDG_DOWNLOAD_DIR=\"$HOME/blocked/dl\"\n",
                   {},
                   {"blocked"},
                   "Downloads"},
        FolderCase{"DownloadsIsAFile", nullptr, {}, {"Downloads"}, ""}),
    test_support::RowName());

// ------------------------------------------------------ The private folder

struct PlaceCase {
  const char* name;
  // Changes the cache folder (|cache|) before the private folder is made;
  // |victim| is a folder of another user's, writable by all.
  std::function<void(const std::string& cache, const std::string& victim)>
      prepare;
  // The cache folder is refused: the private folder goes to the runtime
  // folder, and stderr names |refused| (relative to the cache folder) and
  // |why|.
  const char* refused;
  const char* why = nullptr;
  bool needs_root = false;
};

class RunFolderPlaceTest : public PrivateFilesTest,
                           public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(RunFolderPlaceTest, LivesOnlyWhereNobodyElseCanReach) {
  const PlaceCase& c = GetParam();
  if (c.needs_root && !IsRoot())
    GTEST_SKIP() << "only root can give a folder to another user";
  const std::string victim = root_ + "/victim";
  fs::create_directories(victim + "/downloads");
  chmod(victim.c_str(), 0777);
  chmod((victim + "/downloads").c_str(), 0777);
  if (IsRoot()) {
    ASSERT_EQ(chown(victim.c_str(), OtherUser(), OtherUser()), 0);
    ASSERT_EQ(chown((victim + "/downloads").c_str(), OtherUser(), OtherUser()),
              0);
  }
  if (c.prepare)
    c.prepare(cache_, victim);
  const std::set<std::string> victim_before = Tree(victim);

  testing::internal::CaptureStderr();
  std::string path;
  {
    RunFolder folder("downloads");
    std::string error;
    path = folder.Claim(&error);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(path.empty()) << error;
    EXPECT_EQ(folder.Claim(nullptr), path);

    const std::string expected_parent =
        (c.refused ? runtime_ : cache_) + "/varnholt/downloads/";
    EXPECT_EQ(path.compare(0, expected_parent.size(), expected_parent), 0)
        << path;
    if (c.refused) {
      const std::string refused =
          *c.refused ? cache_ + "/" + c.refused : cache_;
      EXPECT_NE(said.find(refused + " (" + c.why + ")"), std::string::npos)
          << said;
      EXPECT_NE(said.find(path), std::string::npos) << said;
    } else {
      EXPECT_EQ(said, "");
    }

    // The process's own: a folder of the user's, closed to everybody else,
    // holding a lock that this process holds.
    struct stat info;
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_uid, geteuid());
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    ASSERT_EQ(lstat((path + "/lock").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    const int lock = open((path + "/lock").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    EXPECT_NE(flock(lock, LOCK_EX | LOCK_NB), 0);
    close(lock);
    EXPECT_EQ(Tree(victim), victim_before);

    // What Finish removes: the download and its own partial files alone.
    for (const char* name : {"7", "7.crdownload", "7.x.y", "70", "7x", "8"})
      Write(path + "/" + name, "data");
    fs::create_directories(path + "/settings/sub");
    folder.RemoveFiles("7");
    EXPECT_EQ(Names(path),
              (std::set<std::string>{"70", "7x", "8", "lock", "settings"}));
  }
  // Gone with the object, whatever it held.
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(Tree(victim), victim_before);
}

void MakeVarnholt(const std::string& cache) {
  fs::create_directories(cache + "/varnholt");
  chmod((cache + "/varnholt").c_str(), 0700);
}

void MakeDownloads(const std::string& cache) {
  MakeVarnholt(cache);
  fs::create_directories(cache + "/varnholt/downloads");
  chmod((cache + "/varnholt/downloads").c_str(), 0700);
}

INSTANTIATE_TEST_SUITE_P(
    Places,
    RunFolderPlaceTest,
    ::testing::Values(
        PlaceCase{"Fresh", nullptr, nullptr},
        PlaceCase{"Existing",
                  [](const std::string& cache, const std::string&) {
                    MakeDownloads(cache);
                  },
                  nullptr},
        // The cache folder is the user's setting: a link is theirs to make,
        // a sticky folder open to all (as /tmp) keeps ours ours, and the
        // user's group may write to it (umask 002).
        PlaceCase{"CacheIsALink",
                  [](const std::string& cache, const std::string&) {
                    fs::create_directories(cache + ".real");
                    fs::create_directory_symlink(cache + ".real", cache);
                  },
                  nullptr},
        PlaceCase{"CacheIsSticky",
                  [](const std::string& cache, const std::string&) {
                    fs::create_directories(cache);
                    chmod(cache.c_str(), 01777);
                  },
                  nullptr},
        PlaceCase{"CacheOpenToTheGroup",
                  [](const std::string& cache, const std::string&) {
                    fs::create_directories(cache);
                    chmod(cache.c_str(), 0770);
                  },
                  nullptr},
        // Below it, whoever can change a folder can redirect the engine.
        PlaceCase{"CacheOpenToAll",
                  [](const std::string& cache, const std::string&) {
                    fs::create_directories(cache);
                    chmod(cache.c_str(), 0777);
                  },
                  "", "others may write to it"},
        PlaceCase{"VarnholtIsALink",
                  [](const std::string& cache, const std::string& victim) {
                    fs::create_directories(cache);
                    fs::create_directory_symlink(victim, cache + "/varnholt");
                  },
                  "varnholt", "it is a symbolic link"},
        PlaceCase{"DownloadsIsALink",
                  [](const std::string& cache, const std::string& victim) {
                    MakeVarnholt(cache);
                    fs::create_directory_symlink(victim + "/downloads",
                                                 cache + "/varnholt/downloads");
                  },
                  "varnholt/downloads", "it is a symbolic link"},
        PlaceCase{"VarnholtIsAFile",
                  [](const std::string& cache, const std::string&) {
                    fs::create_directories(cache);
                    Write(cache + "/varnholt", "");
                  },
                  "varnholt", "it is not a folder"},
        PlaceCase{"VarnholtOpenToOthers",
                  [](const std::string& cache, const std::string&) {
                    MakeVarnholt(cache);
                    chmod((cache + "/varnholt").c_str(), 0707);
                  },
                  "varnholt", "others may write to it"},
        PlaceCase{"DownloadsOpenToTheGroup",
                  [](const std::string& cache, const std::string&) {
                    MakeDownloads(cache);
                    chmod((cache + "/varnholt/downloads").c_str(), 0770);
                  },
                  "varnholt/downloads", "others may write to it"},
        PlaceCase{"CacheOfAnotherUser",
                  [](const std::string& cache, const std::string&) {
                    fs::create_directories(cache);
                    chmod(cache.c_str(), 0755);
                    ASSERT_EQ(chown(cache.c_str(), OtherUser(), OtherUser()),
                              0);
                  },
                  "", "it belongs to another user", /*needs_root=*/true},
        PlaceCase{"VarnholtOfAnotherUser",
                  [](const std::string& cache, const std::string&) {
                    MakeVarnholt(cache);
                    chmod((cache + "/varnholt").c_str(), 0777);
                    ASSERT_EQ(chown((cache + "/varnholt").c_str(), OtherUser(),
                                    OtherUser()),
                              0);
                  },
                  "varnholt", "it belongs to another user",
                  /*needs_root=*/true},
        PlaceCase{"DownloadsOfAnotherUser",
                  [](const std::string& cache, const std::string&) {
                    MakeDownloads(cache);
                    ASSERT_EQ(chown((cache + "/varnholt/downloads").c_str(),
                                    OtherUser(), OtherUser()),
                              0);
                  },
                  "varnholt/downloads", "it belongs to another user",
                  /*needs_root=*/true}),
    test_support::RowName());

TEST_F(PrivateFilesTest, NoFolderWhenNeitherPlaceIsSafe) {
  fs::create_directories(cache_);
  fs::create_directory_symlink(root_, cache_ + "/varnholt");
  chmod(runtime_.c_str(), 0777);
  RunFolder folder("downloads");
  std::string error;
  EXPECT_EQ(folder.Claim(&error), "");
  EXPECT_EQ(folder.fd(), -1);
  EXPECT_NE(error.find(cache_ + "/varnholt (it is a symbolic link)"),
            std::string::npos)
      << error;
  EXPECT_NE(error.find(runtime_ + " (others may write to it)"),
            std::string::npos)
      << error;
}

// A process that has ended, and whose pid is free.
pid_t EndedProcess() {
  const pid_t pid = fork();
  if (pid == 0)
    _exit(0);
  int status = 0;
  waitpid(pid, &status, 0);
  return pid;
}

TEST_F(PrivateFilesTest, NextStartRemovesOnlyWhatEndedRunsLeft) {
  // A lock that never opens (a FIFO), or a loop, must not hold up a start:
  // fail loudly instead.
  alarm(30);
  const std::string place = cache_ + "/varnholt/downloads";
  const std::string dead = std::to_string(EndedProcess());
  const std::string alive = std::to_string(getpid());
  auto make = [&](const std::string& name, const char* lock) {
    const std::string folder = place + "/" + name;
    fs::create_directories(folder + "/settings");
    chmod(folder.c_str(), 0700);
    Write(folder + "/7.crdownload", "partial");
    if (std::string(lock) == "file") {
      Write(folder + "/lock", "");
    } else if (std::string(lock) == "fifo") {
      EXPECT_EQ(mkfifo((folder + "/lock").c_str(), 0600), 0);
    }
    return folder;
  };
  fs::create_directories(place);
  chmod((cache_ + "/varnholt").c_str(), 0700);
  chmod(place.c_str(), 0700);
  const std::string ended = make(dead + "-ended", "file");
  const std::string ended_fifo = make(dead + "-fifo", "fifo");
  const std::string ended_unlocked = make(dead + "-nolock", "none");
  const std::string alive_fifo = make(alive + "-fifo", "fifo");
  const std::string alive_unlocked = make(alive + "-nolock", "none");
  const std::string not_ours = make("settings-" + dead, "file");

  // A run of this process, holding its lock.
  RunFolder running("downloads");
  const std::string running_path = running.Claim(nullptr);
  ASSERT_FALSE(running_path.empty());

  // Behind a link to another user's folder: never touched.
  const std::string victim = root_ + "/victim";
  const std::string victims = victim + "/downloads/" + dead + "-theirs";
  fs::create_directories(victims);
  Write(victims + "/file", "theirs");
  fs::create_directory_symlink(victim, runtime_ + "/varnholt");

  RunFolder::RemoveLeftovers("downloads");
  alarm(0);

  EXPECT_FALSE(fs::exists(ended));
  EXPECT_FALSE(fs::exists(ended_fifo));
  EXPECT_FALSE(fs::exists(ended_unlocked));
  EXPECT_TRUE(fs::exists(alive_fifo + "/7.crdownload"));
  EXPECT_TRUE(fs::exists(alive_unlocked + "/7.crdownload"));
  EXPECT_TRUE(fs::exists(not_ours + "/7.crdownload"));
  EXPECT_TRUE(fs::exists(running_path + "/lock"));
  EXPECT_EQ(Read(victims + "/file"), "theirs");
}

// The browser profile and the partial downloads are run folders of two
// kinds: each has a place of its own, and a start that sweeps one kind
// leaves the other's folders, live and left over, alone.
TEST_F(PrivateFilesTest, KindsKeepApart) {
  RunFolder downloads("downloads");
  RunFolder profile("profiles");
  const std::string downloads_path = downloads.Claim(nullptr);
  const std::string profile_path = profile.Claim(nullptr);
  EXPECT_EQ(fs::path(downloads_path).parent_path(),
            cache_ + "/varnholt/downloads");
  EXPECT_EQ(fs::path(profile_path).parent_path(),
            cache_ + "/varnholt/profiles");

  const std::string ended = std::to_string(EndedProcess());
  const std::string ended_downloads =
      cache_ + "/varnholt/downloads/" + ended + "-ended";
  const std::string ended_profile =
      cache_ + "/varnholt/profiles/" + ended + "-ended";
  for (const std::string& folder : {ended_downloads, ended_profile}) {
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0) << folder;
    Write(folder + "/lock", "");
  }

  RunFolder::RemoveLeftovers("profiles");
  EXPECT_FALSE(fs::exists(ended_profile));
  EXPECT_TRUE(fs::exists(ended_downloads + "/lock"));
  EXPECT_TRUE(fs::exists(downloads_path + "/lock"));
  EXPECT_TRUE(fs::exists(profile_path + "/lock"));
}

// ------------------------------------------------------ Moving into place

enum class Where {
  kSameFileSystem,
  kOtherFileSystem,
  kFullFileSystem,
  kMissingFolder,
};

struct PlaceFileCase {
  const char* name;
  Where where;
  // A file of the user's is at the target already.
  bool taken;
  bool replace;
  // Asked to stop before it starts.
  bool stop;
  int error;
  // The name the file has at its place when there is no error.
  const char* placed;
};

class PlaceFileTest : public PrivateFilesTest,
                      public ::testing::WithParamInterface<PlaceFileCase> {};

TEST_P(PlaceFileTest, AppearsWholeOrNotAtAll) {
  const PlaceFileCase& c = GetParam();
  const std::string from = root_ + "/private";
  ASSERT_EQ(mkdir(from.c_str(), 0700), 0);
  std::string data;
  for (int i = 0; data.size() < (1 << 20) + 12345; ++i)
    data += std::to_string(i) + ",";
  Write(from + "/7", data);

  std::string folder;
  switch (c.where) {
    case Where::kSameFileSystem:
      folder = root_ + "/chosen";
      break;
    case Where::kOtherFileSystem:
      folder = FolderOnAnotherFileSystem();
      if (folder.empty())
        GTEST_SKIP() << "/dev/shm is not another file system here";
      rmdir(folder.c_str());
      break;
    case Where::kFullFileSystem:
      folder = root_ + "/full";
      if (!MountSmallFileSystem(folder, "256k"))
        GTEST_SKIP() << "mounting a small file system needs root";
      break;
    case Where::kMissingFolder:
      folder = root_ + "/missing";
      break;
  }
  if (c.where != Where::kMissingFolder)
    fs::create_directories(folder);
  const std::string target = folder + "/report.csv";
  if (c.taken)
    Write(target, "the user's own\n");
  const std::set<std::string> before = c.where == Where::kMissingFolder
                                           ? std::set<std::string>()
                                           : Names(folder);

  const int fd = open(from.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::atomic<bool> stop{c.stop};
  const PlaceResult result = PlaceFile(fd, "7", target, c.replace, stop);
  close(fd);

  EXPECT_EQ(result.error, c.error) << std::strerror(result.error);
  if (c.error) {
    // Nothing half-written at the place, nothing hidden beside it, and the
    // file still where it was, for another try.
    if (c.where != Where::kMissingFolder) {
      EXPECT_EQ(Names(folder), before);
    }
    if (c.taken) {
      EXPECT_EQ(Read(target), "the user's own\n");
    }
    EXPECT_EQ(Read(from + "/7"), data);
  } else {
    const std::string placed = folder + "/" + c.placed;
    EXPECT_EQ(result.path, placed);
    EXPECT_EQ(Read(placed), data);
    std::set<std::string> expected = before;
    expected.insert(c.placed);
    EXPECT_EQ(Names(folder), expected);
    if (c.taken && !c.replace) {
      EXPECT_EQ(Read(target), "the user's own\n");
    }
    EXPECT_EQ(Names(from), std::set<std::string>());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Places,
    PlaceFileTest,
    ::testing::Values(
        PlaceFileCase{"SameFileSystem", Where::kSameFileSystem, false, false,
                      false, 0, "report.csv"},
        PlaceFileCase{"SameFileSystemTaken", Where::kSameFileSystem, true,
                      false, false, 0, "report (1).csv"},
        PlaceFileCase{"SameFileSystemReplace", Where::kSameFileSystem, true,
                      true, false, 0, "report.csv"},
        PlaceFileCase{"OtherFileSystem", Where::kOtherFileSystem, false, false,
                      false, 0, "report.csv"},
        PlaceFileCase{"OtherFileSystemTaken", Where::kOtherFileSystem, true,
                      false, false, 0, "report (1).csv"},
        PlaceFileCase{"OtherFileSystemReplace", Where::kOtherFileSystem, true,
                      true, false, 0, "report.csv"},
        PlaceFileCase{"Stopped", Where::kOtherFileSystem, false, false, true,
                      ECANCELED, nullptr},
        PlaceFileCase{"FullFileSystem", Where::kFullFileSystem, false, false,
                      false, ENOSPC, nullptr},
        PlaceFileCase{"FullFileSystemReplace", Where::kFullFileSystem, true,
                      true, false, ENOSPC, nullptr},
        PlaceFileCase{"MissingFolder", Where::kMissingFolder, false, false,
                      false, ENOENT, nullptr}),
    test_support::RowName());

// Each download moves its file on a thread of its own, so two may be
// copied to another file system at once, each through a hidden name of
// its own beside its target. (A sanitizer for threads once found them
// drawing those names from one generator, unguarded.)
TEST_F(PrivateFilesTest, TwoCopiesAtOnceEachLandWhole) {
  const std::string from = root_ + "/private";
  ASSERT_EQ(mkdir(from.c_str(), 0700), 0);
  const std::string folder = FolderOnAnotherFileSystem();
  if (folder.empty())
    GTEST_SKIP() << "/dev/shm is not another file system here";
  constexpr int kEach = 20;
  std::set<std::string> expected;
  for (int thread = 0; thread < 2; ++thread) {
    for (int i = 0; i < kEach; ++i) {
      const std::string name = std::to_string(thread) + "-" + std::to_string(i);
      Write(from + "/" + name, "download " + name);
      // Replacing goes through a hidden name even where the file system
      // can name an unnamed file.
      Write(folder + "/" + name, "the user's own");
      expected.insert(name);
    }
  }

  const int fd = open(from.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::atomic<bool> stop{false};
  int errors[2] = {0, 0};
  auto place = [&](int thread) {
    for (int i = 0; i < kEach; ++i) {
      const std::string name = std::to_string(thread) + "-" + std::to_string(i);
      const PlaceResult result =
          PlaceFile(fd, name, folder + "/" + name, /*replace=*/true, stop);
      if (result.error)
        errors[thread] = result.error;
    }
  };
  std::thread first(place, 0);
  std::thread second(place, 1);
  first.join();
  second.join();
  close(fd);

  EXPECT_EQ(errors[0], 0) << std::strerror(errors[0]);
  EXPECT_EQ(errors[1], 0) << std::strerror(errors[1]);
  EXPECT_EQ(Names(folder), expected);
  for (const std::string& name : expected)
    EXPECT_EQ(Read(folder + "/" + name), "download " + name);
  EXPECT_EQ(Names(from), std::set<std::string>());
}

}  // namespace
