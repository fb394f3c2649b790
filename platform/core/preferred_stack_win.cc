#include "platform/core/preferred_stack.h"

// GetCurrentFiber reads the thread's information block through fs:, which
// GCC 12 takes for an access past an empty array once it is inlined.
#pragma GCC diagnostic ignored "-Warray-bounds"
#include <windows.h>

namespace cef_internal {

namespace {

struct FiberRun {
  void (*run)(void*) = nullptr;
  void* data = nullptr;
  void* caller = nullptr;
};

void CALLBACK RunFiber(void* parameter) {
  FiberRun* fiber_run = static_cast<FiberRun*>(parameter);
  fiber_run->run(fiber_run->data);
  // Returning from a fiber's function ends the thread: switch back instead.
  SwitchToFiber(fiber_run->caller);
}

}  // namespace

bool RunOnOwnStack(size_t size, void (*run)(void*), void* data) {
  // Only a fiber can switch to another; a thread that already is one (its
  // program made it so) stays one afterwards.
  bool converted = false;
  void* caller = ConvertThreadToFiber(nullptr);
  if (caller) {
    converted = true;
  } else if (GetLastError() == ERROR_ALREADY_FIBER) {
    caller = GetCurrentFiber();
  } else {
    return false;
  }

  FiberRun fiber_run{run, data, caller};
  // Reserved at |size|, committed as the system commits any stack: the
  // executable's own main-thread stack is deliberately small.
  void* fiber =
      CreateFiberEx(0, size, FIBER_FLAG_FLOAT_SWITCH, &RunFiber, &fiber_run);
  if (!fiber) {
    if (converted)
      ConvertFiberToThread();
    return false;
  }
  SwitchToFiber(fiber);
  DeleteFiber(fiber);
  if (converted)
    ConvertFiberToThread();
  return true;
}

int ExitCodeOfRun(int result) {
  // Windows keeps all 32 bits of an exit code, but one that reads as
  // negative here would be taken for a run that must go on, and the entry
  // would run a second time: it is reported as a plain failure instead.
  return result < 0 ? 1 : result;
}

}  // namespace cef_internal
