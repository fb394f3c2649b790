#include "platform/core/download_paths.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/base/utf.h"
#include "platform/cef/cef_parser.h"
#include "platform/core/unseen_characters.h"

namespace cef_internal {

namespace {

// The longest tail after the last dot that is kept whole when a long name
// is cut; anything longer is not an extension a program would look at.
constexpr size_t kMaxExtensionBytes = 16;

size_t EncodedSize(char32_t c) {
  return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

size_t EncodedSize(std::u32string_view text) {
  size_t size = 0;
  for (char32_t c : text)
    size += EncodedSize(c);
  return size;
}

// Path separators, and the characters that Windows refuses in a file name
// or reads as more than a name: a drive ("C:x"), an alternate data stream
// ("x.exe:Zone.Identifier"), wildcards, redirections. Pages join names
// from parts with them ("json:Pet:blob:https://..."); replacing each one,
// as Chromium does, keeps every part of the name and none of a path.
bool IsReplaced(char32_t c) {
  return c == '/' || c == '\\' || c == '<' || c == '>' || c == ':' ||
         c == '"' || c == '|' || c == '?' || c == '*';
}

constexpr char32_t kReplacement = '_';

char32_t AsciiUpper(char32_t c) {
  return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

// Whether Windows takes |name| for a device (CON, NUL.txt, com1.tar.gz)
// rather than a file: the part before the first dot, less trailing spaces,
// is a reserved device name in any case.
bool IsWindowsDeviceName(std::u32string_view name) {
  std::u32string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ')
    base.remove_suffix(1);
  std::u32string upper;
  for (char32_t c : base)
    upper.push_back(AsciiUpper(c));
  if (upper == U"CON" || upper == U"PRN" || upper == U"AUX" || upper == U"NUL")
    return true;
  // COM0-COM9 and LPT0-LPT9, and with a superscript 1, 2 or 3.
  if (upper.size() != 4 ||
      (upper.compare(0, 3, U"COM") != 0 && upper.compare(0, 3, U"LPT") != 0)) {
    return false;
  }
  const char32_t digit = upper[3];
  return (digit >= '0' && digit <= '9') || digit == 0xB9 || digit == 0xB2 ||
         digit == 0xB3;
}

bool IsSpace(char32_t c) {
  return c == 0x20 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The name as a plain file name, or empty when nothing usable is left.
std::u32string Clean(std::u32string_view name) {
  std::u32string clean;
  for (char32_t c : name) {
    if (!IsUnseenCharacter(c))
      clean.push_back(IsReplaced(c) ? kReplacement : c);
  }
  size_t begin = 0;
  while (begin < clean.size() && (clean[begin] == '.' || IsSpace(clean[begin])))
    ++begin;
  size_t end = clean.size();
  while (end > begin && (clean[end - 1] == '.' || IsSpace(clean[end - 1])))
    --end;
  return clean.substr(begin, end - begin);
}

// The name cut to kMaxFileNameBytes of UTF-8.
std::u32string Shorten(std::u32string name) {
  if (EncodedSize(name) <= kMaxFileNameBytes)
    return name;
  size_t dot = name.rfind('.');
  if (dot == std::u32string::npos || dot == 0)
    dot = name.size();
  std::u32string extension = name.substr(dot);
  if (EncodedSize(extension) <= kMaxExtensionBytes &&
      std::none_of(extension.begin(), extension.end(), IsSpace)) {
    name.resize(dot);
  } else {
    extension.clear();
  }
  const size_t budget = kMaxFileNameBytes - EncodedSize(extension);
  size_t used = 0;
  size_t keep = 0;
  while (keep < name.size() && used + EncodedSize(name[keep]) <= budget)
    used += EncodedSize(name[keep++]);
  name.resize(keep);
  while (!name.empty() && (name.back() == '.' || IsSpace(name.back())))
    name.pop_back();
  name.append(extension);
  return name;
}

// The last segment of the path of a hierarchical address, decoded. Other
// addresses (data:, blob:, javascript:) have no name to offer: what follows
// their scheme is content or an opaque token.
std::string NameFromUrl(std::string_view url) {
  size_t colon = url.find(':');
  if (colon == std::string_view::npos)
    return std::string();
  std::string scheme(url.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  static constexpr std::array<std::string_view, 4> kHierarchical = {
      "http", "https", "ftp", "file"};
  if (std::find(kHierarchical.begin(), kHierarchical.end(), scheme) ==
      kHierarchical.end()) {
    return std::string();
  }
  std::string_view rest = url.substr(colon + 1);
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.substr(0, 2) == "//") {
    // The authority is not part of the path.
    size_t path = rest.find('/', 2);
    rest =
        path == std::string_view::npos ? std::string_view() : rest.substr(path);
  }
  size_t slash = rest.rfind('/');
  if (slash != std::string_view::npos)
    rest.remove_prefix(slash + 1);
  // Escapes that spell no UTF-8 come back as U+FFFD, as in the name itself.
  return CefURIDecode(CefString(std::string(rest)), false).ToString();
}

}  // namespace

std::string SafeDownloadFileName(std::string_view suggested,
                                 std::string_view url) {
  std::u32string name = Clean(platform_base::Utf8ToUtf32(suggested));
  if (name.empty())
    name = Clean(platform_base::Utf8ToUtf32(NameFromUrl(url)));
  if (name.empty())
    return std::string(kFallbackDownloadName);
  // Prefixed rather than changed, so that the name still reads as offered.
  if (IsWindowsDeviceName(name))
    name.insert(name.begin(), kReplacement);
  return platform_base::Utf32ToUtf8(Shorten(std::move(name)));
}

std::string NumberedPath(std::string_view path, int n) {
#if defined(_WIN32)
  constexpr std::string_view kSeparators = "\\/";
#else
  constexpr std::string_view kSeparators = "/";
#endif
  const size_t slash = path.find_last_of(kSeparators);
  const size_t name = slash == std::string_view::npos ? 0 : slash + 1;
  size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || dot <= name)
    dot = path.size();
  return std::string(path.substr(0, dot)) + " (" + std::to_string(n) + ")" +
         std::string(path.substr(dot));
}

std::string XdgUserDir(std::string_view config,
                       std::string_view name,
                       std::string_view home) {
  const std::string key = "XDG_" + std::string(name) + "_DIR=";
  bool found = false;
  std::string value;
  while (!config.empty()) {
    size_t end = config.find('\n');
    std::string_view line = config.substr(0, end);
    config.remove_prefix(end == std::string_view::npos ? config.size()
                                                       : end + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
      line.remove_prefix(1);
    if (line.substr(0, key.size()) != key)
      continue;
    line.remove_prefix(key.size());
    found = true;
    value.clear();
    if (!line.empty() && line.front() == '"') {
      // The file is read by shells: backslash escapes inside the quotes.
      for (size_t i = 1; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size())
          ++i;
        value.push_back(line[i]);
      }
    } else {
      value = std::string(line.substr(0, line.find_first_of(" \t\r#")));
    }
  }
  if (!found)
    return std::string();
  std::string folder;
  constexpr std::string_view kHome = "$HOME";
  if (value.compare(0, kHome.size(), kHome) == 0 &&
      (value.size() == kHome.size() || value[kHome.size()] == '/')) {
    folder = std::string(home) + value.substr(kHome.size());
  } else if (!value.empty() && value.front() == '/') {
    folder = value;
  } else {
    return std::string();
  }
  while (folder.size() > 1 && folder.back() == '/')
    folder.pop_back();
  return folder;
}

}  // namespace cef_internal
