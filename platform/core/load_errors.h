// The few Chromium network errors that the framework itself reports, by
// the number and the name the program's load handler expects.

#ifndef PLATFORM_CORE_LOAD_ERRORS_H_
#define PLATFORM_CORE_LOAD_ERRORS_H_

namespace cef_internal {

struct NetError {
  int code = 0;
  const char16_t* name = u"";
};

// A load that was stopped (a new navigation, a stop, a closed browser):
// the program shows no error page for it.
inline constexpr NetError kNetErrorAborted = {-3, u"ERR_ABORTED"};
// What Chromium reports when nothing more precise is known.
inline constexpr NetError kNetErrorFailed = {-2, u"ERR_FAILED"};
// An address that cannot be navigated to at all.
inline constexpr NetError kNetErrorInvalidUrl = {-300, u"ERR_INVALID_URL"};

}  // namespace cef_internal

#endif  // PLATFORM_CORE_LOAD_ERRORS_H_
