/*
 * Settles whether the browser process runs with Chromium's sandbox, without it, or not at all.
 * Opt-outs are looked for first, in the caller's two flags and then in the environment; only when
 * there is none does running as root lead to a refusal. Nothing is printed here: the caller gets
 * the action and its message.
 */
#include "platform/engines/qt/qt_sandbox.h"

#include <cstdlib>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/base/call_record.h"
#include "platform/cef/cef_command_line.h"

namespace qt_engine {

namespace {

// An exact match: for "1", neither "true" nor "01" counts, nor does an unset variable.
bool EnvironmentIs(const char* name, std::string_view value) {
  const char* set = std::getenv(name);
  return set && value == set;
}

bool EnvironmentHas(const char* name) {
  const char* set = std::getenv(name);
  return set && *set;
}

// Qt hands Chromium the variable's words (quotes group words and go);
// whatever spelling of --no-sandbox Chromium would take there, the
// framework's reading of the words takes too.
bool ChromiumFlagsHaveNoSandbox() {
  const char* flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if (!flags)
    return false;
  // The empty first word takes the program's place in argv, so the first flag is not mistaken for
  // it.
  std::vector<std::string> words = {std::string()};
  std::istringstream text(flags);
  for (std::string word; text >> word;) {
    std::erase(word, '"');
    words.push_back(word);
  }
  platform_base::ScopedFrameworkCalls framework_calls;
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  command_line->InitFromArgv(words);
  return command_line->HasSwitch("no-sandbox");
}

}  // namespace

SandboxDecision DecideSandbox(bool no_sandbox,
                              bool no_sandbox_switch,
                              bool as_root) {
  SandboxDecision decision;
  const char* reason = nullptr;
  // The first match names the reason, so the Chromium flags are parsed only when nothing earlier
  // matched. QTWEBENGINE_DISABLE_SANDBOX left empty or set to "0" is no opt-out.
  if (no_sandbox)
    reason = "the no_sandbox setting";
  else if (no_sandbox_switch)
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
  // An opt-out has already returned above, which is how VARNHOLT_ALLOW_NO_SANDBOX=1 lets root run.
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
