#include "platform/cef/preferred_stack.h"

#include <sys/mman.h>
#include <ucontext.h>

namespace cef_internal {

namespace {

constexpr size_t kGuardSize = 64 * 1024;

struct StackRun {
  void (*run)(void*) = nullptr;
  void* data = nullptr;
};

// makecontext passes only int arguments, so the run waits here; runs never
// nest (the caller refuses to), so one slot is enough.
StackRun* g_stack_run = nullptr;

void RunStackRun() {
  g_stack_run->run(g_stack_run->data);
}

}  // namespace

bool RunOnOwnStack(size_t size, void (*run)(void*), void* data) {
  void* stack = mmap(nullptr, size + kGuardSize, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED)
    return false;
  // The lowest pages stay inaccessible so that an overflow faults.
  mprotect(stack, kGuardSize, PROT_NONE);

  StackRun stack_run{run, data};
  ucontext_t caller;
  ucontext_t nested;
  getcontext(&nested);
  nested.uc_stack.ss_sp = static_cast<char*>(stack) + kGuardSize;
  nested.uc_stack.ss_size = size;
  nested.uc_link = &caller;
  makecontext(&nested, RunStackRun, 0);

  g_stack_run = &stack_run;
  swapcontext(&caller, &nested);
  g_stack_run = nullptr;
  munmap(stack, size + kGuardSize);
  return true;
}

int ExitCodeOfRun(int result) {
  // A process exit status here is 8 bits wide; reduced the way the system
  // would reduce it, it is 0 or more.
  return static_cast<int>(static_cast<unsigned>(result) & 0xFF);
}

}  // namespace cef_internal
