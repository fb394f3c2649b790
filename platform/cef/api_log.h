// The framework's record of the calls a program makes, for engines that ask
// for it (the scripted engine). Costs one test of a flag otherwise.

#ifndef PLATFORM_CEF_API_LOG_H_
#define PLATFORM_CEF_API_LOG_H_

#include <string>
#include <vector>

namespace cef_internal {

// Whether the linked engine wants to hear of API calls, and the framework
// is not calling its own API (see ScopedFrameworkCalls).
bool ApiLogEnabled();

// While one lives, API calls are the framework's own, not the program's,
// and are not recorded.
class ScopedFrameworkCalls {
 public:
  ScopedFrameworkCalls();
  ~ScopedFrameworkCalls();
  ScopedFrameworkCalls(const ScopedFrameworkCalls&) = delete;
  ScopedFrameworkCalls& operator=(const ScopedFrameworkCalls&) = delete;
};

// Tells the engine that the program called |name| with |args|.
void LogApiCallSlow(const std::string& name,
                    const std::vector<std::string>& args);

}  // namespace cef_internal

// Records the program's call |name|, with its arguments as a braced list of
// strings if any. The arguments are built only when the engine listens.
#define LOG_API_CALL(name, ...)                                              \
  do {                                                                       \
    if (::cef_internal::ApiLogEnabled()) {                                   \
      ::cef_internal::LogApiCallSlow(name,                                   \
                                     std::vector<std::string>(__VA_ARGS__)); \
    }                                                                        \
  } while (0)

#endif  // PLATFORM_CEF_API_LOG_H_
