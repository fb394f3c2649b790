// Drives ShellClient::OnLoadError with a failed address, an error text and
// an error code taken from the input, and MakeDataUri with the raw input.
//
// Input: byte 0 holds flags (bit 0: the address is UTF-16, bit 1: the error
// text is UTF-16, bit 2: "enable-chrome-runtime" is on the command line);
// bytes 1-4 the error code and bytes 5-6 the address length, both little
// endian; then the address and, after it, the error text. UTF-16 text is
// little-endian units, lone surrogates included.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_command_line.h"
#include "platform/cef/cef_parser.h"
#include "platform/cef/cef_string.h"
#include "platform/engines/scripted/scripted_engine.h"
#include "shell/client.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/shell/fakes.h"

namespace {

constexpr std::string_view kPageStart =
    "<html><body bgcolor=\"white\"><h2>Failed to load URL ";
constexpr std::string_view kBetween = " with error ";
constexpr std::string_view kPageEnd = ").</h2></body></html>";
constexpr std::string_view kUriPrefix = "data:text/html;base64,";

using shell_test::FakeBrowser;
using shell_test::FakeFrame;

CefString TextFrom(std::string_view bytes, bool utf16) {
  if (!utf16)
    return CefString(bytes);
  std::u16string units;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(
        static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                              static_cast<uint8_t>(bytes[i + 1]) << 8));
  }
  return CefString(std::move(units));
}

// The bytes that |uri| carries; checks that it is a base64 HTML data: URI.
std::string DecodeDataUri(const std::string& uri) {
  FUZZ_CHECK(uri.starts_with(kUriPrefix));
  const CefString escaped(uri.substr(kUriPrefix.size()));
  // Only URI-safe characters may follow the prefix.
  for (char16_t c : escaped.ToString16()) {
    FUZZ_CHECK((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
               (c >= u'0' && c <= u'9') || c == u'%');
  }
  const CefString base64 = CefURIDecode(escaped, false);
  const std::string bytes = CefBase64Decode(base64);
  // An empty result is also how a decoding error shows.
  FUZZ_CHECK(!bytes.empty() || base64.empty());
  return bytes;
}

// Undoes the page's HTML escaping, checking that |escaped| is text only: no
// markup character, and every ampersand starts one of the four references.
std::string UnescapeHtml(std::string_view escaped) {
  static constexpr std::pair<std::string_view, char> kReferences[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
  std::string text;
  size_t i = 0;
  while (i < escaped.size()) {
    const char c = escaped[i];
    FUZZ_CHECK(c != '<' && c != '>' && c != '"');
    if (c != '&') {
      text.push_back(c);
      ++i;
      continue;
    }
    bool known = false;
    for (const auto& [reference, character] : kReferences) {
      if (escaped.substr(i).starts_with(reference)) {
        text.push_back(character);
        i += reference.size();
        known = true;
        break;
      }
    }
    FUZZ_CHECK(known);
  }
  return text;
}

void CheckMakeDataUri(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  FUZZ_CHECK(DecodeDataUri(MakeDataUri(bytes, "text/html")) == bytes);
}

void CheckErrorPage(const uint8_t* data, size_t size) {
  if (size < 7)
    return;
  const uint8_t flags = data[0];
  const bool url_utf16 = flags & 1;
  const bool text_utf16 = flags & 2;
  const bool chrome_runtime = flags & 4;
  const int32_t code = static_cast<int32_t>(
      static_cast<uint32_t>(data[1]) | static_cast<uint32_t>(data[2]) << 8 |
      static_cast<uint32_t>(data[3]) << 16 |
      static_cast<uint32_t>(data[4]) << 24);
  const std::string_view rest(reinterpret_cast<const char*>(data) + 7,
                              size - 7);
  const size_t url_size = std::min<size_t>(
      rest.size(), data[5] | static_cast<size_t>(data[6]) << 8);
  const CefString url = TextFrom(rest.substr(0, url_size), url_utf16);
  const CefString text = TextFrom(rest.substr(url_size), text_utf16);

  std::vector<std::string> argv = {"varnholt.exe"};
  if (chrome_runtime)
    argv.push_back("--enable-chrome-runtime");
  cef_internal::SetGlobalCommandLine(argv);
  ResetChromeRuntimeCacheForTesting();

  std::vector<std::string> loads;
  {
    CefRefPtr<ShellClient> client(new ShellClient(false));
    CefRefPtr<FakeFrame> frame(new FakeFrame(0));
    client->OnLoadError(new FakeBrowser(1), frame,
                        static_cast<cef_errorcode_t>(code), text, url);
    loads = frame->loads();
  }
  cef_internal::ClearGlobalCommandLine();
  // Nothing of the shell's, nor the doubles, outlives the call.
  FUZZ_CHECK(cef_internal::LiveRefCountedObjects() == 0);

  if (chrome_runtime || code == ERR_ABORTED) {
    FUZZ_CHECK(loads.empty());
    return;
  }
  FUZZ_CHECK(loads.size() == 1);
  const std::string page = DecodeDataUri(loads[0]);

  const std::string end = " (" + std::to_string(code) + std::string(kPageEnd);
  FUZZ_CHECK(page.starts_with(kPageStart));
  FUZZ_CHECK(page.ends_with(end));
  FUZZ_CHECK(page.size() >= kPageStart.size() + end.size());
  const std::string_view values = std::string_view(page).substr(
      kPageStart.size(), page.size() - kPageStart.size() - end.size());
  // With the values' markup characters escaped, the fixed pieces are the
  // page's only markup, and unescaping gives the values back exactly.
  FUZZ_CHECK(UnescapeHtml(values) ==
             url.ToString() + std::string(kBetween) + text.ToString());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The framework's call record would otherwise grow with every input.
  scripted::ScriptedEngine::Get().Reset();
  CheckMakeDataUri(data, size);
  CheckErrorPage(data, size);
  return 0;
}
