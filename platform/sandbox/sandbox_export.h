// Marks the sandbox functions that the executable exports by name: into
// the image's export table on Windows, the dynamic symbol table elsewhere.

#ifndef PLATFORM_SANDBOX_SANDBOX_EXPORT_H_
#define PLATFORM_SANDBOX_SANDBOX_EXPORT_H_

#if defined(_WIN32)
#define SANDBOX_EXPORT __declspec(dllexport)
#else
#define SANDBOX_EXPORT __attribute__((visibility("default")))
#endif

#endif  // PLATFORM_SANDBOX_SANDBOX_EXPORT_H_
