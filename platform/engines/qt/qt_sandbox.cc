#include "platform/engines/qt/qt_sandbox.h"

#include <cstdlib>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/base/call_record.h"
#include "platform/cef/cef_command_line.h"
#include "platform/core/sandbox_choice.h"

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
  // Qt's own ways of switching the sandbox off count as choices too.
  std::string qt_opt_out;
  if (EnvironmentHas("QTWEBENGINE_DISABLE_SANDBOX") &&
      !EnvironmentIs("QTWEBENGINE_DISABLE_SANDBOX", "0"))
    qt_opt_out = "QTWEBENGINE_DISABLE_SANDBOX";
  else if (ChromiumFlagsHaveNoSandbox())
    qt_opt_out = "--no-sandbox in QTWEBENGINE_CHROMIUM_FLAGS";
  return cef_internal::ChooseSandbox(no_sandbox, no_sandbox_switch, qt_opt_out,
                                     as_root);
}

}  // namespace qt_engine
