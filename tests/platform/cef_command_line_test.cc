/*
 * Checks how a Windows command line is cut into arguments, how those are sorted into program,
 * switches and plain arguments, and how a single argument is quoted so that it survives the
 * cutting. Tables pin the splitter, the parser and the quoter one rule at a time, with expected
 * texts in UTF-8. A randomized test then joins the three: quoted arguments must come back
 * unchanged from the splitter and from the parsed object. The process-wide command line is shared
 * state, so its test runs in a fixture that restores it.
 */
#include "platform/cef/cef_command_line.h"

#include <map>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/utf.h"
#include "platform/base/windows_command_line.h"
#include "tests/support/rows.h"

namespace {

using test_support::operator<<;

using platform_base::QuoteArgument;
using platform_base::SplitCommandLine;
using platform_base::Utf16ToUtf8;
using platform_base::Utf8ToUtf16;
using Switches = std::map<std::string, std::string>;
using Args = std::vector<std::string>;

// Converts to UTF-16 for the splitter and back again, so that the tables can be written and
// compared in UTF-8.
Args Split(const std::string& text) {
  Args out;
  for (const std::u16string& arg : SplitCommandLine(Utf8ToUtf16(text)))
    out.push_back(Utf16ToUtf8(arg));
  return out;
}

// The first of args is the program, even when it is empty. Only a wholly empty text gives no
// arguments at all; blanks alone give one empty program.
struct SplitCase {
  const char* name;
  std::string text;
  Args args;
};

class SplitCommandLineTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, Splits) {
  EXPECT_EQ(Split(GetParam().text), GetParam().args);
}

