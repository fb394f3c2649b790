// Shared pieces of the shell's tests: a fixture that runs the entry over the
// scripted engine and checks that nothing is left behind, and small doubles
// of framework objects for tests that call the shell's objects directly.

#ifndef TESTS_SHELL_SHELL_TEST_SUPPORT_H_
#define TESTS_SHELL_SHELL_TEST_SUPPORT_H_

#include <windows.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/cef/cef_base.h"
#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_client.h"
#include "platform/cef/cef_command_line.h"
#include "platform/cef/cef_views.h"
#include "platform/engines/scripted/scripted_engine.h"
#include "platform/sandbox/cef_sandbox_win.h"
#include "platform/win32_shim/process.h"
#include "shell/client.h"
#include "tests/shell/fakes.h"
#include "tests/support/rows.h"

namespace shell_test {

using cef_engine::BrowserId;
using cef_engine::WindowId;

inline scripted::ScriptedEngine& engine() {
  return scripted::ScriptedEngine::Get();
}

// Every test starts from a fresh engine and process state and must end with
// every object of the shell's (and every double) gone.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    live_objects_ = cef_internal::LiveRefCountedObjects();
    engine().Reset();
    engine().SetFailureHandler([](const std::string& message) {
      ADD_FAILURE() << "scripted engine: " << message;
    });
    ResetChromeRuntimeCacheForTesting();
  }

  void TearDown() override {
    EXPECT_EQ(ShellClient::GetInstance(), nullptr);
    EXPECT_EQ(cef_internal::LiveRefCountedObjects(), live_objects_)
        << "objects of the shell's left alive";
    EXPECT_EQ(cef_sandbox::LiveSandboxInfos(), 0);
  }

  // Runs the entry as the runtime would, with |switches| after the program
  // path. Answers the exit code.
  int RunShell(const std::vector<std::string>& switches) {
    std::vector<std::string> argv = {
        "C:\\Program Files\\varnholt\\varnholt.exe"};
    argv.insert(argv.end(), switches.begin(), switches.end());
    return win32_shim::RunWinMain(argv, wWinMain);
  }

  // The browser that the shell opened itself (no opener), 0 if none.
  static BrowserId MainBrowser() {
    for (const auto& [id, state] : engine().browsers()) {
      if (state.opener == 0)
        return id;
    }
    return 0;
  }

  static WindowId WindowOf(BrowserId browser) {
    return engine().browsers().at(browser).window;
  }

  static const scripted::WindowState& WindowStateOf(BrowserId browser) {
    return engine().windows().at(WindowOf(browser));
  }

  // Closes the window of |browser| as the user would.
  static void CloseWindowOf(BrowserId browser) {
    engine().UserClosesWindow(WindowOf(browser));
  }

  // Adds a step that closes the main browser's window, ending a plain run.
  static void AddStepClosingMainWindow() {
    engine().AddStep([] { CloseWindowOf(MainBrowser()); });
  }

  // Names of the calls recorded so far, in order, restricted to |names|.
  static std::vector<std::string> CallSequence(
      const std::vector<std::string>& names) {
    std::vector<std::string> sequence;
    for (const auto& call : engine().calls()) {
      for (const auto& name : names) {
        if (call.name == name)
          sequence.push_back(call.name);
      }
    }
    return sequence;
  }

  // How often HasSwitch was asked about |name|.
  static int HasSwitchCount(const std::string& name) {
    int count = 0;
    for (const auto& call : engine().CallsNamed("HasSwitch")) {
      if (!call.args.empty() && call.args[0] == name)
        ++count;
    }
    return count;
  }

 private:
  int live_objects_ = 0;
};

// A fixture for direct calls of the shell's objects: the framework is not
// running, but the process's command line is set as the framework would
// set it.
class ShellObjectTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    SetGlobalSwitches({});
  }

  void TearDown() override {
    cef_internal::ClearGlobalCommandLine();
    ShellTest::TearDown();
  }

  static void SetGlobalSwitches(const std::vector<std::string>& switches) {
    std::vector<std::string> argv = {"varnholt.exe"};
    argv.insert(argv.end(), switches.begin(), switches.end());
    cef_internal::SetGlobalCommandLine(argv);
  }
};

namespace {

// The tables of the shell's tests print their rows by name.
using test_support::operator<<;

}  // namespace

}  // namespace shell_test

#endif  // TESTS_SHELL_SHELL_TEST_SUPPORT_H_
