// The exit codes the framework ends a process with where the program's own
// code would not tell what happened (sysexits.h's numbers).

#ifndef PLATFORM_CORE_EXIT_CODES_H_
#define PLATFORM_CORE_EXIT_CODES_H_

namespace cef_internal {

// A helper process started with a role it cannot take (EX_USAGE).
inline constexpr int kHelperRefusedExitCode = 64;
// A browser process whose engine could not start, or whose engine's
// browser ended under it (EX_UNAVAILABLE).
inline constexpr int kStartFailedExitCode = 69;
// A browser process that refuses to start: the sandbox cannot protect its
// pages here and nobody opted out (EX_SOFTWARE).
inline constexpr int kRefusedToRunExitCode = 70;

}  // namespace cef_internal

#endif  // PLATFORM_CORE_EXIT_CODES_H_
