// The entry: sub-processes, the browser process from start-up to exit, the
// framework settings, and what the entry owns.

#include <set>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "platform/core/core.h"
#include "shell/app.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/rows.h"

namespace shell_test {
namespace {

using EntryTest = ShellTest;

// The framework calls that the entry's steps make, in order, as labels:
// "HasSwitch(name)", "CefRunWinMainWithPreferredStackSize(outer|nested)",
// otherwise the name.
std::vector<std::string> EntryCalls() {
  static const std::set<std::string> kNames = {
      "CefRunWinMainWithPreferredStackSize",
      "CefEnableHighDPISupport",
      "cef_sandbox_info_create",
      "CefExecuteProcess",
      "engine.RunSubprocess",
      "CreateCommandLine",
      "InitFromString",
      "HasSwitch",
      "CefInitialize",
      "CefRunMessageLoop",
      "CefShutdown",
      "cef_sandbox_info_destroy",
  };
  std::vector<std::string> labels;
  for (const scripted::Call& call : engine().calls()) {
    if (!kNames.count(call.name))
      continue;
    if (call.name == "HasSwitch" ||
        call.name == "CefRunWinMainWithPreferredStackSize") {
      labels.push_back(call.name + "(" + call.args.at(0) + ")");
    } else {
      labels.push_back(call.name);
    }
  }
  return labels;
}

struct SubprocessCase {
  const char* name;
  // What the engine's run of the helper answers, and the entry's exit code.
  int exit_code;
  int expected;
};

class SubprocessTest : public EntryTest,
                       public ::testing::WithParamInterface<SubprocessCase> {};

TEST_P(SubprocessTest, ReturnsTheEngineExitCodeAndCreatesNothingOfItsOwn) {
  engine().SetSubprocessExitCode(GetParam().exit_code);

  EXPECT_EQ(RunShell({"--type=renderer", "--enable-chrome-runtime"}),
            GetParam().expected);

  // No command line, settings or application object of the shell's: once
  // the framework has run the sub-process, only the sandbox information is
  // destroyed.
  EXPECT_EQ(EntryCalls(),
            (std::vector<std::string>{
                "CefRunWinMainWithPreferredStackSize(outer)",
                "CefEnableHighDPISupport", "cef_sandbox_info_create",
                "CefExecuteProcess", "engine.RunSubprocess",
                "cef_sandbox_info_destroy"}));
  EXPECT_EQ(engine().calls().back().name, "cef_sandbox_info_destroy");
  const auto execute = engine().CallsNamed("CefExecuteProcess");
  ASSERT_EQ(execute.size(), 1u);
  EXPECT_EQ(execute[0].args,
            (std::vector<std::string>{"instance=set", "application=null",
                                      "sandbox_info=valid"}));
  EXPECT_FALSE(engine().initialized());
}

INSTANTIATE_TEST_SUITE_P(
    ExitCodes,
    SubprocessTest,
    ::testing::Values(SubprocessCase{"Zero", 0, 0},
                      SubprocessCase{"One", 1, 1},
                      SubprocessCase{"Large", 0x7FFFFFFF, 0x7FFFFFFF},
                      // Never read as "this is the browser process":
                      // the low 8 bits, as the system keeps them.
                      SubprocessCase{"Negative", -1, 255},
                      SubprocessCase{"NegativeWithZeroLowBits", -256, 0}),
    test_support::RowName());

TEST_F(EntryTest, BrowserProcessRunsEveryStepInOrderAndExitsWithZero) {
  engine().AddStep([] {
    EXPECT_NE(ShellClient::GetInstance(), nullptr);
    CloseWindowOf(MainBrowser());
  });

  EXPECT_EQ(RunShell({}), 0);

  // The outer run only passes on the nested run's result; the sandbox
  // information is created first and destroyed last.
  EXPECT_EQ(EntryCalls(),
            (std::vector<std::string>{
                "CefRunWinMainWithPreferredStackSize(outer)",
                "CefRunWinMainWithPreferredStackSize(nested)",
                "CefEnableHighDPISupport", "cef_sandbox_info_create",
                "CefExecuteProcess", "CreateCommandLine", "InitFromString",
                "HasSwitch(enable-chrome-runtime)", "CefInitialize",
                "CefRunMessageLoop", "HasSwitch(use-views)", "CefShutdown",
                "cef_sandbox_info_destroy"}));
  EXPECT_EQ(engine().calls().back().name, "cef_sandbox_info_destroy");
  EXPECT_TRUE(engine().shut_down());
  EXPECT_EQ(engine().LiveBrowsers(), 0);
  EXPECT_EQ(engine().LiveWindows(), 0);
}

TEST_F(EntryTest, TypeSwitchWithoutARoleIsTheBrowserProcess) {
  engine().SetSubprocessExitCode(7);
  AddStepClosingMainWindow();

  // The engine never runs a helper of no role; the browser process runs on
  // its own, larger stack like any other start of the program.
  EXPECT_EQ(RunShell({"--type="}), 0);

  EXPECT_TRUE(engine().CallsNamed("engine.RunSubprocess").empty());
  EXPECT_EQ(engine().CallsNamed("CefRunWinMainWithPreferredStackSize").size(),
            2u);
  EXPECT_TRUE(engine().shut_down());
}

struct SettingsCase {
  const char* name;
  std::vector<std::string> switches;
  bool chrome_runtime;
};

class SettingsTest : public EntryTest,
                     public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsTest, OnlyChromeRuntimeFollowsTheCommandLine) {
  AddStepClosingMainWindow();

  EXPECT_EQ(RunShell(GetParam().switches), 0);

  // Every other setting keeps its default: the sandbox stays on and the
  // loop runs on the entry's thread.
  const auto init = engine().CallsNamed("CefInitialize");
  ASSERT_EQ(init.size(), 1u);
  EXPECT_EQ(
      init[0].args,
      (std::vector<std::string>{
          "instance=set", "size=" + std::to_string(sizeof(CefSettings)),
          "no_sandbox=0", "browser_subprocess_path=",
          GetParam().chrome_runtime ? "chrome_runtime=1" : "chrome_runtime=0",
          "multi_threaded_message_loop=0", "external_message_pump=0",
          "windowless_rendering_enabled=0", "command_line_args_disabled=0",
          "cache_path=", "root_cache_path=", "log_severity=0",
          "remote_debugging_port=0", "application=set", "sandbox_info=valid"}));
  EXPECT_EQ(engine().init_params().chrome_runtime, GetParam().chrome_runtime);
}

INSTANTIATE_TEST_SUITE_P(
    Switches,
    SettingsTest,
    ::testing::Values(
        SettingsCase{"None", {}, false},
        SettingsCase{"ChromeRuntime", {"--enable-chrome-runtime"}, true},
        // Presence alone counts.
        SettingsCase{"ChromeRuntimeWithValue",
                     {"--enable-chrome-runtime=0"},
                     true},
        SettingsCase{"OtherSwitches",
                     {"--use-views", "--url=https://example.org/",
                      "--no-sandbox", "--remote-debugging-port=9222"},
                     false},
        // After "--" nothing is a switch.
        SettingsCase{"AfterEndOfSwitches",
                     {"--", "--enable-chrome-runtime"},
                     false}),
    test_support::RowName());

struct CommandLineTextCase {
  const char* name;
  std::wstring text;
  std::string parsed_as;
  bool chrome_runtime;
};

class CommandLineTextTest
    : public EntryTest,
      public ::testing::WithParamInterface<CommandLineTextCase> {};

// The entry reads the process command line through GetCommandLineW, whatever
// the arguments the runtime passes to wWinMain.
TEST_P(CommandLineTextTest, SettingsComeFromTheProcessCommandLineText) {
  AddStepClosingMainWindow();
  win32_shim::SetProcessArguments({"varnholt.exe"});
  win32_shim::SetCommandLineTextForTesting(GetParam().text);

  wchar_t after_program[] = L"--enable-chrome-runtime";
  EXPECT_EQ(wWinMain(nullptr, nullptr, after_program, SW_SHOWDEFAULT), 0);

  const auto init = engine().CallsNamed("InitFromString");
  ASSERT_FALSE(init.empty());
  EXPECT_EQ(init.back().args.at(0), GetParam().parsed_as);
  EXPECT_EQ(engine().init_params().chrome_runtime, GetParam().chrome_runtime);
}

INSTANTIATE_TEST_SUITE_P(
    Texts,
    CommandLineTextTest,
    ::testing::Values(CommandLineTextCase{"Empty", L"", "", false},
                      CommandLineTextCase{"ProgramOnly", L"varnholt.exe",
                                          "varnholt.exe", false},
                      CommandLineTextCase{
                          "ChromeRuntime",
                          L"\"C:\\Program Files\\varnholt\\varnholt.exe\" "
                          L"--enable-chrome-runtime",
                          "\"C:\\Program Files\\varnholt\\varnholt.exe\" "
                          "--enable-chrome-runtime",
                          true}),
    test_support::RowName());

// The shell's entry as the framework's nested run, remembering what it
// returned.
int g_shell_result = -100;

int APIENTRY ShellAsNestedRun(HINSTANCE instance,
                              HINSTANCE previous,
                              LPWSTR command_line,
                              int show_command) {
  const int outer = CefRunWinMainWithPreferredStackSize(
      ShellAsNestedRun, instance, command_line, show_command);
  if (outer >= 0)
    return outer;
  g_shell_result = wWinMain(instance, previous, command_line, show_command);
  return g_shell_result;
}

TEST_F(EntryTest, FailedInitializeStillRunsTheLoopAndShutsDown) {
  engine().SetInitializeFails(true);
  g_shell_result = -100;

  // The shell ends as it always does, with 0; the framework, which knows
  // that it did not start, gives the process a code of its own.
  EXPECT_EQ(
      win32_shim::RunWinMain({"C:\\Program Files\\varnholt\\varnholt.exe"},
                             ShellAsNestedRun),
      cef_internal::kStartFailedExitCode);
  EXPECT_EQ(g_shell_result, 0);

  EXPECT_EQ(engine().CountCalls("CefRunMessageLoop"), 1);
  EXPECT_EQ(engine().CountCalls("CefShutdown"), 1);
  EXPECT_EQ(engine().calls().back().name, "cef_sandbox_info_destroy");
  EXPECT_TRUE(engine().browsers().empty());
}

// The names among |names| of the calls recorded after the first call named
// |event|, in order.
std::vector<std::string> CallsAfter(const std::string& event,
                                    const std::set<std::string>& names) {
  std::vector<std::string> sequence;
  bool after = false;
  for (const scripted::Call& call : engine().calls()) {
    if (after && names.count(call.name))
      sequence.push_back(call.name);
    after = after || call.name == event;
  }
  return sequence;
}

struct ClosedByBrowserCase {
  const char* name;
  std::vector<std::string> switches;
  // Whether the page closed is a popup whose opener the user closed first.
  bool popup;
  // What the shell calls from the close on.
  std::vector<std::string> calls;
};

class ClosedByBrowserTest
    : public EntryTest,
      public ::testing::WithParamInterface<ClosedByBrowserCase> {};

// The engine's browser closed the last page itself: the shell hears the
// close as if it had been asked (a Views window's delegate lets it go, the
// client quits the loop), and the run ends as after any close.
TEST_P(ClosedByBrowserTest, LastPageClosedByTheBrowserEndsTheRunWithZero) {
  static BrowserId closed;
  closed = 0;
  if (GetParam().popup) {
    engine().AddStep([] {
      closed = engine().PageOpensPopup(MainBrowser(), "https://example.org/p");
      ASSERT_NE(closed, 0);
    });
    AddStepClosingMainWindow();
  }
  engine().AddStep([] {
    if (!closed)
      closed = MainBrowser();
    engine().BrowserClosesPage(closed);
    EXPECT_EQ(engine().LiveBrowsers(), 0);
    EXPECT_EQ(engine().LiveWindows(), 0);
  });

  EXPECT_EQ(RunShell(GetParam().switches), 0);

  EXPECT_EQ(
      CallsAfter("event.BrowserClosesPage",
                 {"TryCloseBrowser", "CefQuitMessageLoop", "CefShutdown"}),
      GetParam().calls);
  EXPECT_EQ(engine().browsers().at(closed).unload_requests, 0);
  EXPECT_EQ(engine().quit_requests(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Windows,
    ClosedByBrowserTest,
    ::testing::Values(
        ClosedByBrowserCase{"Native",
                            {},
                            false,
                            {"CefQuitMessageLoop", "CefShutdown"}},
        ClosedByBrowserCase{
            "Views",
            {"--use-views"},
            false,
            {"TryCloseBrowser", "CefQuitMessageLoop", "CefShutdown"}},
        ClosedByBrowserCase{"NativePopup",
                            {},
                            true,
                            {"CefQuitMessageLoop", "CefShutdown"}},
        ClosedByBrowserCase{
            "ViewsPopup",
            {"--use-views"},
            true,
            {"TryCloseBrowser", "CefQuitMessageLoop", "CefShutdown"}}),
    test_support::RowName());

struct LostBrowserCase {
  const char* name;
  std::vector<std::string> switches;
  bool popup;
};

class LostBrowserTest : public EntryTest,
                        public ::testing::WithParamInterface<LostBrowserCase> {
};

constexpr char kLostWhy[] =
    "the browser's process was killed (signal 9); its windows are gone.";

// The engine's browser ended under the shell: the shell hears every close
// and quits its loop, ends as usual with 0, and the framework gives the
// process a code of its own and says why on stderr.
TEST_P(LostBrowserTest, LostBrowserEndsTheRunWithTheFrameworksCode) {
  if (GetParam().popup) {
    engine().AddStep([] {
      ASSERT_NE(engine().PageOpensPopup(MainBrowser(), "https://example.org/p"),
                0);
    });
  }
  engine().AddStep([] {
    engine().BrowserLost(kLostWhy);
    EXPECT_EQ(engine().LiveBrowsers(), 0);
    EXPECT_EQ(engine().LiveWindows(), 0);
  });

  testing::internal::CaptureStderr();
  const int code = RunShell(GetParam().switches);
  const std::string said = testing::internal::GetCapturedStderr();

  EXPECT_EQ(code, cef_internal::kStartFailedExitCode);
  // The one line the core writes (a sanitizer's own notes may come first).
  const std::string line = "varnholt: " + std::string(kLostWhy) + "\n";
  EXPECT_THAT(said, testing::EndsWith(line));
  EXPECT_EQ(said.find("varnholt: "), said.size() - line.size()) << said;
  // The shell's own quit, once, with its last browser's close.
  EXPECT_EQ(
      CallsAfter("event.BrowserLost",
                 {"TryCloseBrowser", "CefQuitMessageLoop", "CefShutdown"}),
      (std::vector<std::string>{"CefQuitMessageLoop", "CefShutdown"}));
  EXPECT_EQ(engine().CountCalls("engine.RunBeforeUnload"), 0);
  EXPECT_EQ(engine().calls().back().name, "cef_sandbox_info_destroy");
}

INSTANTIATE_TEST_SUITE_P(
    Windows,
    LostBrowserTest,
    ::testing::Values(LostBrowserCase{"Native", {}, false},
                      LostBrowserCase{"Views", {"--use-views"}, false},
                      LostBrowserCase{"NativeWithPopup", {}, true},
                      LostBrowserCase{"ViewsWithPopup", {"--use-views"}, true}),
    test_support::RowName());

TEST_F(EntryTest, RunAfterALostBrowserEndsWithZero) {
  engine().AddStep([] { engine().BrowserLost(kLostWhy); });
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunShell({}), cef_internal::kStartFailedExitCode);
  testing::internal::GetCapturedStderr();

  // The same process runs the entry again, and this run goes well.
  SetUp();
  AddStepClosingMainWindow();
  EXPECT_EQ(RunShell({}), 0);
}

}  // namespace
}  // namespace shell_test
