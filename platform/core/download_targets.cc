#include "platform/core/download_targets.h"

#include <algorithm>

#include "platform/core/download_paths.h"

namespace cef_internal {

namespace {

bool IsSeparator(char c, PathStyle style) {
  return c == '/' || (style == PathStyle::kWindows && c == '\\');
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The length of the part of an absolute |path| that no folder can be made
// in: "/", "C:\", "\\server\share\" (and "\\?\C:\", which reads the same
// way); 0 for a path that is not absolute.
size_t RootLength(std::string_view path, PathStyle style) {
  if (style == PathStyle::kPosix)
    return !path.empty() && path.front() == '/' ? 1 : 0;
  if (path.size() >= 3 && IsAsciiLetter(path[0]) && path[1] == ':' &&
      IsSeparator(path[2], style)) {
    return 3;
  }
  if (path.size() >= 2 && IsSeparator(path[0], style) &&
      IsSeparator(path[1], style)) {
    // The server (or "?") and the share (or drive) belong to the root.
    size_t end = 2;
    for (int part = 0; part < 2 && end < path.size(); ++part) {
      while (end < path.size() && !IsSeparator(path[end], style))
        ++end;
      if (end < path.size())
        ++end;
    }
    return end;
  }
  // "\x" and "C:x" depend on the current drive or its current folder.
  return 0;
}

// The position just after the last separator of |path| (0: none).
size_t NameStart(std::string_view path, PathStyle style) {
  for (size_t i = path.size(); i > 0; --i) {
    if (IsSeparator(path[i - 1], style))
      return i;
  }
  return 0;
}

// |folder| without the separators it ends in, unless they are its root.
std::string TrimFolder(std::string_view folder, PathStyle style) {
  const size_t keep = std::max<size_t>(RootLength(folder, style), 1);
  while (folder.size() > keep && IsSeparator(folder.back(), style))
    folder.remove_suffix(1);
  return std::string(folder);
}

// The folder that holds |path|; |path| itself when it is a root.
std::string FolderOf(std::string_view path, PathStyle style) {
  const size_t root = RootLength(path, style);
  const size_t start = NameStart(path, style);
  if (start <= root)
    return std::string(path.substr(0, root));
  return TrimFolder(path.substr(0, start), style);
}

// Whether the last part of a path leaves nothing to call a file:
// nothing, or only dots and spaces ("..", ". ").
bool NamesNoFile(std::string_view name) {
  return name.find_first_not_of(". ") == std::string_view::npos;
}

}  // namespace

bool IsAbsolutePath(std::string_view path, PathStyle style) {
  return RootLength(path, style) > 0;
}

std::string JoinPath(std::string_view folder,
                     std::string_view name,
                     PathStyle style) {
  if (folder.empty())
    return std::string(name);
  std::string path(folder);
  if (!IsSeparator(path.back(), style))
    path.push_back(style == PathStyle::kWindows ? '\\' : '/');
  path.append(name);
  return path;
}

std::string FreePath(std::string_view path,
                     const std::function<bool(const std::string&)>& exists,
                     PathStyle style) {
  std::string candidate(path);
  if (!exists(candidate))
    return candidate;
  // Numbered within the name alone: a dot in a folder's name begins no
  // extension.
  const size_t start = NameStart(path, style);
  const std::string_view folder = path.substr(0, start);
  const std::string_view name = path.substr(start);
  for (int n = 1; n <= kMaxNumberedNames; ++n) {
    candidate = std::string(folder) + NumberedPath(name, n);
    if (!exists(candidate))
      return candidate;
  }
  return std::string();
}

bool MakeFolders(std::string_view folder,
                 const DownloadFiles& files,
                 PathStyle style) {
  const std::string path = TrimFolder(folder, style);
  if (path.empty() || files.exists(path))
    return !path.empty();
  const std::string parent = FolderOf(path, style);
  // A root that is not there (a drive, a share) cannot be made.
  if (!parent.empty() && parent != path && !MakeFolders(parent, files, style))
    return false;
  // Made meanwhile by someone else is as good.
  return files.make_folder(path) || files.exists(path);
}

DownloadTarget DownloadTargetFor(std::string_view path,
                                 std::string_view suggested_name,
                                 std::string_view downloads_folder,
                                 bool show_dialog,
                                 const DownloadFiles& files,
                                 PathStyle style) {
  const std::string downloads = TrimFolder(downloads_folder, style);
  const std::string suggested = suggested_name.empty()
                                    ? std::string(kFallbackDownloadName)
                                    : std::string(suggested_name);
  const bool absolute = IsAbsolutePath(path, style);
  std::string folder = downloads;
  std::string name;
  // Where the file goes unless its name is taken: the program's own
  // spelling of the path where it gave one.
  std::string file;
  if (absolute) {
    const std::string_view last = path.substr(NameStart(path, style));
    if (last.empty() || last == "." || last == "..") {
      // A folder was named ("/srv/out/", "C:\out\.."): the file goes in it.
      folder = TrimFolder(path, style);
      name = suggested;
    } else {
      folder = FolderOf(path, style);
      name = std::string(last);
      file = std::string(path);
    }
  } else {
    // Only the name counts, cleaned as a page's, whichever separators
    // the program wrote.
    const std::string_view last =
        path.substr(NameStart(path, PathStyle::kWindows));
    name = NamesNoFile(last) ? suggested : SafeDownloadFileName(last, "");
  }

  if (file.empty())
    file = JoinPath(folder, name, style);

  DownloadTarget target;
  auto ask = [&](const std::string& in) {
    target.ask = true;
    target.folder = in;
    target.name = name;
    target.path = in == folder ? file : JoinPath(in, name, style);
    return target;
  };
  if (show_dialog)
    return ask(absolute && files.exists(folder) ? folder : downloads);
  if (!MakeFolders(folder, files, style))
    return ask(downloads);
  const std::string free = FreePath(file, files.exists, style);
  if (free.empty())
    return ask(folder);
  target.folder = folder;
  target.name = free.substr(NameStart(free, style));
  target.path = free;
  return target;
}

}  // namespace cef_internal
