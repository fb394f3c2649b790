/*
 * Drives three string functions through tables of cases: the cleaning of a download's suggested
 * name, the lookup of a user folder in configuration text, and the numbering of a path. Each table
 * has a case struct, an empty fixture that carries its type, one test body and a list of rows, so
 * a new case is normally just a new row. The cleaning test also checks rules that hold for every
 * row, whatever result the row expects. Inputs are passed as text, the configuration's content
 * included, and the home folder is an argument.
 */
#include "platform/core/download_paths.h"

#include <string>

#include "gtest/gtest.h"
#include "tests/support/rows.h"

namespace {

using test_support::operator<<;

using cef_internal::kMaxFileNameBytes;
using cef_internal::NumberedPath;
using cef_internal::SafeDownloadFileName;
using cef_internal::XdgUserDir;

// Builds names around the length limit. The count is of repeats, not bytes: 200 times a two-byte
// letter is 400 bytes. A count of zero gives an empty string.
std::string Repeat(std::string_view text, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i)
    out += text;
  return out;
}

// One suggested name, the address it came with, and the exact name that must come out.
struct NameCase {
  const char* name;
  // A std::string rather than a C string, because the Nul row holds a zero byte in its middle: the
  // explicit length 7 keeps what follows the zero, where a plain literal would end after "a".
  std::string suggested;
  // Matters only when cleaning leaves nothing of the suggestion: ".." falls back to this address's
  // last part, while "folder/" still yields "folder_" and ignores it.
  std::string url;
  std::string expected;
};

// Empty on purpose: it only ties the case type to the test, and there is no state for rows to
// share.
class SafeDownloadFileNameTest : public ::testing::TestWithParam<NameCase> {};

// The exact result comes first, then the rules for every row, which also catch a row whose own
// expectation breaks one. The second cleaning must be a no-op: "CON" becomes "_CON", which is no
// longer a device name, so no further underscore may be added.
TEST_P(SafeDownloadFileNameTest, IsAPlainFileName) {
  const NameCase& c = GetParam();
  const std::string name = SafeDownloadFileName(c.suggested, c.url);
  EXPECT_EQ(name, c.expected);
  // Counted in bytes, not characters. With ".pdf" kept, 125 two-byte letters make 250 + 4 = 254
  // bytes; one more letter would make 256, past the 255 that the longest rows reach.
  EXPECT_LE(name.size(), kMaxFileNameBytes);
  // Both kinds of slash and the characters Windows reserves are barred on every platform, so an
  // expected name never depends on where the test runs.
  EXPECT_EQ(name.find_first_of("/\\<>:\"|?*"), std::string::npos);
  // What the core offers, an engine may clean again without changing it.
  EXPECT_EQ(SafeDownloadFileName(name, c.url), name);
}

// Its last part, "data.bin", resembles no suggested name in the table, so that result shows the
// fallback was taken.
const char kUrl[] = "https://example.org/files/data.bin";

