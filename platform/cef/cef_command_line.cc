#include "platform/cef/cef_command_line.h"

#include <mutex>
#include <string_view>

#include "platform/cef/api_log.h"

namespace {

class CommandLineImpl final : public cef_internal::RefCounted<CefCommandLine> {
};

// Windows separates arguments by spaces and tabs only.
bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

bool IsWhitespace(char16_t c) {
  return IsBlank(c) || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

std::string ToLowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

size_t SwitchPrefixLength(const std::string& arg) {
  if (arg.starts_with("--"))
    return 2;
  if (arg.starts_with("-") || arg.starts_with("/"))
    return 1;
  return 0;
}

std::mutex& GlobalLock() {
  static std::mutex lock;
  return lock;
}

CefRefPtr<CefCommandLine>& GlobalCommandLine() {
  static CefRefPtr<CefCommandLine> global;
  return global;
}

}  // namespace

// static
CefRefPtr<CefCommandLine> CefCommandLine::CreateCommandLine() {
  LOG_API_CALL("CreateCommandLine");
  return new CommandLineImpl();
}

// static
CefRefPtr<CefCommandLine> CefCommandLine::GetGlobalCommandLine() {
  LOG_API_CALL("GetGlobalCommandLine");
  std::lock_guard<std::mutex> hold(GlobalLock());
  return GlobalCommandLine();
}

void CefCommandLine::InitFromString(const CefString& command_line) {
  LOG_API_CALL("InitFromString", {command_line.ToString()});
  if (read_only_)
    return;
  // Surrounding whitespace, a trailing newline say, is no part of any
  // argument; trimmed, leading blanks cannot leave the program path empty.
  std::u16string_view text = command_line.ToString16();
  while (!text.empty() && IsWhitespace(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsWhitespace(text.back()))
    text.remove_suffix(1);
  std::vector<std::string> argv;
  for (const std::u16string& arg : cef_internal::SplitCommandLine(text))
    argv.push_back(cef_internal::Utf16ToUtf8(arg));
  InitFromArgv(argv);
}

void CefCommandLine::InitFromArgv(const std::vector<std::string>& argv) {
  if (read_only_)
    return;
  Reset();
  argv_ = argv;
  bool parse_switches = true;
  for (size_t i = 1; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    if (parse_switches && arg == "--") {
      parse_switches = false;
      continue;
    }
    const size_t prefix = parse_switches ? SwitchPrefixLength(arg) : 0;
    if (prefix > 0) {
      const size_t equals = arg.find('=', prefix);
      std::string name =
          arg.substr(prefix, equals == std::string::npos ? std::string::npos
                                                         : equals - prefix);
      // "-", "/" and "--=x" name nothing: they stay plain arguments.
      if (!name.empty()) {
        switches_[ToLowerAscii(std::move(name))] = equals == std::string::npos
                                                       ? std::string()
                                                       : arg.substr(equals + 1);
        continue;
      }
    }
    arguments_.push_back(arg);
  }
}

void CefCommandLine::Reset() {
  if (read_only_)
    return;
  argv_.clear();
  switches_.clear();
  arguments_.clear();
}

CefString CefCommandLine::GetProgram() const {
  return argv_.empty() ? CefString() : CefString(argv_.front());
}

bool CefCommandLine::HasSwitch(const CefString& name) const {
  const std::string utf8 = name.ToString();
  LOG_API_CALL("HasSwitch", {utf8});
  return switches_.contains(ToLowerAscii(utf8));
}

CefString CefCommandLine::GetSwitchValue(const CefString& name) const {
  const std::string utf8 = name.ToString();
  LOG_API_CALL("GetSwitchValue", {utf8});
  auto it = switches_.find(ToLowerAscii(utf8));
  return it == switches_.end() ? CefString() : CefString(it->second);
}

namespace cef_internal {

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
  // Line breaks and other whitespace are quoted too: InitFromString trims
  // them from the ends of the line, which would cut a last argument short.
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

void SetGlobalCommandLine(const std::vector<std::string>& argv) {
  CefRefPtr<CefCommandLine> command_line = new CommandLineImpl();
  command_line->InitFromArgv(argv);
  command_line->SetReadOnly();
  std::lock_guard<std::mutex> hold(GlobalLock());
  GlobalCommandLine() = command_line;
}

void ResetGlobalCommandLineForTesting() {
  std::lock_guard<std::mutex> hold(GlobalLock());
  GlobalCommandLine() = nullptr;
}

}  // namespace cef_internal
