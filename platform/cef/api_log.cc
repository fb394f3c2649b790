#include "platform/cef/api_log.h"

#include "platform/cef/core.h"

namespace cef_internal {

bool ApiLogEnabled() {
  static const bool enabled = Core::Get().engine().WantsApiCalls();
  return enabled;
}

void LogApiCallSlow(const std::string& name,
                    const std::vector<std::string>& args) {
  Core::Get().engine().OnApiCall(name, args);
}

}  // namespace cef_internal