// Several rows pin the order of steps. Invisible characters go before leading dots, or the mark in
// front of ".bashrc" would shield its dot. Device names are looked for after the dots are gone, so
// ".con" gives "_con". The address is split before it is decoded: "..%2F..%2F" stays in one part
// and becomes "_.._". A cut can expose new trailing dots: in LongCutBeforeADot, 253 bytes remain
// beside ".x", ending in ". .", which is trimmed back to the 250 letters.
INSTANTIATE_TEST_SUITE_P(
    Names,
    SafeDownloadFileNameTest,
    ::testing::Values(
        NameCase{"Plain", "report.csv", kUrl, "report.csv"},
        NameCase{"NonAscii", "Bericht f\u00fcr M\u00e4rz.pdf", kUrl,
                 "Bericht f\u00fcr M\u00e4rz.pdf"},
        NameCase{"InnerSpacesAndDotsKept", "Q3 report v1.2.tar.gz", kUrl,
                 "Q3 report v1.2.tar.gz"},
        // Paths and names joined from parts: each separator becomes '_' and
        // the whole name is kept, as Chromium offers it.
        NameCase{"RelativePath", "nosuchdir/.bash_profile", kUrl,
                 "nosuchdir_.bash_profile"},
        NameCase{"AbsolutePath", "/tmp/x.sh", kUrl, "_tmp_x.sh"},
        NameCase{"ClimbsOut", "../../../.config/autostart/a.desktop", kUrl,
                 "_.._.._.config_autostart_a.desktop"},
        NameCase{"Backslashes", "..\\..\\Startup\\run.bat", kUrl,
                 "_.._Startup_run.bat"},
        NameCase{"DriveLetter", "C:\\Users\\me\\a.txt", kUrl,
                 "C__Users_me_a.txt"},
        NameCase{"MixedSeparators", "a/b\\c/d.txt", kUrl, "a_b_c_d.txt"},
        NameCase{"JoinedWithColons", "a:b:c.txt", kUrl, "a_b_c.txt"},
        NameCase{"KindNameAndBlobAddress",
                 "json:Pet:blob:https://example.org/5b7f0c1e-9a3d", kUrl,
                 "json_Pet_blob_https___example.org_5b7f0c1e-9a3d"},
        // Characters that hide or reorder what the name says.
        NameCase{"RightToLeftOverride", "invoice\u202Etxt.exe", kUrl,
                 "invoicetxt.exe"},
        NameCase{"Isolates", "a\u2066b\u2067c\u2068d\u2069.txt", kUrl,
                 "abcd.txt"},
        NameCase{"Embeddings", "\u202Aa\u202Bb\u202C\u202D.txt", kUrl,
                 "ab.txt"},
        NameCase{"Marks", "\u200Ea\u200Fb\u061C.txt", kUrl, "ab.txt"},
        NameCase{"ZeroWidth", "in\u200Bvo\u200Cic\u200De\u2060\u2062.p\uFEFFdf",
                 kUrl, "invoice.pdf"},
        NameCase{"ByteOrderMarkFirst", "\uFEFF.bashrc", kUrl, "bashrc"},
        NameCase{"C0Controls", "re\tpo\nrt\r\x1b.csv", kUrl, "report.csv"},
        NameCase{"Nul", std::string("a\0b.txt", 7), kUrl, "ab.txt"},
        NameCase{"DelAndC1", "a\x7f\u0085\u009bb.txt", kUrl, "ab.txt"},
        NameCase{"LineSeparators", "a\u2028b\u2029.txt", kUrl, "ab.txt"},
        NameCase{"IllFormedUtf8", "\xff\xfe.txt", kUrl, "\uFFFD\uFFFD.txt"},
        // What Windows refuses, or reads as a drive, a data stream, a
        // wildcard or a device.
        NameCase{"DataStream", "x.exe:Zone.Identifier", kUrl,
                 "x.exe_Zone.Identifier"},
        NameCase{"DriveRelative", "C:evil.exe", kUrl, "C_evil.exe"},
        NameCase{"ReservedCharacters", "a|b<c>?.txt", kUrl, "a_b_c__.txt"},
        NameCase{"QuotesAndStar", "\"*\".txt", kUrl, "___.txt"},
        NameCase{"OnlyReserved", "?", kUrl, "_"},
        NameCase{"DeviceName", "CON", kUrl, "_CON"},
        NameCase{"DeviceWithExtension", "NUL.txt", kUrl, "_NUL.txt"},
        NameCase{"DeviceAnyCase", "aux.tar.gz", kUrl, "_aux.tar.gz"},
        NameCase{"DeviceBeforeSpace", "prn .txt", kUrl, "_prn .txt"},
        NameCase{"DeviceNumbered", "COM1.log", kUrl, "_COM1.log"},
        NameCase{"DeviceLastNumber", "lpt9", kUrl, "_lpt9"},
        NameCase{"DeviceSuperscript", "COM\u00B9.txt", kUrl, "_COM\u00B9.txt"},
        NameCase{"DeviceAfterHiddenDot", ".con", kUrl, "_con"},
        NameCase{"DeviceFromUrl", "", "https://example.org/files/Nul.csv",
                 "_Nul.csv"},
        NameCase{"DeviceLongExtension", "con." + Repeat("b", 300), kUrl,
                 "_con." + Repeat("b", 250)},
        NameCase{"NotADeviceLonger", "CONSOLE.txt", kUrl, "CONSOLE.txt"},
        NameCase{"NotADeviceTwoDigits", "COM10.txt", kUrl, "COM10.txt"},
        NameCase{"NotADeviceInside", "my CON.txt", kUrl, "my CON.txt"},
        // Hidden, padded or trailing-dot names.
        NameCase{"LeadingDots", "...profile", kUrl, "profile"},
        NameCase{"SurroundingSpace", " \u3000 report.csv \u00a0", kUrl,
                 "report.csv"},
        NameCase{"TrailingDots", "report.csv. . .", kUrl, "report.csv"},
        // Nothing left: the address's name, then "download".
        NameCase{"Empty", "", kUrl, "data.bin"},
        NameCase{"Dot", ".", kUrl, "data.bin"},
        NameCase{"DotDot", "..", kUrl, "data.bin"},
        NameCase{"EndsInSeparator", "folder/", kUrl, "folder_"},
        NameCase{"OnlySeparatorsAndDots", "./..", kUrl, "_"},
        NameCase{"OnlyControls", "\u202E\x01\n", kUrl, "data.bin"},
        NameCase{"OnlyDotsAndSpaces", " . .. ", kUrl, "data.bin"},
        NameCase{"UrlNameDecoded", "",
                 "https://example.org/a/Q3%20report.pdf?v=2#top",
                 "Q3 report.pdf"},
        NameCase{"UrlNameCleaned", "",
                 "https://example.org/..%2F..%2F%E2%80%AEfdp.exe",
                 "_.._fdp.exe"},
        NameCase{"FileUrl", "", "file:///home/me/notes.txt", "notes.txt"},
        NameCase{"UrlWithoutPath", "", "https://example.org", "download"},
        NameCase{"UrlRoot", "", "https://example.org/", "download"},
        NameCase{"UrlDotDot", "..", "https://example.org/a/..", "download"},
        NameCase{"DataUrl", "", "data:text/plain;base64,aGk=", "download"},
        NameCase{"BlobUrl", "",
                 "blob:https://example.org/5b7f0c1e-9a3d-4c2e-8d1a",
                 "download"},
        NameCase{"NoUrl", "", "", "download"},
        // Too long for the file system: cut on a character boundary, with
        // the extension kept.
        NameCase{"LongAscii", Repeat("a", 300) + ".txt", kUrl,
                 Repeat("a", 251) + ".txt"},
        NameCase{"LongTwoByte", Repeat("\u00e4", 200) + ".pdf", kUrl,
                 Repeat("\u00e4", 125) + ".pdf"},
        NameCase{"LongFourByteNoExtension", Repeat("\U0001F600", 100), kUrl,
                 Repeat("\U0001F600", 63)},
        NameCase{"LongTailIsNoExtension", "a." + Repeat("b", 300), kUrl,
                 "a." + Repeat("b", 253)},
        NameCase{"LongCutBeforeADot", Repeat("a", 250) + ". . . .x", kUrl,
                 Repeat("a", 250) + ".x"},
        NameCase{"LongPathAndName", Repeat("dir/", 100) + Repeat("n", 300),
                 kUrl, Repeat("dir_", 63) + "dir"}),
    test_support::RowName());

