// What the Qt engine's browser process does about Chromium's sandbox, from
// the setting, the command line, the user and the environment.

#include "platform/engines/qt/qt_sandbox.h"

#include <cstdlib>
#include <map>
#include <string>

#include "gtest/gtest.h"
#include "tests/support/rows.h"

namespace {

using test_support::operator<<;

using qt_engine::DecideSandbox;
using qt_engine::SandboxDecision;
using Action = SandboxDecision::Action;
using Environment = std::map<std::string, std::string>;

// The environment variables the decision reads.
const char* const kVariables[] = {"VARNHOLT_ALLOW_NO_SANDBOX",
                                  "QTWEBENGINE_DISABLE_SANDBOX",
                                  "QTWEBENGINE_CHROMIUM_FLAGS"};

struct SandboxCase {
  const char* name;
  bool no_sandbox_setting;
  // Whether the framework's command line has --no-sandbox.
  bool no_sandbox_switch;
  bool as_root;
  Environment environment;
  Action action;
  // What the message names as the reason; empty: no message.
  std::string reason;
};

class SandboxDecisionTest : public testing::TestWithParam<SandboxCase> {
 protected:
  // Each row sees only its own variables; the process's come back after.
  void SetUp() override {
    for (const char* name : kVariables) {
      if (const char* value = std::getenv(name))
        saved_[name] = value;
      unsetenv(name);
    }
    for (const auto& [name, value] : GetParam().environment)
      setenv(name.c_str(), value.c_str(), 1);
  }

  void TearDown() override {
    for (const char* name : kVariables) {
      auto it = saved_.find(name);
      if (it == saved_.end())
        unsetenv(name);
      else
        setenv(name, it->second.c_str(), 1);
    }
  }

 private:
  Environment saved_;
};

TEST_P(SandboxDecisionTest, Decides) {
  const SandboxCase& row = GetParam();

  const SandboxDecision decision =
      DecideSandbox(row.no_sandbox_setting, row.no_sandbox_switch, row.as_root);

  EXPECT_EQ(decision.action, row.action);
  switch (row.action) {
    case Action::kSandboxed:
      EXPECT_EQ(decision.message, "");
      break;
    case Action::kUnsandboxed:
      // Off is always said, with what switched it off.
      EXPECT_NE(decision.message.find("the browser sandbox is OFF (" +
                                      row.reason + ")"),
                std::string::npos)
          << decision.message;
      break;
    case Action::kRefuse:
      // Says why, and how to go on.
      EXPECT_NE(decision.message.find("refusing to run as root"),
                std::string::npos)
          << decision.message;
      EXPECT_NE(decision.message.find("VARNHOLT_ALLOW_NO_SANDBOX=1"),
                std::string::npos)
          << decision.message;
      break;
  }
}

const SandboxCase kSandboxCases[] = {
    {"User", false, false, false, {}, Action::kSandboxed, ""},
    {"Root", false, false, true, {}, Action::kRefuse, ""},
    {"Setting",
     true,
     false,
     true,
     {},
     Action::kUnsandboxed,
     "the no_sandbox setting"},
    {"Switch",
     false,
     true,
     true,
     {},
     Action::kUnsandboxed,
     "the switch --no-sandbox"},
    // An ordinary user who opts out is told as well.
    {"UserWithSwitch",
     false,
     true,
     false,
     {},
     Action::kUnsandboxed,
     "the switch --no-sandbox"},
    {"Allowed",
     false,
     false,
     true,
     {{"VARNHOLT_ALLOW_NO_SANDBOX", "1"}},
     Action::kUnsandboxed,
     "VARNHOLT_ALLOW_NO_SANDBOX=1"},
    // Only "1" opts out.
    {"AllowedOtherValue",
     false,
     false,
     true,
     {{"VARNHOLT_ALLOW_NO_SANDBOX", "yes"}},
     Action::kRefuse,
     ""},
    {"QtDisabled",
     false,
     false,
     true,
     {{"QTWEBENGINE_DISABLE_SANDBOX", "1"}},
     Action::kUnsandboxed,
     "QTWEBENGINE_DISABLE_SANDBOX"},
    {"QtDisabledZero",
     false,
     false,
     true,
     {{"QTWEBENGINE_DISABLE_SANDBOX", "0"}},
     Action::kRefuse,
     ""},
    {"QtDisabledEmpty",
     false,
     false,
     true,
     {{"QTWEBENGINE_DISABLE_SANDBOX", ""}},
     Action::kRefuse,
     ""},
    {"ChromiumFlags",
     false,
     false,
     true,
     {{"QTWEBENGINE_CHROMIUM_FLAGS", "--enable-logging --no-sandbox"}},
     Action::kUnsandboxed,
     "--no-sandbox in QTWEBENGINE_CHROMIUM_FLAGS"},
    {"ChromiumFlagsWithout",
     false,
     false,
     true,
     {{"QTWEBENGINE_CHROMIUM_FLAGS", "--enable-logging"}},
     Action::kRefuse,
     ""},
    // Every spelling Chromium takes (it splits the words as Qt does; Qt
    // drops the quotes), and none that it does not.
    {"ChromiumFlagsSingleDash",
     false,
     false,
     true,
     {{"QTWEBENGINE_CHROMIUM_FLAGS", "-no-sandbox"}},
     Action::kUnsandboxed,
     "--no-sandbox in QTWEBENGINE_CHROMIUM_FLAGS"},
    {"ChromiumFlagsQuoted",
     false,
     false,
     true,
     {{"QTWEBENGINE_CHROMIUM_FLAGS", "--enable-logging \"--no-sandbox\""}},
     Action::kUnsandboxed,
     "--no-sandbox in QTWEBENGINE_CHROMIUM_FLAGS"},
    {"ChromiumFlagsOtherSwitch",
     false,
     false,
     true,
     {{"QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox-warning"}},
     Action::kRefuse,
     ""},
    {"ChromiumFlagsAfterEndOfSwitches",
     false,
     false,
     true,
     {{"QTWEBENGINE_CHROMIUM_FLAGS", "-- --no-sandbox"}},
     Action::kRefuse,
     ""},
    // With several opt-outs, the message names the first of the list.
    {"SettingBeforeEnvironment",
     true,
     true,
     true,
     {{"VARNHOLT_ALLOW_NO_SANDBOX", "1"}},
     Action::kUnsandboxed,
     "the no_sandbox setting"},
};

INSTANTIATE_TEST_SUITE_P(Table,
                         SandboxDecisionTest,
                         testing::ValuesIn(kSandboxCases),
                         test_support::RowName());

}  // namespace
