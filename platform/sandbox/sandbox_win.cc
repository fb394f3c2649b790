#include <windows.h>

#include "platform/sandbox/cef_sandbox_win.h"
#include "platform/sandbox/sandbox_export.h"

namespace {

// Below medium integrity a process cannot write where the user's programs
// do: only a sandbox (or a sandboxed parent) starts one there.
bool IsBelowMediumIntegrity(HANDLE token) {
  DWORD size = 0;
  GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &size);
  if (size == 0)
    return false;
  auto* buffer = static_cast<BYTE*>(LocalAlloc(LPTR, size));
  if (!buffer)
    return false;
  bool below = false;
  if (GetTokenInformation(token, TokenIntegrityLevel, buffer, size, &size)) {
    PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer)->Label.Sid;
    const UCHAR count = *GetSidSubAuthorityCount(sid);
    if (count > 0)
      below =
          *GetSidSubAuthority(sid, count - 1) < SECURITY_MANDATORY_MEDIUM_RID;
  }
  LocalFree(buffer);
  return below;
}

}  // namespace

extern "C" {

// A sandboxed target runs with a restricted token, in an app container or
// below medium integrity; the browser process runs with none of these. A
// process that may not even look at its own token is locked down too.
SANDBOX_EXPORT bool IsSandboxedProcess() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
    return true;
  bool sandboxed = IsTokenRestricted(token) != FALSE;
  DWORD app_container = 0;
  DWORD size = 0;
  if (!sandboxed &&
      GetTokenInformation(token, TokenIsAppContainer, &app_container,
                          sizeof(app_container), &size)) {
    sandboxed = app_container != 0;
  }
  if (!sandboxed)
    sandboxed = IsBelowMediumIntegrity(token);
  CloseHandle(token);
  return sandboxed;
}

}  // extern "C"
