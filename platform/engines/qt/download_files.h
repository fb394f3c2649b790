// The file system side of downloads on Linux: the user's downloads folder,
// the private folder where a download is written until the user has said
// where it goes, and the move into that place.

#ifndef PLATFORM_ENGINES_QT_DOWNLOAD_FILES_H_
#define PLATFORM_ENGINES_QT_DOWNLOAD_FILES_H_

#include <string>
#include <vector>

namespace qt_engine {

// The user's downloads folder: XDG_DOWNLOAD_DIR from user-dirs.dirs in
// $XDG_CONFIG_HOME (or ~/.config), created if it does not exist yet; the
// home folder when the file names none or it cannot be created.
std::string UserDownloadFolder();

// A folder of this process's own, where downloads are written while they
// are not yet at their place. It lives under the user's cache folder
// ($XDG_CACHE_HOME/varnholt/downloads), or the runtime folder when the
// cache cannot be written, as <pid>-<random> with mode 0700, and holds a
// lock for as long as the process runs, so that the next start can tell
// the folders of processes that are gone and remove them.
class PartialFolder {
 public:
  PartialFolder();
  PartialFolder(const PartialFolder&) = delete;
  PartialFolder& operator=(const PartialFolder&) = delete;
  // Removes the folder and whatever is still in it.
  ~PartialFolder();

  // Removes what processes that are gone left in the places where a
  // PartialFolder may live. Folders of running processes are kept.
  static void RemoveLeftovers();

  // The folder, made at the first call. Empty when none could be made;
  // |error| then says why.
  const std::string& Path(std::string* error);
  // The folder if it was made, else empty.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int lock_fd_ = -1;
};

// Moves the finished file |from| to |to|. With |replace| a file at |to| is
// replaced (the user agreed to it); without, it is left alone and the
// answer is EEXIST. Across file systems the data is first copied into a
// file without a name in |to|'s folder, which gets its name only once it
// is complete: a process killed meanwhile leaves nothing there. Answers 0
// or an errno value.
int MoveIntoPlace(const std::string& from, const std::string& to, bool replace);

// |path|, or the first of "name (1).ext", "name (2).ext", ... beside it
// that does not exist yet.
std::string FreePath(const std::string& path);

}  // namespace qt_engine

#endif  // PLATFORM_ENGINES_QT_DOWNLOAD_FILES_H_
