#include "platform/core/origins.h"

#include <string>

#include "gtest/gtest.h"
#include "tests/support/rows.h"

namespace {

using test_support::operator<<;

using cef_internal::OriginForDisplay;
using cef_internal::OriginKey;

struct OriginCase {
  const char* name;
  std::string url;
  std::u16string shown;
  std::string key;
};

class OriginTest : public ::testing::TestWithParam<OriginCase> {};

TEST_P(OriginTest, IsShownAndKeptByOrigin) {
  const OriginCase& c = GetParam();
  EXPECT_EQ(OriginForDisplay(c.url), c.shown);
  EXPECT_EQ(OriginKey(c.url), c.key);
}

INSTANTIATE_TEST_SUITE_P(
    Origins,
    OriginTest,
    ::testing::Values(
        OriginCase{"HttpWithPort", "http://127.0.0.1:8731/a?b#c",
                   u"127.0.0.1:8731", "http://127.0.0.1:8731"},
        OriginCase{"HttpsDefaultPort", "https://Example.ORG:443/",
                   u"example.org", "https://example.org"},
        OriginCase{"HttpsNoPort", "https://example.org", u"example.org",
                   "https://example.org"},
        OriginCase{"UserNameIsNoPartOfIt", "https://mallory@bank.example/",
                   u"bank.example", "https://bank.example"},
        OriginCase{"OtherSchemeKeepsIt", "wss://chat.example/socket",
                   u"wss://chat.example", "wss://chat.example"},
        OriginCase{"Ipv6", "http://[::1]:8080/", u"[::1]:8080",
                   "http://[::1]:8080"},
        OriginCase{"BlobSpeaksForItsOrigin",
                   "blob:https://app.example/0e5c-41d2", u"app.example",
                   "https://app.example"},
        OriginCase{"NotAPort", "http://example.org:80x/", u"", ""},
        OriginCase{"NoHost", "file:///home/user/page.html", u"", ""},
        OriginCase{"Data", "data:text/html,hello", u"", ""},
        OriginCase{"Empty", "", u"", ""}),
    test_support::RowName());

}  // namespace
