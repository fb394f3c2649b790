// Cleans whatever name and address a page could send and checks that the
// answer is a plain file name that shows what it is.
//
// Input: the suggested name, then (after the first NUL byte, if any) the
// address of the download.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/utf.h"
#include "platform/core/download_paths.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

bool IsHiddenOrSteering(char16_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C ||
         (c >= 0x200B && c <= 0x200F) || c == 0x2028 || c == 0x2029 ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

// Whether Windows would open a device instead of a file of this name.
bool IsDevice(std::string_view name) {
  std::string base(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ')
    base.pop_back();
  for (char& c : base)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL"}) {
    if (base == device)
      return true;
  }
  for (std::string_view prefix : {"COM", "LPT"}) {
    if (base.size() >= 4 && base.compare(0, 3, prefix) == 0 &&
        ((base.size() == 4 && base[3] >= '0' && base[3] <= '9') ||
         base.substr(3) == "\u00B9" || base.substr(3) == "\u00B2" ||
         base.substr(3) == "\u00B3")) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string_view suggested = input.substr(0, split);
  const std::string_view url = split == std::string_view::npos
                                   ? std::string_view()
                                   : input.substr(split + 1);

  const std::string name = cef_internal::SafeDownloadFileName(suggested, url);
  FUZZ_CHECK(!name.empty());
  FUZZ_CHECK(name.size() <= cef_internal::kMaxFileNameBytes);
  FUZZ_CHECK(name.find_first_of("/\\<>:\"|?*") == std::string::npos);
  FUZZ_CHECK(!IsDevice(name));
  FUZZ_CHECK(name.front() != '.' && name.front() != ' ');
  FUZZ_CHECK(name.back() != '.' && name.back() != ' ');
  // Well-formed UTF-8: it survives a round trip unchanged.
  const std::u16string utf16 = platform_base::Utf8ToUtf16(name);
  FUZZ_CHECK(platform_base::Utf16ToUtf8(utf16) == name);
  for (char16_t c : utf16)
    FUZZ_CHECK(!IsHiddenOrSteering(c));
  // Clean names stay as they are.
  FUZZ_CHECK(cef_internal::SafeDownloadFileName(name, url) == name);
  return 0;
}
