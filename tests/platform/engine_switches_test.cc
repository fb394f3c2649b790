#include "platform/core/engine_switches.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/rows.h"

namespace {

using test_support::operator<<;

using cef_internal::ChromiumSwitches;

struct SwitchCase {
  const char* name;
  std::vector<std::string> argv;
  std::vector<std::string> passed;
};

class ChromiumSwitchesTest : public testing::TestWithParam<SwitchCase> {};

TEST_P(ChromiumSwitchesTest, Passes) {
  EXPECT_EQ(ChromiumSwitches(GetParam().argv, {"user-data-dir"}),
            GetParam().passed);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines,
    ChromiumSwitchesTest,
    testing::Values(
        SwitchCase{"Nothing", {"varnholt"}, {}},
        SwitchCase{"Empty", {}, {}},
        SwitchCase{"AsWritten",
                   {"varnholt", "--host-resolver-rules=MAP * 127.0.0.1",
                    "-remote-debugging-port=9222", "--disable-gpu"},
                   {"--host-resolver-rules=MAP * 127.0.0.1",
                    "-remote-debugging-port=9222", "--disable-gpu"}},
        SwitchCase{"FrameworksOwnInAnyCase",
                   {"varnholt", "--url=http://a.test/", "--USE-VIEWS",
                    "-Enable-Chrome-Runtime", "--type=renderer", "--lang=de"},
                   {"--lang=de"}},
        SwitchCase{"Withheld",
                   {"varnholt", "--User-Data-Dir=/tmp/x", "--v=1"},
                   {"--v=1"}},
        SwitchCase{"NoSwitchesAfterTheEnd",
                   {"varnholt", "--a", "--", "--no-sandbox", "--b"},
                   {"--a"}},
        SwitchCase{"WordsAndSlashesAreNoSwitches",
                   {"varnholt", "http://a.test/", "/enable-logging", "-", "x",
                    "--=1", "--c"},
                   {"--c"}}),
    test_support::RowName());

}  // namespace
