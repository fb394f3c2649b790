// What the core reports as a page's title where the engine's title stands
// in for one the page does not have.

#include <string>

#include "gtest/gtest.h"
#include "platform/core/captions.h"
#include "tests/support/rows.h"

namespace {

// Checks ReportedTitle against a table in which each row gives three inputs and the exact title
// that must come back. A title that is no data address passes through unchanged, even on a data
// page. A data address as title gives way to a name taken from stands_for, and when that yields
// nothing the result is u"varnholt".
struct TitleCase {
  const char* name;
  // For an untitled page this is the address again, and the scheme's case may differ:
  // "DATA:text/html,x" still counts as the title of "Data:text/html,x".
  std::u16string title;
  std::string address;
  std::string stands_for;
  std::u16string reported;
};

class ReportedTitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(ReportedTitleTest, DataDocumentsWithoutATitleAreNamedByTheirSite) {
  const TitleCase& c = GetParam();
  EXPECT_EQ(cef_internal::ReportedTitle(c.title, c.address, c.stands_for),
            c.reported);
}

INSTANTIATE_TEST_SUITE_P(
    Titles,
    ReportedTitleTest,
    ::testing::Values(
        TitleCase{"PageTitle", u"Inbox", "https://mail.example.org/",
                  "https://mail.example.org/", u"Inbox"},
        TitleCase{"UntitledWebPageKeepsItsAddress", u"example.org/a",
                  "https://example.org/a", "https://example.org/a",
                  u"example.org/a"},
        TitleCase{"ErrorPageNamedByTheFailedHost",
                  u"data:text/html;base64,PGh0bWw+",
                  "data:text/html;base64,"
                  "PGh0bWw+",
                  "http://127.0.0.1:8731/help", u"127.0.0.1"},
        TitleCase{"SchemeInAnyCase", u"DATA:text/html,x", "Data:text/html,x",
                  "https://app.example.org/", u"app.example.org"},
        TitleCase{"DataPageWithATitleOfItsOwn", u"Offline",
                  "data:text/html,<title>Offline</title>",
                  "https://app.example.org/", u"Offline"},
        TitleCase{"HostlessAddressNamedWhole", u"data:text/html,x",
                  "data:text/html,x", "file:///srv/help/index.html",
                  u"file:///srv/help/index.html"},
        TitleCase{"HostlessAddressWithoutItsWhiteSpace", u"data:text/html,x",
                  "data:text/html,x", " about:blank\t", u"about:blank"},
        TitleCase{"NothingToNameItBy", u"data:text/html,x", "data:text/html,x",
                  "", u"varnholt"},
        TitleCase{"OnlyWhiteSpaceToNameItBy", u"data:text/html,x",
                  "data:text/html,x", "    ", u"varnholt"},
        TitleCase{"NeverAnotherDataAddress", u"data:text/html,x",
                  "data:text/html,x", "data:text/html,y", u"varnholt"}),
    test_support::RowName());

}  // namespace
