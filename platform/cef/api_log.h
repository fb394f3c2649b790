// The framework's record of the calls a program makes, for engines that ask
// for it (the scripted engine). Costs one test of a flag otherwise.

#ifndef PLATFORM_CEF_API_LOG_H_
#define PLATFORM_CEF_API_LOG_H_

#include <initializer_list>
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

inline void LogApiCall(const char* name,
                       std::initializer_list<std::string> args = {}) {
  if (ApiLogEnabled())
    LogApiCallSlow(name, std::vector<std::string>(args));
}

}  // namespace cef_internal

#endif  // PLATFORM_CEF_API_LOG_H_
