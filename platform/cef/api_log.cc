#include "platform/cef/api_log.h"

#include "platform/cef/core.h"

namespace cef_internal {

namespace {

// Every call arrives on the UI thread, so a plain depth will do.
int g_framework_call_depth = 0;

}  // namespace

ScopedFrameworkCalls::ScopedFrameworkCalls() {
  ++g_framework_call_depth;
}

ScopedFrameworkCalls::~ScopedFrameworkCalls() {
  --g_framework_call_depth;
}

bool ApiLogEnabled() {
  static const bool enabled = Core::Get().engine().WantsApiCalls();
  return enabled && g_framework_call_depth == 0;
}

void LogApiCallSlow(const std::string& name,
                    const std::vector<std::string>& args) {
  Core::Get().engine().OnApiCall(name, args);
}

}  // namespace cef_internal
