#include "platform/win32_shim/process.h"

#include <windows.h>

#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/utf.h"
#include "platform/base/windows_command_line.h"
#include "tests/support/rows.h"

namespace {

using test_support::operator<<;

using Args = std::vector<std::string>;

// How the program itself reads GetCommandLineW: Windows' splitting rules.
Args SplitOwnCommandLine() {
  const LPWSTR text = GetCommandLineW();
  EXPECT_NE(text, nullptr);
  Args out;
  for (const std::u16string& arg :
       platform_base::SplitCommandLine(platform_base::WideToUtf16(text))) {
    out.push_back(platform_base::Utf16ToUtf8(arg));
  }
  return out;
}

// Gives the process its own arguments back after a test has changed them,
// for the tests that run after it in this binary.
class ProcessArgumentsTest : public testing::Test {
 protected:
  // Runs after a failed assertion too, so a broken test doesn't pass its arguments on to the next.
  void TearDown() override { win32_shim::SetProcessArguments(saved_); }

 private:
  // Filled when the fixture is built, which happens afresh for each test and before its body can
  // change anything.
  const Args saved_ = win32_shim::GetProcessArguments();
};

struct ArgvCase {
  const char* name;
  Args argv;
  // What wWinMain receives as its command line.
  std::wstring arguments_text;
};

// ProcessArgumentsTest already derives from testing::Test, so only the parameter interface is
// added; TestWithParam would bring in a second Test base.
class CommandLineTextTest : public ProcessArgumentsTest,
                            public testing::WithParamInterface<ArgvCase> {};

TEST_P(CommandLineTextTest, SplitsBackToTheArguments) {
  win32_shim::SetProcessArguments(GetParam().argv);
  EXPECT_EQ(win32_shim::GetProcessArguments(), GetParam().argv);
  EXPECT_EQ(SplitOwnCommandLine(), GetParam().argv);
}

TEST_P(CommandLineTextTest, EntryGetsTheTextAfterTheProgram) {
  struct Seen {
    HINSTANCE instance;
    HINSTANCE prev_instance;
    std::wstring command_line;
    int show_command;
  };
  // Static, so the lambda can write to it without a capture and still convert to a plain function
  // pointer.
  static Seen seen;
  // The static outlives a row, so the values seen by the row before have to go.
  seen = {};
  const int result = win32_shim::RunWinMain(
      GetParam().argv,
      [](HINSTANCE instance, HINSTANCE prev, LPWSTR command_line, int show) {
        seen = {instance, prev, command_line, show};
        return 42;
      });
  EXPECT_EQ(result, 42);
  EXPECT_NE(seen.instance, nullptr);
  EXPECT_EQ(seen.instance, GetModuleHandleW(nullptr));
  EXPECT_EQ(seen.prev_instance, nullptr);
  EXPECT_EQ(seen.show_command, SW_SHOWDEFAULT);
  EXPECT_EQ(seen.command_line, GetParam().arguments_text);
  // The entry gets the text without the program, while GetCommandLineW keeps the full line,
  // program included.
  EXPECT_EQ(SplitOwnCommandLine(), GetParam().argv);
}

const ArgvCase kArgvCases[] = {
    {"ProgramOnly", {"/opt/varnholt/varnholt"}, L""},
    {"PlainSwitches",
     {"/opt/varnholt/varnholt", "--use-views", "--url=http://127.0.0.1:8080/"},
     L"--use-views --url=http://127.0.0.1:8080/"},
    {"ProgramWithSpace", {"/opt/my apps/varnholt", "--a"}, L"--a"},
    {"ProgramTrailingBackslash", {"C:\\my dir\\", "x"}, L"x"},
    {"EmptyProgram", {"", "x"}, L"x"},
    {"ArgumentsNeedingQuotes",
     {"prog", "a b", "", "say \"hi\"", "C:\\dir with space\\"},
     L"\"a b\" \"\" \"say \\\"hi\\\"\" \"C:\\dir with space\\\\\""},
    {"NonAscii",
     {"prog", "--title=\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80"},
     L"\"--title=\u00E9t\u00E9 \U0001F600\""},
};

INSTANTIATE_TEST_SUITE_P(Table,
                         CommandLineTextTest,
                         testing::ValuesIn(kArgvCases),
                         test_support::RowName());

TEST_F(ProcessArgumentsTest, RandomArgumentVectorsRoundTrip) {
  // The characters that matter for quoting and splitting, plus one letter of two UTF-8 bytes and
  // one character that needs a surrogate pair in UTF-16.
  const std::vector<std::string> pieces = {
      "a",  " ", "\t", "\"",       "\\",
      "--", "=", "/",  "\xC3\xA9", "\xF0\x9F\x98\x80"};
  // A fixed seed gives the same vectors in each run, so a failure can be repeated.
  std::mt19937 random(99);
  for (int round = 0; round < 500; ++round) {
    Args argv = {"/usr/local/bin/my app"};
    for (int n = random() % 6; n > 0; --n) {
      std::string arg;
      // Zero pieces are possible and give an empty argument, which must come back as one rather
      // than vanish.
      for (int k = random() % 8; k > 0; --k)
        arg += pieces[random() % pieces.size()];
      argv.push_back(arg);
    }
    win32_shim::SetProcessArguments(argv);
    ASSERT_EQ(SplitOwnCommandLine(), argv);
  }
}

TEST_F(ProcessArgumentsTest, TextsStayValidAfterLaterChanges) {
  win32_shim::SetProcessArguments({"prog", "first"});
  // Callers may hold on to this pointer, so a later change must not free or overwrite the text
  // behind it.
  const LPWSTR first = GetCommandLineW();
  win32_shim::SetProcessArguments({"prog", "second"});
  EXPECT_EQ(std::wstring(first), L"prog first");
  EXPECT_EQ(std::wstring(GetCommandLineW()), L"prog second");
}

// The text is handed out as given, without quoting or repair: leading spaces and an unpaired quote
// survive, and an empty text is still a valid pointer.
TEST_F(ProcessArgumentsTest, TestingOverrideIsVerbatim) {
  win32_shim::SetCommandLineTextForTesting(L"");
  ASSERT_NE(GetCommandLineW(), nullptr);
  EXPECT_EQ(std::wstring(GetCommandLineW()), L"");
  win32_shim::SetCommandLineTextForTesting(L"  odd \"text");
  EXPECT_EQ(std::wstring(GetCommandLineW()), L"  odd \"text");
}

TEST(WindowTextTest, ForwardsToTheSink) {
  // A made-up handle: the sink only compares it, so no real window is needed.
  HWND window = reinterpret_cast<HWND>(uintptr_t{0x100});
  // The framework installs its own sink; it comes back at the end.
  win32_shim::WindowTextSink framework_sink =
      win32_shim::SetWindowTextSink(nullptr);
  EXPECT_EQ(SetWindowTextW(window, L"x"), FALSE);

  std::vector<std::pair<HWND, std::u16string>> seen;
  win32_shim::SetWindowTextSink([&](HWND hwnd, const std::u16string& text) {
    seen.emplace_back(hwnd, text);
    // The sink's answer becomes the result of SetWindowTextW, TRUE for this window and FALSE for
    // others.
    return hwnd == window;
  });
  EXPECT_EQ(SetWindowTextW(window, L"caption \U0001F600"), TRUE);
  // A null text reaches the sink as an empty string. The null window below is forwarded as well;
  // it is the sink that turns it down.
  EXPECT_EQ(SetWindowTextW(window, nullptr), TRUE);
  EXPECT_EQ(SetWindowTextW(nullptr, L"y"), FALSE);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].second, u"caption \U0001F600");
  EXPECT_EQ(seen[1].second, u"");
  EXPECT_EQ(seen[2].first, nullptr);
  win32_shim::SetWindowTextSink(framework_sink);
}

TEST(ModuleHandleTest, OwnHandleIsStable) {
  EXPECT_NE(GetModuleHandleW(nullptr), nullptr);
  EXPECT_EQ(GetModuleHandleW(nullptr), GetModuleHandleW(nullptr));
}

}  // namespace
