/*
 * Collapses the possible opt-outs into one reason text, then decides from it: any reason wins over
 * the root check, so root with an opt-out runs unsandboxed and root without one is refused.
 */
#include "platform/core/sandbox_choice.h"

#include <cstdlib>
#include <string_view>

namespace cef_internal {

SandboxChoice ChooseSandbox(bool no_sandbox,
                            bool no_sandbox_switch,
                            const std::string& engine_opt_out,
                            bool as_root) {
  SandboxChoice choice;
  const char* allowed = std::getenv("VARNHOLT_ALLOW_NO_SANDBOX");
  std::string reason;
  // The first match alone is named in the warning. The variable must be exactly "1"; unset (null,
  // tested before the comparison), empty or "true" falls through to the engine's opt-out.
  if (no_sandbox)
    reason = "the no_sandbox setting";
  else if (no_sandbox_switch)
    reason = "the switch --no-sandbox";
  else if (allowed && std::string_view(allowed) == "1")
    reason = "VARNHOLT_ALLOW_NO_SANDBOX=1";
  else
    reason = engine_opt_out;

  if (!reason.empty()) {
    choice.action = SandboxChoice::Action::kUnsandboxed;
    choice.message = "warning: the browser sandbox is OFF (" + reason +
                     "): web pages run without the sandbox's protection.";
    return choice;
  }
  if (as_root) {
    choice.action = SandboxChoice::Action::kRefuse;
    choice.message =
        "refusing to run as root: Chromium's sandbox cannot protect a "
        "browser that runs as root. Start it as an ordinary user (for "
        "example: runuser -u USER -- ...). To run without the sandbox at "
        "your own risk, set VARNHOLT_ALLOW_NO_SANDBOX=1.";
  }
  // Here the defaults may still stand: kSandboxed with no message.
  return choice;
}

}  // namespace cef_internal
