// Chromium's network errors: the protocol reports a failed load by the
// error's name ("net::ERR_CONNECTION_REFUSED"); the framework's callbacks
// carry the error's number (-102).

#ifndef PLATFORM_ENGINES_CHROMIUM_NET_ERRORS_H_
#define PLATFORM_ENGINES_CHROMIUM_NET_ERRORS_H_

#include <span>
#include <string_view>

#include "platform/core/load_errors.h"

namespace chromium_engine {

// One of Chromium's network errors, its name as Chromium's list writes it
// (without "ERR_": "CONNECTION_REFUSED") and its number.
struct NamedNetError {
  std::string_view name;
  int code;
};

// The number of the network error |name|, written as the protocol reports
// it ("net::ERR_NAME_NOT_RESOLVED") or bare ("ERR_NAME_NOT_RESOLVED").
// Called for each failed load. Names match exactly; anything else,
// including a name from a newer Chromium, answers ERR_FAILED
// (cef_internal::kNetErrorFailed).
int NetErrorCode(std::string_view name);

// Every network error NetErrorCode() knows, in the order of Chromium's
// list. For checks of the table itself.
std::span<const NamedNetError> NetErrorTable();

}  // namespace chromium_engine

#endif  // PLATFORM_ENGINES_CHROMIUM_NET_ERRORS_H_