// After the program, backslashes count only in front of a quote: each pair gives one backslash,
// and an odd one left over makes the quote literal, so a\\\"b becomes a\"b. Inside quotes, a
// doubled quote gives one literal quote and also ends the quoting. Thus "a""b c" yields a"b, the
// blank then separates, and the last quote opens an empty stretch after c.
const SplitCase kSplitCases[] = {
    {"Empty", "", {}},
    {"ProgramOnly", "prog", {"prog"}},
    {"WhitespaceOnlyIsEmptyProgram", "   ", {""}},
    {"LeadingBlankLeavesProgramEmpty", " a b", {"", "a", "b"}},
    {"BlanksCollapse", "p  a\t\tb  ", {"p", "a", "b"}},
    {"QuotedProgramWithSpace",
     R"("C:\Program Files\app.exe" a)",
     {R"(C:\Program Files\app.exe)", "a"}},
    // The program path takes no escapes: a trailing backslash is literal
    // and the next quote ends it.
    {"ProgramTrailingBackslash", R"("C:\dir\" x)", {R"(C:\dir\)", "x"}},
    {"ProgramEndsAtNextQuote", R"("C:\a\"b c)", {R"(C:\a\)", "b", "c"}},
    {"ProgramBareKeepsQuote", R"(a"b c)", {R"(a"b)", "c"}},
    {"QuotesGroup", R"(p "a b" c)", {"p", "a b", "c"}},
    {"QuotesInsideArgument", R"(p a"b c"d)", {"p", "ab cd"}},
    {"EmptyQuotedArgument", R"(p "" x)", {"p", "", "x"}},
    {"TrailingEmptyArgument", R"(p x "")", {"p", "x", ""}},
    {"EscapedQuote", R"(p a\"b)", {"p", R"(a"b)"}},
    {"TwoBackslashesThenQuote", R"(p a\\"b c")", {"p", R"(a\b c)"}},
    {"ThreeBackslashesThenQuote", R"(p a\\\"b)", {"p", R"(a\"b)"}},
    {"BackslashesWithoutQuoteAreLiteral", R"(p a\\b\c\)", {"p", R"(a\\b\c\)"}},
    {"TrailingBackslashInQuotes", R"(p "a\\" b)", {"p", R"(a\)", "b"}},
    {"DoubledQuoteInQuotes", R"(p "a""b")", {"p", R"(a"b)"}},
    {"DoubledQuoteLeavesQuotes", R"(p "a""b c")", {"p", R"(a"b)", "c"}},
    {"TripleQuote", R"(p """)", {"p", R"(")"}},
    {"UnterminatedQuote", R"(p "a b)", {"p", "a b"}},
    {"UnterminatedQuoteKeepsTrailingBlank", "p \"a ", {"p", "a "}},
    {"NonAscii",
     "p \xC3\xA9 \xF0\x9F\x98\x80",
     {"p", "\xC3\xA9", "\xF0\x9F\x98\x80"}},
};

INSTANTIATE_TEST_SUITE_P(Table,
                         SplitCommandLineTest,
                         testing::ValuesIn(kSplitCases),
                         test_support::RowName());

// The expected result of parsing text: switches are keyed by lower-cased name without prefix, and
// a switch without a value maps to an empty string.
struct ParseCase {
  const char* name;
  std::string text;
  std::string program;
  Switches switches;
  Args arguments;
};

class CommandLineParseTest : public testing::TestWithParam<ParseCase> {};

// The two Has checks are derived from the expected collections, so a row cannot contradict itself.
TEST_P(CommandLineParseTest, Parses) {
  const ParseCase& c = GetParam();
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  ASSERT_TRUE(command_line);
  command_line->InitFromString(CefString(c.text));
  EXPECT_EQ(command_line->GetProgram().ToString(), c.program);
  EXPECT_EQ(command_line->GetSwitches(), c.switches);
  EXPECT_EQ(command_line->GetArguments(), c.arguments);
  EXPECT_EQ(command_line->HasSwitches(), !c.switches.empty());
  EXPECT_EQ(command_line->HasArguments(), !c.arguments.empty());
}

// Unlike the bare splitter, the parser ignores white space around the whole text, so "  prog --a"
// still has a program and a trailing line break does not end up in a switch name. The first "--"
// is dropped and turns everything after it into arguments, even a second "--". The longer prefix
// is taken first, so "---x" is a switch named "-x", while "--=x" has no name and stays an argument
// as written.
const ParseCase kParseCases[] = {
    {"Empty", "", "", {}, {}},
    {"WhitespaceOnly", " \t\r\n", "", {}, {}},
    {"ProgramOnly", "prog", "prog", {}, {}},
    {"LeadingWhitespaceBeforeProgram", "  prog --a", "prog", {{"a", ""}}, {}},
    {"TrailingNewline", "prog --a\r\n", "prog", {{"a", ""}}, {}},
    {"Prefixes",
     "prog --a -b /c --d=1 -e=2 /f=3",
     "prog",
     {{"a", ""}, {"b", ""}, {"c", ""}, {"d", "1"}, {"e", "2"}, {"f", "3"}},
     {}},
    {"NamesLowerCasedValuesKept",
     "prog --Use-Views --URL=http://Host/Path",
     "prog",
     {{"use-views", ""}, {"url", "http://Host/Path"}},
     {}},
    {"EqualsInValue",
     "prog --url=http://h/?a=b&c==d",
     "prog",
     {{"url", "http://h/?a=b&c==d"}},
     {}},
    {"EmptyValue", "prog --url=", "prog", {{"url", ""}}, {}},
    {"QuotedSwitch",
     R"(prog "--url=http://h/a b" --title="x y")",
     "prog",
     {{"url", "http://h/a b"}, {"title", "x y"}},
     {}},
    {"LastValueWins", "prog --a=1 --A=2", "prog", {{"a", "2"}}, {}},
    {"ArgumentsBetweenSwitches",
     "prog one --b two",
     "prog",
     {{"b", ""}},
     {"one", "two"}},
    {"TerminatorEndsSwitches",
     "prog --a -- --b -c /d",
     "prog",
     {{"a", ""}},
     {"--b", "-c", "/d"}},
    {"SecondTerminatorIsArgument", "prog -- --", "prog", {}, {"--"}},
    {"LoneDashAndSlashAreArguments", "prog - / x", "prog", {}, {"-", "/", "x"}},
    {"EmptyNameIsArgument", "prog --=x -=y", "prog", {}, {"--=x", "-=y"}},
    {"TripleDash", "prog ---x", "prog", {{"-x", ""}}, {}},
    {"EmptyQuotedArgument", R"(prog "")", "prog", {}, {""}},
    {"UnterminatedQuote", R"(prog "--url=a b)", "prog", {{"url", "a b"}}, {}},
    {"QuotedProgram",
     R"("C:\Program Files\v.exe" --a)",
     R"(C:\Program Files\v.exe)",
     {{"a", ""}},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Table,
                         CommandLineParseTest,
                         testing::ValuesIn(kParseCases),
                         test_support::RowName());

// Names are matched without regard to case, but values keep theirs. A missing switch and one
// without a value both give an empty value, so only HasSwitch tells them apart.
TEST(CommandLineTest, LookupsIgnoreCase) {
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  command_line->InitFromString("prog --Use-Views --url=http://a/B");
  EXPECT_TRUE(command_line->HasSwitch("use-views"));
  EXPECT_TRUE(command_line->HasSwitch("USE-VIEWS"));
  EXPECT_EQ(command_line->GetSwitchValue("use-views").ToString(), "");
  EXPECT_EQ(command_line->GetSwitchValue("URL").ToString(), "http://a/B");
  EXPECT_FALSE(command_line->HasSwitch("missing"));
  EXPECT_TRUE(command_line->GetSwitchValue("missing").empty());
}

// Each initialization starts afresh: neither the switch x nor the argument of the first text may
// show up after the second.
TEST(CommandLineTest, InitReplacesEarlierContents) {
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  command_line->InitFromString("a --x arg");
  command_line->InitFromArgv({"b", "--Y=1"});
  EXPECT_EQ(command_line->GetProgram().ToString(), "b");
  EXPECT_EQ(command_line->GetSwitches(), (Switches{{"y", "1"}}));
  EXPECT_FALSE(command_line->HasArguments());
  // argv() keeps the caller's spelling, here "--Y=1", although the switch map holds the name as
  // "y".
  EXPECT_EQ(command_line->argv(), (Args{"b", "--Y=1"}));
  command_line->Reset();
  EXPECT_TRUE(command_line->argv().empty());
  EXPECT_FALSE(command_line->HasSwitches());
}

// Puts back the global command line that the framework may have set.
class GlobalCommandLineTest : public testing::Test {
 protected:
  // A null saved_ means that no global command line was set before the test, and that state is
  // restored by clearing rather than by setting an empty one.
  void TearDown() override {
    if (saved_)
      cef_internal::SetGlobalCommandLine(saved_->argv());
    else
      cef_internal::ClearGlobalCommandLine();
  }

 private:
  // Initialized when the fixture is constructed, so it is read before the test body clears the
  // global. Holding the reference keeps the object usable after that.
  const CefRefPtr<CefCommandLine> saved_ =
      CefCommandLine::GetGlobalCommandLine();
};

TEST_F(GlobalCommandLineTest, NullUntilSetThenReadOnly) {
  cef_internal::ClearGlobalCommandLine();
  EXPECT_FALSE(CefCommandLine::GetGlobalCommandLine());

  cef_internal::SetGlobalCommandLine({"prog", "--URL=http://h/", "x"});
  CefRefPtr<CefCommandLine> global = CefCommandLine::GetGlobalCommandLine();
  ASSERT_TRUE(global);
  // Repeated calls hand out the same object, not copies, so the pointers themselves are compared.
  EXPECT_EQ(global.get(), CefCommandLine::GetGlobalCommandLine().get());
  EXPECT_TRUE(global->IsReadOnly());
  EXPECT_EQ(global->GetSwitchValue("url").ToString(), "http://h/");

  // Read-only: changes are refused, the contents stay.
  global->InitFromString("other --y");
  global->Reset();
  EXPECT_EQ(global->GetProgram().ToString(), "prog");
  EXPECT_TRUE(global->HasSwitch("url"));
  EXPECT_FALSE(global->HasSwitch("y"));
  EXPECT_EQ(global->GetArguments(), (Args{"x"}));

  // Clearing drops only the global's own reference; the object lives on as long as the local one
  // does.
  cef_internal::ClearGlobalCommandLine();
  EXPECT_FALSE(CefCommandLine::GetGlobalCommandLine());
  // A reference taken earlier stays usable.
  EXPECT_TRUE(global->HasSwitch("url"));
}

struct QuoteCase {
  const char* name;
  std::string argument;
  std::string quoted;
};

class QuoteArgumentTest : public testing::TestWithParam<QuoteCase> {};

// The "p " in front is needed because the first word is read under the program's rules, which take
// no escapes. Only as a later word is the quoted text read back by the rules it was written for.
TEST_P(QuoteArgumentTest, QuotesAndSplitsBack) {
  const QuoteCase& c = GetParam();
  const std::u16string quoted = QuoteArgument(Utf8ToUtf16(c.argument));
  EXPECT_EQ(Utf16ToUtf8(quoted), c.quoted);
  EXPECT_EQ(Split("p " + c.quoted), (Args{"p", c.argument}));
}

// An argument is quoted only if it is empty or contains white space or a quote. Backslashes are
// doubled only before a quote, including the closing one: in a\\"b the two become four and a fifth
// escapes the quote, and the last backslash of "a b\" is doubled so that it does not escape the
// closing quote.
const QuoteCase kQuoteCases[] = {
    {"Plain", "abc", "abc"},
    {"Empty", "", R"("")"},
    {"Space", "a b", R"("a b")"},
    {"Tab", "a\tb", "\"a\tb\""},
    {"LineBreak", "a\r\n", "\"a\r\n\""},
    {"Quote", R"(a"b)", R"("a\"b")"},
    {"BackslashesAloneStay", R"(a\b\)", R"(a\b\)"},
    {"BackslashBeforeClosingQuote", R"(a b\)", R"("a b\\")"},
    {"BackslashesBeforeQuote", R"(a\\"b)", R"("a\\\\\"b")"},
    {"BackslashesInsideQuotedStay", R"(a\b c)", R"("a\b c")"},
    {"OnlyQuote", R"(")", R"("\"")"},
};

INSTANTIATE_TEST_SUITE_P(Table,
                         QuoteArgumentTest,
                         testing::ValuesIn(kQuoteCases),
                         test_support::RowName());

// The fixed seed makes every run produce the same vectors, so a failure can be repeated; the
// command line text is printed with it.
TEST(QuoteArgumentTest, RandomArgumentVectorsRoundTrip) {
  // The characters that matter to the rules, and some that do not.
  const std::vector<std::u16string> pieces = {
      u"a", u"Z",  u" ", u"\t", u"\"",     u"\\",        u"\\\\",
      u"-", u"--", u"=", u"/",  u"\u00E9", u"\U0001F600"};
  // Quoted by hand, since the program is not read by the rules that QuoteArgument writes for.
  const std::u16string program = u"\"C:\\Program Files\\v.exe\"";
  std::mt19937 random(1234);
  for (int round = 0; round < 1000; ++round) {
    std::vector<std::u16string> args = {u"C:\\Program Files\\v.exe"};
    std::u16string text = program;
    // Zero to five arguments of zero to seven pieces each, so empty arguments and runs of
    // backslashes before quotes come up as well.
    for (int n = random() % 6; n > 0; --n) {
      std::u16string arg;
      for (int k = random() % 8; k > 0; --k)
        arg += pieces[random() % pieces.size()];
      args.push_back(arg);
      text += u" " + QuoteArgument(arg);
    }
    ASSERT_EQ(SplitCommandLine(text), args) << Utf16ToUtf8(text);

    // The parsed object sees the same vector.
    CefRefPtr<CefCommandLine> command_line =
        CefCommandLine::CreateCommandLine();
    // Blanks at the end of an argument are inside its quotes, so the parser's trimming of the
    // whole text cannot remove them.
    command_line->InitFromString(CefString(text));
    std::vector<std::string> utf8_args;
    for (const std::u16string& arg : args)
      utf8_args.push_back(Utf16ToUtf8(arg));
    ASSERT_EQ(command_line->argv(), utf8_args) << Utf16ToUtf8(text);
  }
}

}  // namespace
