// The record of the framework calls a program makes, which the shell's
// tests read. It is off until a sink is installed (the scripted engine
// installs one); then every call the program makes of the framework reaches
// the sink by name, with its arguments as text. Calls the framework makes of
// its own API are not the program's and never reach it.
//
// Off, a recorded call costs the test of one flag.

#ifndef PLATFORM_BASE_CALL_RECORD_H_
#define PLATFORM_BASE_CALL_RECORD_H_

#include <functional>
#include <string>
#include <vector>

namespace platform_base {

using CallSink = std::function<void(const std::string& name,
                                    const std::vector<std::string>& args)>;

// Installs |sink| (null: none) and answers the one it replaces.
CallSink SetCallSink(CallSink sink);

// Whether a sink listens and the call is the program's (see
// ScopedFrameworkCalls).
bool CallRecordOn();

// Hands the program's call |name| with |args| to the sink, if any.
void RecordCall(const std::string& name, const std::vector<std::string>& args);

// While one lives, API calls are the framework's own, not the program's,
// and are not recorded. Hold one only around calls that cannot reach the
// program's code.
class ScopedFrameworkCalls {
 public:
  ScopedFrameworkCalls();
  ~ScopedFrameworkCalls();
  ScopedFrameworkCalls(const ScopedFrameworkCalls&) = delete;
  ScopedFrameworkCalls& operator=(const ScopedFrameworkCalls&) = delete;
};

}  // namespace platform_base

// Records the program's call |name|, with its arguments as a braced list of
// strings if any. The arguments are built only when a sink listens.
#define RECORD_API_CALL(name, ...)                                        \
  do {                                                                    \
    if (::platform_base::CallRecordOn()) {                                \
      ::platform_base::RecordCall(name,                                   \
                                  std::vector<std::string>(__VA_ARGS__)); \
    }                                                                     \
  } while (0)

#endif  // PLATFORM_BASE_CALL_RECORD_H_
