// Where a download goes once the program has answered it: the path it
// gave (empty, a bare name, a relative or an absolute path) read against
// the user's downloads folder, and a free name when nobody is asked
// whether a file may be replaced. Pure functions over text; what they need
// to know of the file system is passed in, so that every engine follows
// the same rule and tests can give it any folder they like.

#ifndef PLATFORM_CORE_DOWNLOAD_TARGETS_H_
#define PLATFORM_CORE_DOWNLOAD_TARGETS_H_

#include <functional>
#include <string>
#include <string_view>

namespace cef_internal {

// How paths are spelt: POSIX ('/' only, absolute from "/") or Windows ('\'
// and '/', absolute from "C:\" or "\\server\share").
enum class PathStyle { kPosix, kWindows };

#if defined(_WIN32)
inline constexpr PathStyle kHostPathStyle = PathStyle::kWindows;
#else
inline constexpr PathStyle kHostPathStyle = PathStyle::kPosix;
#endif

// The most "name (n).ext" tried beside a taken name before giving up.
inline constexpr int kMaxNumberedNames = 9999;

// What the rules ask of the file system.
struct DownloadFiles {
  // Whether anything (a file, a folder, a link, even a broken one) is at
  // |path|.
  std::function<bool(const std::string& path)> exists;
  // Makes the one folder |path|, whose parent exists; whether it did.
  std::function<bool(const std::string& path)> make_folder;
};

// Where a download goes, or where the user is asked about it.
struct DownloadTarget {
  // The user is asked, in a save dialog that opens in |folder| on |name|.
  // Otherwise the file goes to |path|, |name| in |folder|, which exists and
  // names no file yet.
  bool ask = false;
  std::string folder;
  std::string name;
  std::string path;
};

// Whether |path| is absolute: it names the same place whatever the
// current folder and drive.
bool IsAbsolutePath(std::string_view path, PathStyle style = kHostPathStyle);

// |name| in |folder|, with one separator between them.
std::string JoinPath(std::string_view folder,
                     std::string_view name,
                     PathStyle style = kHostPathStyle);

// |path|, or the first of "name (1).ext", "name (2).ext", ... beside it
// that |exists| does not know. Empty when the first kMaxNumberedNames are
// all taken: no file is ever replaced for want of a name.
std::string FreePath(std::string_view path,
                     const std::function<bool(const std::string&)>& exists,
                     PathStyle style = kHostPathStyle);

// Makes |folder| and every folder above it that is missing, top down;
// whether |folder| exists in the end.
bool MakeFolders(std::string_view folder,
                 const DownloadFiles& files,
                 PathStyle style = kHostPathStyle);

// Where a download goes that the program continued with |path| and
// |show_dialog|, given the page's |suggested_name| (already a plain file
// name) and the user's |downloads_folder|:
// - an empty path, or one whose last part names no file, stands for the
//   suggested name;
// - a bare name or a relative path stands for its file name, cleaned as a
//   page's would be, in the downloads folder: a relative path is no way
//   out of it;
// - an absolute path is the program's own choice, its name kept as it is
//   (one that ends in a separator, "." or ".." names a folder, for the
//   suggested name).
// With |show_dialog| the dialog opens there, or in the downloads folder
// when that folder does not exist. Without, missing folders are made, as
// the program asked for the file there, and a taken name becomes the first
// free "name (n).ext": nobody was asked whether to replace it. When the
// folder cannot be made or no name is free, the user is asked instead, in
// the downloads folder, rather than the download being lost.
DownloadTarget DownloadTargetFor(std::string_view path,
                                 std::string_view suggested_name,
                                 std::string_view downloads_folder,
                                 bool show_dialog,
                                 const DownloadFiles& files,
                                 PathStyle style = kHostPathStyle);

}  // namespace cef_internal

#endif  // PLATFORM_CORE_DOWNLOAD_TARGETS_H_
