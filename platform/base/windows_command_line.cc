#include "platform/base/windows_command_line.h"

#include <utility>

namespace platform_base {

namespace {

// Windows separates arguments by spaces and tabs only.
bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

}  // namespace

std::vector<std::u16string> SplitCommandLine(std::u16string_view text) {
  std::vector<std::u16string> args;
  if (text.empty())
    return args;
  const size_t n = text.size();
  size_t i = 0;

  // The program path takes no escapes: quoted, it ends at the next quote
  // whatever precedes it (paths end in backslashes); bare, at a blank.
  std::u16string program;
  if (text[0] == u'"') {
    for (++i; i < n && text[i] != u'"'; ++i)
      program.push_back(text[i]);
    if (i < n)
      ++i;
  } else {
    for (; i < n && !IsBlank(text[i]); ++i)
      program.push_back(text[i]);
  }
  args.push_back(std::move(program));

  // |quotes| counts as CommandLineToArgvW does: 0 outside quotes, 1 inside.
  // Within a run of quotes each one counts on; the third gives a literal
  // quote and starts again outside, and a run that stops at 2 has closed the
  // quotes. So "a""b" gives a"b, and "" inside quotes also leaves them.
  std::u16string arg;
  bool in_arg = false;
  int quotes = 0;
  size_t backslashes = 0;
  while (i < n) {
    const char16_t c = text[i];
    if (IsBlank(c) && quotes == 0) {
      if (in_arg) {
        args.push_back(std::move(arg));
        arg.clear();
        in_arg = false;
      }
      backslashes = 0;
      ++i;
      continue;
    }
    in_arg = true;
    if (c == u'\\') {
      arg.push_back(c);
      ++backslashes;
      ++i;
    } else if (c == u'"') {
      // 2n backslashes before a quote give n and the quote delimits;
      // 2n+1 give n and a literal quote.
      arg.resize(arg.size() - (backslashes + 1) / 2);
      if (backslashes % 2 == 0)
        ++quotes;
      else
        arg.push_back(u'"');
      backslashes = 0;
      for (++i; i < n && text[i] == u'"'; ++i) {
        if (++quotes == 3) {
          arg.push_back(u'"');
          quotes = 0;
        }
      }
      if (quotes == 2)
        quotes = 0;
    } else {
      arg.push_back(c);
      backslashes = 0;
      ++i;
    }
  }
  if (in_arg)
    args.push_back(std::move(arg));
  return args;
}

std::u16string QuoteArgument(std::u16string_view argument) {
  // Line breaks and other whitespace are quoted too: readers of a whole
  // command line trim them from its ends, which would cut a last argument
  // short.
  if (!argument.empty() &&
      argument.find_first_of(u" \t\r\n\v\f\"") == std::u16string_view::npos) {
    return std::u16string(argument);
  }
  std::u16string out(1, u'"');
  for (size_t i = 0; i < argument.size(); ++i) {
    if (argument[i] == u'\\') {
      size_t end = i;
      while (end < argument.size() && argument[end] == u'\\')
        ++end;
      size_t count = end - i;
      // Backslashes escape only before a quote: the argument's own, or the
      // closing one.
      if (end == argument.size() || argument[end] == u'"')
        count *= 2;
      out.append(count, u'\\');
      i = end - 1;
    } else if (argument[i] == u'"') {
      out.append(u"\\\"");
    } else {
      out.push_back(argument[i]);
    }
  }
  out.push_back(u'"');
  return out;
}

// The program path obeys its own rule: quoted, it runs to the next quote
// with no escapes; bare, to the first blank. A quote inside a path cannot
// be written at all (Windows file names have none), so it is left out
// rather than let it cut the path short.
std::u16string QuoteProgramPath(std::u16string_view program) {
  const bool needs_quotes =
      program.empty() || program.front() == u'"' ||
      program.find_first_of(u" \t") != std::u16string_view::npos;
  if (!needs_quotes)
    return std::u16string(program);
  std::u16string out(1, u'"');
  for (char16_t c : program) {
    if (c != u'"')
      out.push_back(c);
  }
  out.push_back(u'"');
  return out;
}

}  // namespace platform_base
