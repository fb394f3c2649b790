// The command line the Qt engine makes QApplication with: Chromium gets the
// program's switches only after --webEngineArgs.

#include "platform/engines/qt/qt_switches.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/rows.h"

namespace {

using test_support::operator<<;

using qt_engine::QtApplicationArguments;

struct QtArgumentsCase {
  const char* name;
  std::vector<std::string> argv;
  std::vector<std::string> arguments;
};

class QtApplicationArgumentsTest
    : public testing::TestWithParam<QtArgumentsCase> {};

TEST_P(QtApplicationArgumentsTest, Makes) {
  EXPECT_EQ(QtApplicationArguments(GetParam().argv, "varnholt"),
            GetParam().arguments);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines,
    QtApplicationArgumentsTest,
    testing::Values(
        QtArgumentsCase{"Empty", {}, {"varnholt"}},
        QtArgumentsCase{"OnlyTheFrameworks",
                        {"/usr/bin/varnholt", "--url=http://a.test/"},
                        {"/usr/bin/varnholt", "--url=http://a.test/"}},
        QtArgumentsCase{"ChromiumSwitchesAfterTheMarker",
                        {"varnholt", "--use-views", "-style", "fusion",
                         "--host-resolver-rules=MAP a.test 127.0.0.1"},
                        {"varnholt", "--use-views", "-style", "fusion",
                         "--host-resolver-rules=MAP a.test 127.0.0.1",
                         "--webEngineArgs", "-style",
                         "--host-resolver-rules=MAP a.test 127.0.0.1"}},
        QtArgumentsCase{"TheUsersMarkerKept",
                        {"varnholt", "--webEngineArgs", "--v=1"},
                        {"varnholt", "--webEngineArgs", "--v=1",
                         "--webEngineArgs", "--v=1"}},
        QtArgumentsCase{"NothingAfterTheEnd",
                        {"varnholt", "--v=1", "--", "--no-sandbox"},
                        {"varnholt", "--v=1", "--webEngineArgs", "--v=1"}}),
    test_support::RowName());

}  // namespace
