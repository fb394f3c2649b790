// The sandbox library's interface to the program.

#ifndef PLATFORM_SANDBOX_CEF_SANDBOX_WIN_H_
#define PLATFORM_SANDBOX_CEF_SANDBOX_WIN_H_

extern "C" {

// Creates the sandbox information that the program passes to
// CefExecuteProcess and CefInitialize. Never null.
void* cef_sandbox_info_create();

// Destroys what cef_sandbox_info_create returned. Null is ignored.
void cef_sandbox_info_destroy(void* sandbox_info);

// Exported by name from the executable: whether the running process is a
// sandboxed target process.
bool IsSandboxedProcess();

// Exported by name from the executable: the process-wide handle verifier
// that the sandbox and framework code look up in the main executable.
void* GetHandleVerifier();

}  // extern "C"

namespace cef_sandbox {

// Whether |sandbox_info| came from cef_sandbox_info_create and has not been
// destroyed.
bool IsValidSandboxInfo(const void* sandbox_info);

// Number of sandbox informations created and not yet destroyed.
int LiveSandboxInfos();

}  // namespace cef_sandbox

#endif  // PLATFORM_SANDBOX_CEF_SANDBOX_WIN_H_
