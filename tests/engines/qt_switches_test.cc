// The command line the Qt engine makes QApplication with: Chromium gets the
// program's switches only after --webEngineArgs.

#include "platform/engines/qt/qt_switches.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/rows.h"

namespace {

using test_support::operator<<;

using qt_engine::ChromiumFlagsWith;
using qt_engine::QtApplicationArguments;

// Two tables pin down how a command line is passed on: one pairs an argv with the whole argument
// list made from it, the other adds switches to a flags string. Each row runs as one test through
// GetParam(), so a new case needs only a new row.
struct QtArgumentsCase {
  const char* name;
  std::vector<std::string> argv;
  std::vector<std::string> arguments;
};

class QtApplicationArgumentsTest
    : public testing::TestWithParam<QtArgumentsCase> {};

// The second argument is the program name for an empty argv; the /usr/bin row shows that a name
// already in argv wins.
TEST_P(QtApplicationArgumentsTest, Makes) {
  EXPECT_EQ(QtApplicationArguments(GetParam().argv, "varnholt"),
            GetParam().arguments);
}

// The input stays in front and its switches are repeated after an added marker: "-style" is
// repeated, but not its value "fusion", nor "--use-views". With nothing to repeat, no marker is
// added. A "--" is dropped with all that follows it.
INSTANTIATE_TEST_SUITE_P(
    CommandLines,
    QtApplicationArgumentsTest,
    testing::Values(
        QtArgumentsCase{"Empty", {}, {"varnholt"}},
        QtArgumentsCase{"OnlyTheFrameworks",
                        {"/usr/bin/varnholt", "--url=http://a.test/"},
                        {"/usr/bin/varnholt", "--url=http://a.test/"}},
        QtArgumentsCase{
            "ChromiumSwitchesAfterTheMarker",
            {"varnholt", "--use-views", "-style", "fusion",
             "--host-resolver-rules=MAP a.test 127.0.0.1"},
            {"varnholt", "--use-views", "-style", "fusion",
             "--host-resolver-rules=MAP a.test 127.0.0.1", "--webEngineArgs",
             "-style", "--host-resolver-rules=MAP a.test 127.0.0.1"}},
        QtArgumentsCase{"TheUsersMarkerKept",
                        {"varnholt", "--webEngineArgs", "--v=1"},
                        {"varnholt", "--webEngineArgs", "--v=1",
                         "--webEngineArgs", "--v=1"}},
        QtArgumentsCase{"NothingAfterTheEnd",
                        {"varnholt", "--v=1", "--", "--no-sandbox"},
                        {"varnholt", "--v=1", "--webEngineArgs", "--v=1"}}),
    test_support::RowName());

// With in_flags set, "--v=1" stays in place but is not repeated behind a marker.
TEST(QtApplicationArgumentsTest, NoMarkerWhenTheSwitchesGoInTheVariable) {
  EXPECT_EQ(QtApplicationArguments({"varnholt", "--v=1"}, "varnholt",
                                   /*in_flags=*/true),
            (std::vector<std::string>{"varnholt", "--v=1"}));
}

struct FlagsCase {
  const char* name;
  std::string flags;
  std::vector<std::string> switches;
  std::string value;
  std::vector<std::string> left_out;
};

class ChromiumFlagsWithTest : public testing::TestWithParam<FlagsCase> {};

TEST_P(ChromiumFlagsWithTest, Writes) {
  std::vector<std::string> left_out;
  EXPECT_EQ(ChromiumFlagsWith(GetParam().flags, GetParam().switches, &left_out),
            GetParam().value);
  EXPECT_EQ(left_out, GetParam().left_out);
}

// Switches are appended after one space, or with none if the flags are empty. A switch containing
// a space is wrapped in double quotes; one containing a double quote goes to left_out instead,
// while "--c" after it is still added.
INSTANTIATE_TEST_SUITE_P(
    Values,
    ChromiumFlagsWithTest,
    testing::Values(
        FlagsCase{"NothingToAdd", "--v=1", {}, "--v=1", {}},
        FlagsCase{"AfterTheUsers",
                  "--v=1",
                  {"--disable-gpu"},
                  "--v=1 --disable-gpu",
                  {}},
        FlagsCase{"EmptyVariable", "", {"--disable-gpu"}, "--disable-gpu", {}},
        FlagsCase{"SpacesQuoted",
                  "",
                  {"--host-resolver-rules=MAP a.test 127.0.0.1", "--x"},
                  "\"--host-resolver-rules=MAP a.test 127.0.0.1\" --x",
                  {}},
        FlagsCase{"QuotesLeftOut",
                  "--v=1",
                  {"--a=\"b\"", "--c"},
                  "--v=1 --c",
                  {"--a=\"b\""}}),
    test_support::RowName());

}  // namespace
