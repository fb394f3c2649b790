// The one rule of every Linux engine for Chromium's sandbox: off only by
// somebody's explicit choice, and no run as root without one.

#include "platform/core/sandbox_choice.h"

#include <cstdlib>
#include <string>

#include "gtest/gtest.h"

namespace {

using cef_internal::ChooseSandbox;
using Action = cef_internal::SandboxChoice::Action;

struct ChoiceCase {
  const char* name;
  bool setting;
  bool switch_given;
  bool allowed_by_environment;
  // The engine's own way to opt out, by name, or an empty string if it was not used. The name is
  // expected to turn up in the message.
  const char* engine_opt_out;
  bool as_root;
  Action action;
  // What the message names; empty: no message.
  std::string names;
};

class SandboxChoiceTest : public testing::TestWithParam<ChoiceCase> {
 protected:
  // ChooseSandbox takes this one choice from the environment and not as an argument. The
  // environment belongs to the whole test process, so each row saves the old value and then sets
  // or removes the variable itself.
  void SetUp() override {
    // getenv returns null for a variable that is not set, and a std::string must not be built from
    // null. The text is copied because a later setenv may invalidate the pointer.
    if (const char* value = std::getenv(kVariable))
      saved_ = value;
    if (GetParam().allowed_by_environment)
      setenv(kVariable, "1", 1);
    else
      unsetenv(kVariable);
  }
  void TearDown() override {
    // With nothing saved the variable is removed, so that one which was not set before does not
    // stay behind for other tests.
    if (saved_.empty())
      unsetenv(kVariable);
    else
      setenv(kVariable, saved_.c_str(), 1);
  }

  static constexpr const char* kVariable = "VARNHOLT_ALLOW_NO_SANDBOX";
  std::string saved_;
};

TEST_P(SandboxChoiceTest, Chooses) {
  const ChoiceCase& row = GetParam();
  const cef_internal::SandboxChoice choice = ChooseSandbox(
      row.setting, row.switch_given, row.engine_opt_out, row.as_root);
  EXPECT_EQ(choice.action, row.action);
  // The empty case needs its own check: find("") succeeds at position 0 in every text and would
  // prove nothing.
  if (row.names.empty())
    EXPECT_EQ(choice.message, "");
  else
    EXPECT_NE(choice.message.find(row.names), std::string::npos)
        << choice.message;
}

// Default and RootRefused differ only in as_root, which turns kSandboxed into kRefuse.
INSTANTIATE_TEST_SUITE_P(
    Table,
    SandboxChoiceTest,
    testing::Values(
        ChoiceCase{"Default", false, false, false, "", false,
                   Action::kSandboxed, ""},
        ChoiceCase{"Setting", true, false, false, "", false,
                   Action::kUnsandboxed, "the no_sandbox setting"},
        ChoiceCase{"Switch", false, true, false, "", false,
                   Action::kUnsandboxed, "the switch --no-sandbox"},
        ChoiceCase{"Environment", false, false, true, "", false,
                   Action::kUnsandboxed, "VARNHOLT_ALLOW_NO_SANDBOX=1"},
        ChoiceCase{"EngineOwnWay", false, false, false, "ENGINE_WAY", false,
                   Action::kUnsandboxed, "ENGINE_WAY"},
        // As root only an explicit choice runs, and it is said out loud.
        ChoiceCase{"RootRefused", false, false, false, "", true,
                   Action::kRefuse, "VARNHOLT_ALLOW_NO_SANDBOX=1"},
        ChoiceCase{"RootWithSwitch", false, true, false, "", true,
                   Action::kUnsandboxed, "sandbox is OFF"},
        ChoiceCase{"RootWithEnvironment", false, false, true, "", true,
                   Action::kUnsandboxed, "sandbox is OFF"}),
    [](const testing::TestParamInfo<ChoiceCase>& info) {
      // GoogleTest needs names that are unique within the suite and made of letters, digits and
      // underscores.
      return std::string(info.param.name);
    });

}  // namespace
