#include "platform/core/captions.h"

#include <optional>

#include "platform/base/utf.h"
#include "platform/core/origins.h"

namespace cef_internal {

namespace {

// Whether |text| begins with "data:", in any case.
template <typename Char>
bool HasDataScheme(std::basic_string_view<Char> text) {
  static constexpr char kData[] = "data:";
  if (text.size() < sizeof(kData) - 1)
    return false;
  for (size_t i = 0; i + 1 < sizeof(kData); ++i) {
    Char c = text[i];
    if (c >= 'A' && c <= 'Z')
      c = static_cast<Char>(c - 'A' + 'a');
    if (c != static_cast<Char>(kData[i]))
      return false;
  }
  return true;
}

}  // namespace

bool IsDataUrl(std::string_view url) {
  return HasDataScheme(url);
}

std::u16string ReportedTitle(std::u16string_view title,
                             std::string_view address,
                             std::string_view stands_for) {
  if (!HasDataScheme(title) || !HasDataScheme(address))
    return std::u16string(title);
  if (std::optional<Origin> origin = OriginOf(stands_for))
    return platform_base::Utf8ToUtf16(origin->host);
  // An address without a host is named as it is, without the white space
  // around it, which no caption shows.
  const size_t begin = stands_for.find_first_not_of(" \t\r\n\f\v");
  if (begin == std::string_view::npos || HasDataScheme(stands_for))
    return u"varnholt";
  const size_t end = stands_for.find_last_not_of(" \t\r\n\f\v");
  return platform_base::Utf8ToUtf16(stands_for.substr(begin, end - begin + 1));
}

}  // namespace cef_internal
