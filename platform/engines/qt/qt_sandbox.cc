#include "platform/engines/qt/qt_sandbox.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace qt_engine {

namespace {

bool EnvironmentIs(const char* name, std::string_view value) {
  const char* set = std::getenv(name);
  return set && value == set;
}

bool EnvironmentHas(const char* name) {
  const char* set = std::getenv(name);
  return set && *set;
}

bool ChromiumFlagsHaveNoSandbox() {
  const char* flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
  return flags && std::strstr(flags, "--no-sandbox");
}

bool ArgumentsHaveNoSandbox(const std::vector<std::string>& argv) {
  for (size_t i = 1; i < argv.size(); ++i) {
    if (argv[i] == "--no-sandbox" || argv[i] == "-no-sandbox")
      return true;
  }
  return false;
}

}  // namespace

SandboxDecision DecideSandbox(bool no_sandbox,
                              const std::vector<std::string>& argv,
                              bool as_root) {
  SandboxDecision decision;
  const char* reason = nullptr;
  if (no_sandbox)
    reason = "the no_sandbox setting";
  else if (ArgumentsHaveNoSandbox(argv))
    reason = "the switch --no-sandbox";
  else if (EnvironmentIs("VARNHOLT_ALLOW_NO_SANDBOX", "1"))
    reason = "VARNHOLT_ALLOW_NO_SANDBOX=1";
  else if (EnvironmentHas("QTWEBENGINE_DISABLE_SANDBOX") &&
           !EnvironmentIs("QTWEBENGINE_DISABLE_SANDBOX", "0"))
    reason = "QTWEBENGINE_DISABLE_SANDBOX";
  else if (ChromiumFlagsHaveNoSandbox())
    reason = "--no-sandbox in QTWEBENGINE_CHROMIUM_FLAGS";

  if (reason) {
    decision.action = SandboxDecision::Action::kUnsandboxed;
    decision.message = std::string("warning: the browser sandbox is OFF (") +
                       reason +
                       "): web pages run without the sandbox's protection.";
    return decision;
  }
  if (as_root) {
    decision.action = SandboxDecision::Action::kRefuse;
    decision.message =
        "refusing to run as root: Chromium's sandbox cannot protect a "
        "browser that runs as root. Start it as an ordinary user (for "
        "example: runuser -u USER -- ...). To run without the sandbox at "
        "your own risk, set VARNHOLT_ALLOW_NO_SANDBOX=1.";
  }
  return decision;
}

}  // namespace qt_engine
