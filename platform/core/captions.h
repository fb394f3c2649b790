// What the core reports as the title of a page, where the engine's title is
// a stand-in for a title the page does not have.

#ifndef PLATFORM_CORE_CAPTIONS_H_
#define PLATFORM_CORE_CAPTIONS_H_

#include <string>
#include <string_view>

namespace cef_internal {

// Whether |url| is a data: address.
bool IsDataUrl(std::string_view url);

// The title to report for a page at |address| whose engine reports
// |title|. Engines name a page without a <title> by its address; for a
// data: document (the generated error page, above all) that is the whole
// encoded page, which no caption should show: such a title becomes the
// host of |stands_for| (the address whose load failed before it, or the
// last web address the page had), or that address itself when it has no
// host, or the program's name when there is no such address to name.
// Every other title comes back as it is.
std::u16string ReportedTitle(std::u16string_view title,
                             std::string_view address,
                             std::string_view stands_for);

}  // namespace cef_internal

#endif  // PLATFORM_CORE_CAPTIONS_H_
