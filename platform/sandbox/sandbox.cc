#include "platform/sandbox/cef_sandbox_win.h"

#include <cstdint>
#include <mutex>
#include <set>
#include <string>

#include "platform/base/call_record.h"
#include "platform/sandbox/sandbox_export.h"

namespace {

constexpr uint64_t kSandboxInfoMagic = 0x76726e68'73627831;  // "vrnhsbx1"

struct SandboxInfo {
  uint64_t magic = kSandboxInfoMagic;
};

// Live informations by address: a pointer is checked against the set before
// it is read, so a stale or foreign pointer is never dereferenced.
struct Registry {
  std::mutex lock;
  std::set<const void*> live;
};

Registry& GetRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

// The object the sandbox looks up through GetHandleVerifier. Nothing here
// checks handles; its address is what callers compare.
struct HandleVerifier {
  uint64_t magic = 0x76726e68'68766631;  // "vrnhhvf1"
};

}  // namespace

extern "C" {

void* cef_sandbox_info_create() {
  RECORD_API_CALL("cef_sandbox_info_create");
  auto* info = new SandboxInfo;
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> hold(registry.lock);
  registry.live.insert(info);
  return info;
}

void cef_sandbox_info_destroy(void* sandbox_info) {
  RECORD_API_CALL("cef_sandbox_info_destroy");
  if (!sandbox_info)
    return;
  Registry& registry = GetRegistry();
  {
    std::lock_guard<std::mutex> hold(registry.lock);
    // A pointer that is not ours, or was destroyed already, is left alone:
    // freeing it would corrupt the heap.
    if (registry.live.erase(sandbox_info) == 0)
      return;
  }
  auto* info = static_cast<SandboxInfo*>(sandbox_info);
  info->magic = 0;
  delete info;
}

SANDBOX_EXPORT void* GetHandleVerifier() {
  static HandleVerifier verifier;
  return &verifier;
}

}  // extern "C"

namespace cef_sandbox {

bool IsValidSandboxInfo(const void* sandbox_info) {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> hold(registry.lock);
  return registry.live.contains(sandbox_info) &&
         static_cast<const SandboxInfo*>(sandbox_info)->magic ==
             kSandboxInfoMagic;
}

int LiveSandboxInfos() {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> hold(registry.lock);
  return static_cast<int>(registry.live.size());
}

}  // namespace cef_sandbox
