#include "platform/core/preferred_stack.h"

#include <sys/mman.h>
#include <ucontext.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARNHOLT_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VARNHOLT_ADDRESS_SANITIZER 1
#endif
#if defined(VARNHOLT_ADDRESS_SANITIZER)
#include <sanitizer/common_interface_defs.h>
#endif

namespace cef_internal {

namespace {

constexpr size_t kGuardSize = 64 * 1024;

struct StackRun {
  void (*run)(void*) = nullptr;
  void* data = nullptr;
  // The caller's stack, for the switch back.
  const void* caller_bottom = nullptr;
  size_t caller_size = 0;
};

// AddressSanitizer knows one stack per thread. Told of every switch, it
// checks the stack actually in use; untold, an exception thrown on ours
// leaves stale poison behind and later reports are false.
void StartSwitch(void** fake_stack_save, const void* bottom, size_t size) {
#if defined(VARNHOLT_ADDRESS_SANITIZER)
  __sanitizer_start_switch_fiber(fake_stack_save, bottom, size);
#endif
}

void FinishSwitch(void* fake_stack_save,
                  const void** bottom_old,
                  size_t* size_old) {
#if defined(VARNHOLT_ADDRESS_SANITIZER)
  __sanitizer_finish_switch_fiber(fake_stack_save, bottom_old, size_old);
#endif
}

// makecontext passes only int arguments, so the run waits here; runs never
// nest (the caller refuses to), so one slot is enough.
StackRun* g_stack_run = nullptr;

void RunStackRun() {
  StackRun* stack_run = g_stack_run;
  FinishSwitch(nullptr, &stack_run->caller_bottom, &stack_run->caller_size);
  stack_run->run(stack_run->data);
  // This stack ends here: uc_link resumes the caller.
  StartSwitch(nullptr, stack_run->caller_bottom, stack_run->caller_size);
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
  void* fake_stack = nullptr;
  StartSwitch(&fake_stack, nested.uc_stack.ss_sp, size);
  swapcontext(&caller, &nested);
  FinishSwitch(fake_stack, nullptr, nullptr);
  g_stack_run = nullptr;
  munmap(stack, size + kGuardSize);
  return true;
}

int ExitCodeOfRun(int result) {
  // A finished run's code goes back exactly; only a negative one, which
  // would read as "go on", is reduced to the 8 bits the system would keep
  // of it anyway.
  if (result >= 0)
    return result;
  return static_cast<int>(static_cast<unsigned>(result) & 0xFF);
}

}  // namespace cef_internal
