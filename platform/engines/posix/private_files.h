// What the Linux engines do with files themselves, in plain POSIX: the
// user's downloads folder, the private folders that a run keeps for itself
// (its partial downloads, its browser profile), and the move of a finished
// download into the place the user chose.

#ifndef PLATFORM_ENGINES_POSIX_PRIVATE_FILES_H_
#define PLATFORM_ENGINES_POSIX_PRIVATE_FILES_H_

#include <atomic>
#include <string>

namespace posix_engine {

// The user's downloads folder: XDG_DOWNLOAD_DIR from user-dirs.dirs in
// $XDG_CONFIG_HOME (or ~/.config), else ~/Downloads, whichever is first a
// folder or can be made one; the home folder when neither can.
std::string UserDownloadFolder();

// |path|, or the first of "name (1).ext", "name (2).ext", ... beside it
// that does not exist yet; empty when none is free.
std::string FreePath(const std::string& path);

// A folder of this process's own, one of a |kind| ("downloads": where
// downloads are written while they are not yet at their place; "profiles":
// the browser's data): <pid>-<random>, mode 0700, under
// $XDG_CACHE_HOME/varnholt/<kind> (~/.cache when unset), or under
// $XDG_RUNTIME_DIR/varnholt/<kind> when the cache's cannot be made or is
// not safe. It holds a lock (a file "lock" in it, flock()ed) for as long as
// the object lives, and the kernel lets go of it when the process ends,
// however it ends: so the next start can tell the folders of runs that are
// gone and remove them. The destructor removes the folder and everything
// in it.
//
// The engine writes into it by path, so every folder on that path from
// the cache (or runtime) folder down must be one that nobody else can
// change: a real folder (no symbolic link) of the user's own that neither
// group nor others may write to. The cache folder itself is the user's
// setting and may be a link, and open to the user's group; it must belong
// to the user (or root) and be closed to all others' writes unless it is
// sticky, as /tmp is. Everything done inside is done through directory
// descriptors held from that check.
class RunFolder {
 public:
  // |kind| is one folder name, the last on the path above; the folder is
  // made only when Claim() is first called.
  explicit RunFolder(std::string kind);
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  // Lets go of the lock and removes the folder and whatever is still in it.
  ~RunFolder();

  // Removes what runs that are gone left in the places where a RunFolder
  // of |kind| may live; called once at start, before this run makes its
  // own. Folders of running processes are kept, and places that fail the
  // checks above are not touched.
  static void RemoveLeftovers(const std::string& kind);

  // Makes the folder and takes its lock at the first call, and answers
  // it then and later. Empty when none could be made; |error| then says
  // why. A place refused on the way is named once on stderr.
  const std::string& Claim(std::string* error);
  // The folder if it was made, else empty.
  const std::string& path() const { return path_; }
  // A descriptor of the folder (-1 before it is made), valid as long as
  // this object; other threads may use it with openat() and friends.
  int fd() const { return fd_; }

  // Removes the file |name| and every "|name|.*" from the folder: a
  // download's file and the partial files written beside it.
  void RemoveFiles(const std::string& name);

 private:
  // The last folder name on the path: "downloads", "profiles".
  std::string kind_;
  std::string path_;
  // The folder that holds this one, this one's name there, and this one.
  int parent_fd_ = -1;
  std::string name_;
  int fd_ = -1;
  int lock_fd_ = -1;
};

// Where a finished download went, or why it did not.
struct PlaceResult {
  // 0, or an errno value: ECANCELED when |stop| was set first.
  int error = 0;
  // The path the file has now: the target, or with |replace| false a
  // "name (n).ext" beside it when the target was taken.
  std::string path;
};

// Moves the file |name| in the folder |folder_fd| to |to|. With |replace|
// a file at |to| is replaced (the user agreed to it); without, the first
// free "name (n).ext" beside it is taken. Across file systems the data is
// copied into |to|'s folder and gets its name only once it is complete and
// on disk; every step is checked, so an error (a full disk, a failed write
// back on a network file system) leaves nothing at |to| and the file where
// it was. Setting |stop| ends a copy early with ECANCELED. Blocks for as
// long as the copy takes: meant for a thread of its own.
PlaceResult PlaceFile(int folder_fd,
                      const std::string& name,
                      const std::string& to,
                      bool replace,
                      const std::atomic<bool>& stop);

}  // namespace posix_engine

#endif  // PLATFORM_ENGINES_POSIX_PRIVATE_FILES_H_
