#include "platform/core/run_folders.h"

#include <limits>

namespace cef_internal {

uint32_t RunFolderProcessId(std::string_view name, std::string_view prefix) {
  if (name.substr(0, prefix.size()) != prefix)
    return 0;
  name.remove_prefix(prefix.size());
  // A leading zero would make two names for one process.
  if (name.empty() || name[0] < '1' || name[0] > '9')
    return 0;
  uint64_t id = 0;
  size_t i = 0;
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
    id = id * 10 + static_cast<uint64_t>(name[i] - '0');
    if (id > std::numeric_limits<uint32_t>::max())
      return 0;
  }
  return i < name.size() && name[i] == '-' ? static_cast<uint32_t>(id) : 0;
}

bool IsLeftOverRunFolder(RunFolderLock lock,
                         const std::function<bool()>& process_gone) {
  switch (lock) {
    case RunFolderLock::kFree:
      return true;
    case RunFolderLock::kMissing:
      // A process id may have been given to another process since: such a
      // folder stays until that one has ended too, which is safe.
      return process_gone && process_gone();
    case RunFolderLock::kHeld:
    case RunFolderLock::kUnknown:
      return false;
  }
  return false;
}

}  // namespace cef_internal
