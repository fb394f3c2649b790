// The leaf operations report themselves to the engine's call record under
// the names and arguments that the shell's tests look for.

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/cef/cef_command_line.h"
#include "platform/cef/cef_parser.h"
#include "platform/engines/scripted/scripted_engine.h"
#include "platform/sandbox/cef_sandbox_win.h"
#include "tests/support/rows.h"

namespace {

using test_support::operator<<;

// One leaf operation to run, and the name and arguments that its record in the scripted engine
// must carry.
struct ApiCallCase {
  const char* name;
  std::function<void()> action;
  std::string call;
  std::vector<std::string> args;
};

class ApiCallTest : public testing::TestWithParam<ApiCallCase> {};

// Only the last record is compared, because an action may leave several: the HasSwitch row first
// creates a command line, which records itself too. The reset beforehand keeps records of earlier
// tests from satisfying a row, and the check for an empty list must come before back(), which
// needs an element.
TEST_P(ApiCallTest, IsRecordedLast) {
  scripted::ScriptedEngine& engine = scripted::ScriptedEngine::Get();
  engine.Reset();
  GetParam().action();
  ASSERT_FALSE(engine.calls().empty());
  EXPECT_EQ(engine.calls().back().name, GetParam().call);
  EXPECT_EQ(engine.calls().back().args, GetParam().args);
  engine.Reset();
}

const ApiCallCase kApiCallCases[] = {
    {"CreateCommandLine",
     [] { CefCommandLine::CreateCommandLine(); },
     "CreateCommandLine",
     {}},
    {"GetGlobalCommandLine",
     [] { CefCommandLine::GetGlobalCommandLine(); },
     "GetGlobalCommandLine",
     {}},
    {"InitFromString",
     [] {
       // The text goes in as UTF-16 and is expected in the record as UTF-8, so U+00E9 becomes the
       // two bytes C3 A9.
       CefCommandLine::CreateCommandLine()->InitFromString(
           u"prog --url=\u00E9");
     },
     "InitFromString",
     {"prog --url=\xC3\xA9"}},
    {"HasSwitchKeepsTheCallersSpelling",
     [] { CefCommandLine::CreateCommandLine()->HasSwitch("Use-Views"); },
     "HasSwitch",
     {"Use-Views"}},
    {"GetSwitchValue",
     [] { CefCommandLine::CreateCommandLine()->GetSwitchValue("url"); },
     "GetSwitchValue",
     {"url"}},
    {"CefBase64Encode",
     [] { CefBase64Encode("abc", 3); },
     "CefBase64Encode",
     {"3"}},
    {"CefURIEncode",
     [] { CefURIEncode("a b", false); },
     "CefURIEncode",
     {"a b", "false"}},
    {"CefURIEncodeWithPlus",
     [] { CefURIEncode("", true); },
     "CefURIEncode",
     {"", "true"}},
};

INSTANTIATE_TEST_SUITE_P(Table,
                         ApiCallTest,
                         testing::ValuesIn(kApiCallCases),
                         test_support::RowName());

// The inner call runs first, since its result is the argument of the outer one. Asserting exactly
// two records keeps the indexing below in range and shows that neither call records anything else.
TEST(SandboxApiCallTest, CreateAndDestroyAreRecordedInOrder) {
  scripted::ScriptedEngine& engine = scripted::ScriptedEngine::Get();
  engine.Reset();
  cef_sandbox_info_destroy(cef_sandbox_info_create());
  ASSERT_EQ(engine.calls().size(), 2u);
  EXPECT_EQ(engine.calls()[0].name, "cef_sandbox_info_create");
  EXPECT_EQ(engine.calls()[1].name, "cef_sandbox_info_destroy");
  engine.Reset();
}

}  // namespace
