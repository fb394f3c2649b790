#include <fstream>
#include <string>

#include "platform/sandbox/cef_sandbox_win.h"
#include "platform/sandbox/sandbox_export.h"

extern "C" {

// Linux confines a sandboxed process with seccomp. A process that cannot
// even read its own status has been shut out of the file system, which only
// a sandbox does.
SANDBOX_EXPORT bool IsSandboxedProcess() {
  std::ifstream status("/proc/self/status");
  if (!status)
    return true;
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Seccomp:")) {
      const size_t digit = line.find_first_of("0123456789");
      return digit != std::string::npos && line[digit] != '0';
    }
  }
  return false;
}

}  // extern "C"
