// What the browser process does about Chromium's sandbox: one rule for
// every engine on Linux. Switching the sandbox off is always somebody's
// explicit choice; as root, where Chromium's sandbox cannot work, the
// program stops instead of running pages unprotected.

#ifndef PLATFORM_CORE_SANDBOX_CHOICE_H_
#define PLATFORM_CORE_SANDBOX_CHOICE_H_

#include <string>

#include "platform/core/exit_codes.h"

namespace cef_internal {

struct SandboxChoice {
  enum class Action {
    // Run with the sandbox.
    kSandboxed,
    // Run without the sandbox; whoever started the process asked for it.
    kUnsandboxed,
    // Do not run: the sandbox cannot work here and nobody opted out.
    kRefuse,
  };
  Action action = Action::kSandboxed;
  // What to tell the user on stderr (empty when sandboxed).
  std::string message;
};

// Chooses from the framework setting |no_sandbox|, whether the framework's
// command line has --no-sandbox (|no_sandbox_switch|), the environment
// variable VARNHOLT_ALLOW_NO_SANDBOX=1, the engine's own way of switching
// it off if one was found (|engine_opt_out| names it; empty: none), and
// whether the process runs as root.
SandboxChoice ChooseSandbox(bool no_sandbox,
                            bool no_sandbox_switch,
                            const std::string& engine_opt_out,
                            bool as_root);

}  // namespace cef_internal

#endif  // PLATFORM_CORE_SANDBOX_CHOICE_H_
