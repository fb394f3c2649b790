// What the browser process does about Chromium's sandbox: a decision made
// from the settings, the command line, the user and the environment alone.

#ifndef PLATFORM_ENGINES_QT_QT_SANDBOX_H_
#define PLATFORM_ENGINES_QT_QT_SANDBOX_H_

#include <string>

#include "platform/core/sandbox_choice.h"

namespace qt_engine {

using SandboxDecision = cef_internal::SandboxChoice;

// Decides from the framework setting |no_sandbox|, whether the framework's
// command line has the switch --no-sandbox (|no_sandbox_switch|), whether
// the process runs as root, and the environment. Switching the sandbox off
// is always an explicit choice: the setting, the switch, or the environment
// variable VARNHOLT_ALLOW_NO_SANDBOX=1 (or Qt's QTWEBENGINE_DISABLE_SANDBOX,
// or --no-sandbox in QTWEBENGINE_CHROMIUM_FLAGS).
SandboxDecision DecideSandbox(bool no_sandbox,
                              bool no_sandbox_switch,
                              bool as_root);

}  // namespace qt_engine

#endif  // PLATFORM_ENGINES_QT_QT_SANDBOX_H_
