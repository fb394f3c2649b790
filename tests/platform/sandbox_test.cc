/*
 * Exercises the sandbox entry points: the info handles, the handle verifier and the check for
 * confinement. The handle tests compare the number of live handles before and after. The
 * confinement check is tried both ways, in the test process itself and in a forked child that puts
 * itself under seccomp and answers through its exit code.
 */
#include "platform/sandbox/cef_sandbox_win.h"

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "gtest/gtest.h"

namespace {

TEST(SandboxInfoTest, CreateAndDestroy) {
  // Counted from here rather than from zero, so handles still alive elsewhere in the binary don't
  // matter.
  const int live = cef_sandbox::LiveSandboxInfos();
  void* first = cef_sandbox_info_create();
  void* second = cef_sandbox_info_create();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_TRUE(cef_sandbox::IsValidSandboxInfo(first));
  EXPECT_EQ(cef_sandbox::LiveSandboxInfos(), live + 2);

  cef_sandbox_info_destroy(first);
  EXPECT_FALSE(cef_sandbox::IsValidSandboxInfo(first));
  EXPECT_TRUE(cef_sandbox::IsValidSandboxInfo(second));
  cef_sandbox_info_destroy(second);
  EXPECT_EQ(cef_sandbox::LiveSandboxInfos(), live);
}

TEST(SandboxInfoTest, DestroyIgnoresNullStaleAndForeignPointers) {
  const int live = cef_sandbox::LiveSandboxInfos();
  cef_sandbox_info_destroy(nullptr);
  void* info = cef_sandbox_info_create();
  cef_sandbox_info_destroy(info);
  cef_sandbox_info_destroy(info);
  int foreign = 0;
  cef_sandbox_info_destroy(&foreign);
  EXPECT_FALSE(cef_sandbox::IsValidSandboxInfo(&foreign));
  EXPECT_FALSE(cef_sandbox::IsValidSandboxInfo(nullptr));
  EXPECT_EQ(cef_sandbox::LiveSandboxInfos(), live);
}

TEST(SandboxTest, HandleVerifierIsOneObject) {
  void* verifier = GetHandleVerifier();
  EXPECT_NE(verifier, nullptr);
  EXPECT_EQ(GetHandleVerifier(), verifier);
}

// Parses what follows the 8 characters of "Seccomp:"; stoi skips the tab. An unreadable file or a
// missing line gives 0, the same as no seccomp.
int OwnSeccompMode() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Seccomp:"))
      return std::stoi(line.substr(8));
  }
  return 0;
}

TEST(SandboxTest, UnconfinedProcessIsNotSandboxed) {
  if (OwnSeccompMode() != 0)
    GTEST_SKIP() << "the tests themselves run under seccomp";
  EXPECT_FALSE(IsSandboxedProcess());
}

TEST(SandboxTest, ProcessUnderSeccompIsSandboxed) {
  // An installed filter can't be taken off again, so a child takes it and the other tests stay
  // unconfined.
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // A filter that allows everything: confinement without a fence.
    sock_filter allow = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    sock_fprog program = {1, &allow};
    // Without privileges the kernel accepts a filter only once no_new_privs is set, so that call
    // comes first.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
      // _exit skips the exit handlers and output buffers inherited from the parent. 2 stays apart
      // from the answers 0 and 1, so a failed setup isn't read as one.
      _exit(2);
    }
    _exit(IsSandboxedProcess() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 2) << "could not install a seccomp filter";
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

}  // namespace