// The configuration is given as the file's content, not as its path.
struct UserDirCase {
  const char* name;
  std::string config;
  // Empty means that no usable folder was found, whether the key is missing, commented out or has
  // a value that is refused.
  std::string expected;
};

class XdgUserDirTest : public ::testing::TestWithParam<UserDirCase> {};

// The key is passed without its surroundings: "DOWNLOAD" has to match XDG_DOWNLOAD_DIR as a whole,
// so XDG_DOWNLOAD_DIR_OLD does not count. The fixed home folder replaces $HOME, which keeps the
// result independent of the user running the test.
TEST_P(XdgUserDirTest, FindsTheDownloadFolder) {
  EXPECT_EQ(XdgUserDir(GetParam().config, "DOWNLOAD", "/home/me"),
            GetParam().expected);
}

// The last line for the key decides even when its value is invalid: "$HOMEdl" has no slash after
// $HOME, so the result is empty and the earlier "$HOME/dl" is not brought back. An escaped dollar
// sign stays a plain character, and a trailing slash is dropped.
INSTANTIATE_TEST_SUITE_P(
    Configs,
    XdgUserDirTest,
    ::testing::Values(
        UserDirCase{"AsWritten",
                    "# This file is written by xdg-user-dirs-update\n"
                    "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                    "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                    "XDG_MUSIC_DIR=\"$HOME/Music\"\n",
                    "/home/me/Downloads"},
        UserDirCase{"Translated",
                    "XDG_DOWNLOAD_DIR=\"$HOME/T\u00e9l\u00e9chargements\"\n",
                    "/home/me/T\u00e9l\u00e9chargements"},
        UserDirCase{"Absolute", "XDG_DOWNLOAD_DIR=\"/data/incoming/\"",
                    "/data/incoming"},
        UserDirCase{"HomeItself", "XDG_DOWNLOAD_DIR=\"$HOME/\"", "/home/me"},
        UserDirCase{"Unquoted", "  XDG_DOWNLOAD_DIR=$HOME/dl # mine\r\n",
                    "/home/me/dl"},
        UserDirCase{"Escapes", "XDG_DOWNLOAD_DIR=\"$HOME/a \\\"b\\\" \\$c\"",
                    "/home/me/a \"b\" $c"},
        UserDirCase{"LastWins",
                    "XDG_DOWNLOAD_DIR=\"$HOME/old\"\n"
                    "XDG_DOWNLOAD_DIR=\"$HOME/new\"\n",
                    "/home/me/new"},
        UserDirCase{"Missing", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", ""},
        UserDirCase{"CommentedOut", "#XDG_DOWNLOAD_DIR=\"$HOME/dl\"\n", ""},
        UserDirCase{"OtherKeyWithSamePrefix",
                    "XDG_DOWNLOAD_DIR_OLD=\"$HOME/x\"\n", ""},
        UserDirCase{"Relative", "XDG_DOWNLOAD_DIR=\"Downloads\"", ""},
        UserDirCase{"LaterInvalidOverrides",
                    "XDG_DOWNLOAD_DIR=\"$HOME/dl\"\n"
                    "XDG_DOWNLOAD_DIR=\"$HOMEdl\"\n",
                    ""},
        UserDirCase{"Empty", "", ""}),
    test_support::RowName());

// A path and the same path carrying the number 2.
struct NumberedCase {
  const char* name;
  std::string path;
  std::string expected;
};

class NumberedPathTest : public ::testing::TestWithParam<NumberedCase> {};

TEST_P(NumberedPathTest, NumbersTheNameBeforeItsExtension) {
  EXPECT_EQ(NumberedPath(GetParam().path, 2), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Paths,
    NumberedPathTest,
    ::testing::Values(
        NumberedCase{"Extension", "/home/me/report.csv",
                     "/home/me/report (2).csv"},
        NumberedCase{"LastDotOnly", "/d/a.tar.gz", "/d/a.tar (2).gz"},
        NumberedCase{"NoExtension", "/d/README", "/d/README (2)"},
        NumberedCase{"HiddenFile", "/d/.profile", "/d/.profile (2)"},
        NumberedCase{"DotInFolderOnly", "/d.old/notes", "/d.old/notes (2)"},
        NumberedCase{"BareName", "a.txt", "a (2).txt"}),
    test_support::RowName());

}  // namespace
