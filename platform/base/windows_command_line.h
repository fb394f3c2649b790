// Windows' rules for a command line in one piece of text: how it splits into
// arguments (those of CommandLineToArgvW) and how arguments are quoted so
// that they split back unchanged.
//
// The first argument is the program path, which takes quotes but no
// escapes. Later arguments are separated by spaces and tabs; quotes group;
// 2n backslashes before a quote give n and the quote delimits, 2n+1 give n
// and a literal quote; other backslashes are literal.

#ifndef PLATFORM_BASE_WINDOWS_COMMAND_LINE_H_
#define PLATFORM_BASE_WINDOWS_COMMAND_LINE_H_

#include <string>
#include <string_view>
#include <vector>

namespace platform_base {

// Splits |command_line| into arguments, the program path first.
std::vector<std::u16string> SplitCommandLine(std::u16string_view command_line);

// Quotes the program path so that SplitCommandLine gives it back as the
// first argument. A quote cannot be part of a path and is left out.
std::u16string QuoteProgramPath(std::u16string_view program);

// Quotes one later argument so that SplitCommandLine gives it back
// unchanged.
std::u16string QuoteArgument(std::u16string_view argument);

}  // namespace platform_base

#endif  // PLATFORM_BASE_WINDOWS_COMMAND_LINE_H_
