// Running the entry on a stack of the framework's choosing, and the exit
// code a finished run hands on. Each platform has its own file: ucontext
// and mmap on POSIX, a fiber on Windows.

#ifndef PLATFORM_CORE_PREFERRED_STACK_H_
#define PLATFORM_CORE_PREFERRED_STACK_H_

#include <cstddef>

namespace cef_internal {

// Runs |run|(|data|) to its end on this thread, on a stack of |size| bytes
// of its own, and answers true. Answers false, without running it, when no
// such stack can be had.
bool RunOnOwnStack(size_t size, void (*run)(void*), void* data);

// The exit code of a finished run (the entry's nested run, or a helper
// process's) as the caller hands it on: what the system would report for
// |result|, and always 0 or more, so that it is never taken for a run that
// must go on.
int ExitCodeOfRun(int result);

}  // namespace cef_internal

#endif  // PLATFORM_CORE_PREFERRED_STACK_H_
