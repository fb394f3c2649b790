// Where a download may be written: the file name a page's download is
// offered under, and the user's downloads folder as the XDG user
// directories name it. Pure functions over text, shared by the core and
// every engine.

#ifndef PLATFORM_CORE_DOWNLOAD_PATHS_H_
#define PLATFORM_CORE_DOWNLOAD_PATHS_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace cef_internal {

// The longest file name, in UTF-8 bytes, that common file systems take:
// NAME_MAX on Linux; NTFS counts 255 UTF-16 units, which 255 bytes of UTF-8
// never exceed.
inline constexpr size_t kMaxFileNameBytes = 255;

// The name used when neither the page nor the address offers one.
inline constexpr std::string_view kFallbackDownloadName = "download";

// The file name under which a download of |url| is offered, given the name
// the page suggested (UTF-8; ill-formed sequences become U+FFFD), as
// Chromium offers it. The answer is always a plain file name, never a path:
// - control characters, line and paragraph separators, zero-width
//   characters and the invisible characters that steer bidirectional text
//   (overrides, embeddings, isolates, marks) are dropped, so the name reads
//   as it is;
// - path separators (/ \) and the characters Windows refuses or reads as
//   a drive, a data stream or a wildcard (< > : " | ? *) become '_', so a
//   name joined from parts keeps them all ("a/b:c.txt" is "a_b_c.txt");
// - leading dots (a hidden file), surrounding white space and trailing dots
//   (which Windows drops on its own) are dropped;
// - what is left empty falls back to the last segment of a hierarchical
//   |url|'s path, cleaned the same way, and then to "download";
// - a name Windows takes for a device (CON, PRN, AUX, NUL, COM0-9, LPT0-9,
//   with any extension and in any case) gets a leading '_';
// - a name longer than kMaxFileNameBytes is cut on a character boundary,
//   keeping a short extension.
// Cleaning a clean name changes nothing.
std::string SafeDownloadFileName(std::string_view suggested,
                                 std::string_view url);

// Where a download goes when |path| is taken and nobody was asked whether
// to replace it: "name (n).ext" beside it. A dot that starts the name
// begins no extension.
std::string NumberedPath(std::string_view path, int n);

// The folder that the user-dirs.dirs text |config| gives for the XDG user
// directory |name| ("DOWNLOAD" for XDG_DOWNLOAD_DIR), with a leading $HOME
// replaced by |home|. Answers the empty string when the text does not set
// it to an absolute path or one under $HOME. The last setting wins, as when
// a shell reads the file.
std::string XdgUserDir(std::string_view config,
                       std::string_view name,
                       std::string_view home);

}  // namespace cef_internal

#endif  // PLATFORM_CORE_DOWNLOAD_PATHS_H_
