// The numbers of the network errors the protocol names when a load fails.

#include "platform/engines/chromium/net_errors.h"

#include <set>
#include <string>
#include <string_view>

#include "gtest/gtest.h"
#include "tests/support/rows.h"

namespace {

using test_support::operator<<;

constexpr int kAborted = cef_internal::kNetErrorAborted.code;
constexpr int kFailed = cef_internal::kNetErrorFailed.code;
using chromium_engine::NamedNetError;
using chromium_engine::NetErrorCode;
using chromium_engine::NetErrorTable;

struct NameCase {
  const char* name;
  // The error as the protocol writes it, less "net::".
  std::string error;
  int code;
};

class NetErrorCodeTest : public testing::TestWithParam<NameCase> {};

TEST_P(NetErrorCodeTest, WithAndWithoutNamespace) {
  const NameCase& row = GetParam();
  EXPECT_EQ(NetErrorCode("net::" + row.error), row.code);
  EXPECT_EQ(NetErrorCode(row.error), row.code);
}

// The errors the end-to-end tests provoke and users meet, with Chromium's
// numbers written out rather than read back from the table.
const NameCase kNameCases[] = {
    {"ConnectionRefused", "ERR_CONNECTION_REFUSED", -102},
    {"ConnectionReset", "ERR_CONNECTION_RESET", -101},
    {"ConnectionTimedOut", "ERR_CONNECTION_TIMED_OUT", -118},
    {"NameNotResolved", "ERR_NAME_NOT_RESOLVED", -105},
    {"InternetDisconnected", "ERR_INTERNET_DISCONNECTED", -106},
    {"EmptyResponse", "ERR_EMPTY_RESPONSE", -324},
    {"UnsafePort", "ERR_UNSAFE_PORT", -312},
    {"CertCommonNameInvalid", "ERR_CERT_COMMON_NAME_INVALID", -200},
    {"CertDateInvalid", "ERR_CERT_DATE_INVALID", -201},
    {"CertAuthorityInvalid", "ERR_CERT_AUTHORITY_INVALID", -202},
    {"SslProtocolError", "ERR_SSL_PROTOCOL_ERROR", -107},
    {"Aborted", "ERR_ABORTED", kAborted},
    {"Failed", "ERR_FAILED", kFailed},
    {"TimedOut", "ERR_TIMED_OUT", -7},
    {"FileNotFound", "ERR_FILE_NOT_FOUND", -6},
    {"BlockedByClient", "ERR_BLOCKED_BY_CLIENT", -20},
    {"BlockedByResponse", "ERR_BLOCKED_BY_RESPONSE", -27},
    {"InvalidUrl", "ERR_INVALID_URL", -300},
    {"UnknownUrlScheme", "ERR_UNKNOWN_URL_SCHEME", -302},
    {"TooManyRedirects", "ERR_TOO_MANY_REDIRECTS", -310},
    {"DnsTimedOut", "ERR_DNS_TIMED_OUT", -803},
};

INSTANTIATE_TEST_SUITE_P(Table,
                         NetErrorCodeTest,
                         testing::ValuesIn(kNameCases),
                         test_support::RowName());

struct FailedCase {
  const char* name;
  std::string_view error;
};

class NetErrorFailedTest : public testing::TestWithParam<FailedCase> {};

TEST_P(NetErrorFailedTest, AnswersFailed) {
  EXPECT_EQ(NetErrorCode(GetParam().error), kFailed);
}

// What a newer Chromium might name, and text that is no error's name.
const FailedCase kFailedCases[] = {
    {"Unknown", "net::ERR_SOMETHING_NEW"},
    {"UnknownBare", "ERR_SOMETHING_NEW"},
    {"Empty", ""},
    {"NamespaceOnly", "net::"},
    {"PrefixOnly", "ERR_"},
    {"NamespaceAndPrefixOnly", "net::ERR_"},
    {"WithoutPrefix", "CONNECTION_REFUSED"},
    {"NamespaceWithoutPrefix", "net::CONNECTION_REFUSED"},
    {"LowerCase", "net::err_connection_refused"},
    {"LowerCaseNamespace", "NET::ERR_CONNECTION_REFUSED"},
    {"SpaceBefore", " net::ERR_ABORTED"},
    {"SpaceAfter", "net::ERR_ABORTED "},
    {"LineBreakAfter", "ERR_ABORTED\n"},
    {"NamespaceTwice", "net::net::ERR_ABORTED"},
    {"TruncatedName", "net::ERR_CONNECTION_REFUSE"},
    {"TrailingText", "net::ERR_CONNECTION_REFUSED_X"},
    {"EmbeddedNul", std::string_view("ERR_ABORTED\0", 12)},
};

INSTANTIATE_TEST_SUITE_P(Table,
                         NetErrorFailedTest,
                         testing::ValuesIn(kFailedCases),
                         test_support::RowName());

// A name twice would hide one number; a code twice, a typo; a positive
// code is no error; a name with "ERR_" or lower case would never match.
TEST(NetErrorTableTest, NamesAndCodesAreChromiums) {
  std::set<std::string_view> names;
  std::set<int> codes;
  for (const NamedNetError& error : NetErrorTable()) {
    SCOPED_TRACE(std::string(error.name));
    EXPECT_TRUE(names.insert(error.name).second) << "name listed twice";
    EXPECT_TRUE(codes.insert(error.code).second) << "code listed twice";
    EXPECT_LT(error.code, 0);
    EXPECT_FALSE(error.name.empty());
    EXPECT_FALSE(error.name.starts_with("ERR_"));
    EXPECT_EQ(
        error.name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"),
        std::string_view::npos);
    // Every entry is found by the name the protocol gives it.
    EXPECT_EQ(NetErrorCode("net::ERR_" + std::string(error.name)), error.code);
  }
}

}  // namespace
