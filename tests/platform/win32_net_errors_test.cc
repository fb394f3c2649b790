// The Windows engine's reading of a finished WebView2 navigation: which
// Chromium error the program's load handler hears, and when a navigation
// counts as finished rather than failed.

#include "platform/engines/win32/net_errors.h"

#include <set>
#include <string>

#include "gtest/gtest.h"
#include "tests/support/rows.h"

namespace {

using test_support::operator<<;

using win32_engine::NavigationOutcome;
using win32_engine::NetErrorFor;
using win32_engine::OutcomeOf;

TEST(Win32NetErrorsTest, TheTableCoversEveryStatusOnceAndInOrder) {
  int expected = 0;
  std::set<int> codes;
  for (const auto& mapping : win32_engine::kWebErrorMappings) {
    EXPECT_EQ(mapping.status, expected) << "a status is missing or doubled";
    ++expected;
    const std::u16string name = mapping.error.name;
    EXPECT_TRUE(name.starts_with(u"ERR_")) << mapping.status;
    EXPECT_LT(mapping.error.code, 0) << mapping.status;
    EXPECT_TRUE(codes.insert(mapping.error.code).second)
        << "two statuses map to error " << mapping.error.code;
  }
  EXPECT_EQ(
      expected,
      COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED + 1);
}

struct StatusCase {
  const char* name;
  int status;
  int code;
  std::u16string error_name;
};

class Win32NetErrorTest : public testing::TestWithParam<StatusCase> {};

TEST_P(Win32NetErrorTest, MapsToTheChromiumError) {
  const StatusCase& c = GetParam();
  EXPECT_EQ(NetErrorFor(c.status).code, c.code);
  EXPECT_EQ(std::u16string(NetErrorFor(c.status).name), c.error_name);
}

const StatusCase kStatusCases[] = {
    // What a user meets most: the same codes as the Linux build shows.
    {"ClosedPort", COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT, -102,
     u"ERR_CONNECTION_REFUSED"},
    {"UnknownHost", COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED, -105,
     u"ERR_NAME_NOT_RESOLVED"},
    {"Timeout", COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT, -7, u"ERR_TIMED_OUT"},
    {"ExpiredCertificate", COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED,
     -201, u"ERR_CERT_DATE_INVALID"},
    // A cancelled navigation is an aborted one: no error page.
    {"Cancelled", COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, -3,
     u"ERR_ABORTED"},
    // Nothing more precise known: the generic failure.
    {"Unknown", COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, -2, u"ERR_FAILED"},
    {"NewerRuntimesStatus", 19, -2, u"ERR_FAILED"},
    {"Negative", -1, -2, u"ERR_FAILED"},
};

INSTANTIATE_TEST_SUITE_P(Table,
                         Win32NetErrorTest,
                         testing::ValuesIn(kStatusCases),
                         test_support::RowName());

struct OutcomeCase {
  const char* name;
  bool is_success;
  int status;
  int http_status;
  bool failed;
  int code_or_http_status;
};

class Win32NavigationOutcomeTest : public testing::TestWithParam<OutcomeCase> {
};

TEST_P(Win32NavigationOutcomeTest, ReadsTheNavigation) {
  const OutcomeCase& c = GetParam();
  const NavigationOutcome outcome =
      OutcomeOf(c.is_success, c.status, c.http_status);
  EXPECT_EQ(outcome.failed, c.failed);
  EXPECT_EQ(outcome.failed ? outcome.error.code : outcome.http_status,
            c.code_or_http_status);
}

const OutcomeCase kOutcomeCases[] = {
    {"Loaded", true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, 200, false, 200},
    {"LoadedNotOverHttp", true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, 0, false,
     0},
    // The server answered with a page, an error status on it: it shows.
    {"NotFoundPage", false, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, 404, false,
     404},
    {"ServerErrorPage", false, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, 500,
     false, 500},
    {"NoServer", false, COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT, 0, true,
     -102},
    // Stopped while a page with an error status was arriving: still
    // stopped, so no error page replaces what came.
    {"StoppedErrorPage", false,
     COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, 404, true, -3},
    {"StoppedPage", false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED,
     200, true, -3},
    // A response without an error status that still failed.
    {"FailedAfterResponse", false,
     COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET, 200, true, -101},
};

INSTANTIATE_TEST_SUITE_P(Table,
                         Win32NavigationOutcomeTest,
                         testing::ValuesIn(kOutcomeCases),
                         test_support::RowName());

}  // namespace
