// Folders that a run of the program keeps for itself while it lives (its
// browser data, its partial downloads) are named for the process that made
// them and hold a lock that this process keeps until it ends. A later start
// removes the folders of runs that are gone, also of runs that were killed.
// How to tell those is one rule for every engine; the lock and the test for
// a process are each system's own.

#ifndef PLATFORM_CORE_RUN_FOLDERS_H_
#define PLATFORM_CORE_RUN_FOLDERS_H_

#include <cstdint>
#include <functional>
#include <string_view>

namespace cef_internal {

// What a later start finds when it tries a run folder's lock.
enum class RunFolderLock {
  // Another process holds it: the run lives.
  kHeld,
  // It could be taken: the process that held it is gone, however it ended.
  kFree,
  // There is none: the run may be between making its folder and locking
  // it, or be of a version that kept no lock.
  kMissing,
  // It could not be tried (no access, say).
  kUnknown,
};

// The process id in the name of a run folder, "<prefix><id>-<rest>" with
// |id| in plain decimal digits, greater than 0 and without leading zeros;
// 0 for any other name, which is no run folder.
uint32_t RunFolderProcessId(std::string_view name, std::string_view prefix);

// Whether a run folder whose lock was found as |lock| is left over and may
// be removed: a free lock says so; without a lock, only once
// |process_gone| (asked only then) answers that the process named in the
// folder's name no longer runs. A held lock, or one that could not be
// tried, keeps the folder.
bool IsLeftOverRunFolder(RunFolderLock lock,
                         const std::function<bool()>& process_gone);

}  // namespace cef_internal

#endif  // PLATFORM_CORE_RUN_FOLDERS_H_
