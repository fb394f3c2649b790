// The Accept-Language header the Qt engine sends, from the locale the
// session sets, as Chromium forms it.

#include "platform/engines/qt/qt_languages.h"

#include <string>

#include "gtest/gtest.h"
#include "tests/support/rows.h"

namespace {

using test_support::operator<<;

using qt_engine::AcceptLanguageHeader;
using qt_engine::LocaleVariables;

// Checks the Accept-Language header built from a session's locale variables, one table row per
// test. Each row pairs the variables with the exact header expected, and the single parameterized
// test compares the two as whole strings, so tag order, commas and weights all count. The
// variables are passed in as values, so the process environment is neither read nor changed here.
struct LanguageCase {
  const char* name;
  // Filled by position: LANGUAGE, LC_ALL, LC_MESSAGES, LANG. A null or empty entry counts as
  // unset, so the next one decides.
  LocaleVariables locale;
  std::string header;
};

class AcceptLanguageTest : public testing::TestWithParam<LanguageCase> {};

TEST_P(AcceptLanguageTest, Forms) {
  EXPECT_EQ(AcceptLanguageHeader(GetParam().locale), GetParam().header);
}

// The first tag carries no weight; later ones step down from 0.9 and stay at 0.1. A regional tag
// brings its bare language after it, the LANGUAGE list comes before the locale, and English closes
// the list unless already there: "::nl_BE:" with nl_NL gives nl-BE, nl, nl-NL, en. A malformed
// LANGUAGE entry is dropped whole, not trimmed, so "de" followed by a line break adds no de.
INSTANTIATE_TEST_SUITE_P(
    Locales,
    AcceptLanguageTest,
    testing::Values(
        LanguageCase{"Nothing", {}, "en-US,en;q=0.9"},
        LanguageCase{"CLocale",
                     {nullptr, nullptr, nullptr, "C.UTF-8"},
                     "en-US,en;q=0.9"},
        LanguageCase{"Posix",
                     {nullptr, "POSIX", nullptr, nullptr},
                     "en-US,en;q=0.9"},
        LanguageCase{"Lang",
                     {nullptr, nullptr, nullptr, "de_DE.UTF-8"},
                     "de-DE,de;q=0.9,en;q=0.8"},
        LanguageCase{"Modifier",
                     {nullptr, nullptr, nullptr, "ca_ES@valencia"},
                     "ca-ES,ca;q=0.9,en;q=0.8"},
        LanguageCase{"LanguageOnly",
                     {nullptr, nullptr, nullptr, "fi"},
                     "fi,en;q=0.9"},
        LanguageCase{"EnglishNotRepeated",
                     {nullptr, nullptr, nullptr, "en_GB.UTF-8"},
                     "en-GB,en;q=0.9"},
        LanguageCase{"LcAllBeforeLcMessagesBeforeLang",
                     {nullptr, "fr_FR.UTF-8", "it_IT.UTF-8", "de_DE.UTF-8"},
                     "fr-FR,fr;q=0.9,en;q=0.8"},
        LanguageCase{"LcMessagesBeforeLang",
                     {"", "", "it_IT.UTF-8", "de_DE.UTF-8"},
                     "it-IT,it;q=0.9,en;q=0.8"},
        LanguageCase{"LanguageList",
                     {"pt_BR:pt:de", nullptr, nullptr, "pt_BR.UTF-8"},
                     "pt-BR,pt;q=0.9,de;q=0.8,en;q=0.7"},
        LanguageCase{"LanguageIgnoredUnderC",
                     {"de_DE:fr", nullptr, nullptr, "C.UTF-8"},
                     "en-US,en;q=0.9"},
        LanguageCase{"LanguageEmptyParts",
                     {"::nl_BE:", nullptr, nullptr, "nl_NL.UTF-8"},
                     "nl-BE,nl;q=0.9,nl-NL;q=0.8,en;q=0.7"},
        // Nothing from the environment reaches the header but a tag.
        LanguageCase{"NoTagsAreDropped",
                     {"de\r\nX-Evil: 1:x_y z", nullptr, nullptr, "sv_SE.UTF-8"},
                     "sv-SE,sv;q=0.9,en;q=0.8"},
        LanguageCase{"CaseMended",
                     {nullptr, nullptr, nullptr, "DE_at"},
                     "de-AT,de;q=0.9,en;q=0.8"},
        LanguageCase{
            "ManyWeighedDownToATenth",
            {"aa:bb:cc:dd:ee:ff:gg:hh:ii:jj:kk", nullptr, nullptr, "aa"},
            "aa,bb;q=0.9,cc;q=0.8,dd;q=0.7,ee;q=0.6,ff;q=0.5,"
            "gg;q=0.4,hh;q=0.3,ii;q=0.2,jj;q=0.1,kk;q=0.1,en;q=0.1"}),
    test_support::RowName());

}  // namespace
