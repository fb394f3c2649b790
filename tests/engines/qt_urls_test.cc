// Which addresses the Qt engine hands to Chromium, and which it reports as
// failed loads (ERR_INVALID_URL) because Chromium would drop them unsaid.

#include "platform/engines/qt/qt_urls.h"

#include <string>

#include "gtest/gtest.h"
#include "tests/support/rows.h"

namespace {

using test_support::operator<<;

using qt_engine::ExternalLink;
using qt_engine::ExternalLinkKind;
using qt_engine::IsLoadableUrl;
using qt_engine::UrlFromText;

struct UrlCase {
  const char* name;
  std::string text;
  // Empty: not loadable; otherwise the address that is loaded.
  std::string loaded;
};

class LoadableUrlTest : public testing::TestWithParam<UrlCase> {};

TEST_P(LoadableUrlTest, Decides) {
  const UrlCase& row = GetParam();
  const QUrl url = UrlFromText(row.text);
  EXPECT_EQ(IsLoadableUrl(url), !row.loaded.empty())
      << url.toString().toStdString();
  if (!row.loaded.empty()) {
    EXPECT_EQ(url.toString(QUrl::FullyEncoded).toStdString(), row.loaded);
  }
}

const UrlCase kUrlCases[] = {
    {"Empty", "", ""},
    {"SpacesOnly", "    ", ""},
    {"Web", "https://example.org/a?b=c#d", "https://example.org/a?b=c#d"},
    // Spaces and control characters around an address do not count.
    {"SpacesAround", "  http://127.0.0.1:8000/title.html\t ",
     "http://127.0.0.1:8000/title.html"},
    {"LineBreaksAround", "\nhttp://a.example/\r\n", "http://a.example/"},
    {"NoScheme", "127.0.0.1:8000/title.html", ""},
    {"HostWithoutScheme", "example.org", ""},
    // Web schemes need a host.
    {"NoHost", "http://", ""},
    {"HttpsEmptyHost", "https:///path", ""},
    {"WebSocketNoHost", "ws://", ""},
    {"UpperCaseScheme", "HTTP://example.org/", "http://example.org/"},
    {"NonAscii",
     "http://b\xC3\xBC"
     "cher.invalid/stra\xC3\x9F"
     "e?q=\xC3\xBC",
     "http://xn--bcher-kva.invalid/stra%C3%9Fe?q=%C3%BC"},
    // Other schemes load as they are; Chromium reports what fails.
    {"MissingFile", "file:///nonexistent/missing.html",
     "file:///nonexistent/missing.html"},
    {"AboutBlank", "about:blank", "about:blank"},
    {"JavaScript", "javascript:alert(1)", "javascript:alert(1)"},
    {"Data", "data:text/html,x", "data:text/html,x"},
};

INSTANTIATE_TEST_SUITE_P(Table,
                         LoadableUrlTest,
                         testing::ValuesIn(kUrlCases),
                         test_support::RowName());

struct LinkCase {
  const char* name;
  const char* url;
  ExternalLink kind;
};

class ExternalLinkTest : public testing::TestWithParam<LinkCase> {};

TEST_P(ExternalLinkTest, Decides) {
  EXPECT_EQ(ExternalLinkKind(QUrl(QString::fromUtf8(GetParam().url))),
            GetParam().kind);
}

const LinkCase kLinkCases[] = {
    // Chromium shows these itself.
    {"Web", "https://example.org/", ExternalLink::kShown},
    {"File", "file:///etc/hostname", ExternalLink::kShown},
    {"Data", "data:text/plain,x", ExternalLink::kShown},
    {"Blob", "blob:https://example.org/1234", ExternalLink::kShown},
    {"ViewSource", "view-source:https://example.org/", ExternalLink::kShown},
    {"QtResource", "qrc:/page.html", ExternalLink::kShown},
    // Mail and news open unasked, as in browsers, whatever the case.
    {"Mail", "mailto:someone@example.org", ExternalLink::kOpen},
    {"MailUpperCase", "MAILTO:someone@example.org", ExternalLink::kOpen},
    {"News", "news:comp.lang.c", ExternalLink::kOpen},
    // Everything else is asked about first.
    {"Telephone", "tel:+4930123456", ExternalLink::kAsk},
    {"ApplicationScheme", "x-varnholt-test://open?id=1", ExternalLink::kAsk},
    {"Ftp", "ftp://example.org/file", ExternalLink::kAsk},
    // Never handed on.
    {"Shell", "shell:startup", ExternalLink::kRefuse},
    {"VbScript", "vbscript:msgbox(1)", ExternalLink::kRefuse},
    {"HelpFile", "ms-help://x", ExternalLink::kRefuse},
    // Drive letters name local paths.
    {"DrivePath", "c:/windows/system32/calc.exe", ExternalLink::kRefuse},
    {"DriveUpperCase", "C:/Users/Public/run.bat", ExternalLink::kRefuse},
    {"DriveBackslashes", "D:\\tools\\setup.exe", ExternalLink::kRefuse},
    {"TwoLetterSchemeAsked", "zz:open", ExternalLink::kAsk},
};

INSTANTIATE_TEST_SUITE_P(Table,
                         ExternalLinkTest,
                         testing::ValuesIn(kLinkCases),
                         test_support::RowName());

}  // namespace
