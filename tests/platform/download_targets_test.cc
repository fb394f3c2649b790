#include "platform/core/download_targets.h"

#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/rows.h"

namespace {

using test_support::operator<<;

using cef_internal::DownloadFiles;
using cef_internal::DownloadTarget;
using cef_internal::DownloadTargetFor;
using cef_internal::FreePath;
using cef_internal::PathStyle;

// A file system of names: what is there, and the folders that cannot be
// made (no room, no right, a drive that is not there).
struct FakeFiles {
  std::set<std::string> present;
  std::set<std::string> refused;
  std::vector<std::string> made;

  DownloadFiles Files() {
    return {[this](const std::string& path) { return present.count(path); },
            [this](const std::string& path) {
              if (refused.count(path) || present.count(path))
                return false;
              present.insert(path);
              made.push_back(path);
              return true;
            }};
  }
};

const char kSuggested[] = "report.csv";
const char kPosixDownloads[] = "/home/u/Downloads";
const char kWindowsDownloads[] = "C:\\Users\\u\\Downloads\\";

struct TargetCase {
  const char* name;
  PathStyle style;
  std::string path;
  bool dialog;
  // What is there before; every folder above the downloads folder and the
  // roots "/" and "C:\" are there as well.
  std::vector<std::string> present;
  std::vector<std::string> refused;
  // The answer: asked (folder, name) or placed (path), and the folders
  // made on the way, top down.
  bool ask;
  std::string folder;
  std::string file_name;
  std::string target;
  std::vector<std::string> made = {};
};

class DownloadTargetTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(DownloadTargetTest, GoesWhereTheProgramSaidAndReplacesNothing) {
  const TargetCase& c = GetParam();
  const bool posix = c.style == PathStyle::kPosix;
  FakeFiles fs;
  fs.present =
      posix ? std::set<std::string>{"/", "/home", "/home/u", kPosixDownloads}
            : std::set<std::string>{"C:\\", "C:\\Users", "C:\\Users\\u",
                                    "C:\\Users\\u\\Downloads"};
  fs.present.insert(c.present.begin(), c.present.end());
  fs.refused.insert(c.refused.begin(), c.refused.end());
  const std::set<std::string> before = fs.present;

  const DownloadTarget target = DownloadTargetFor(
      c.path, kSuggested, posix ? kPosixDownloads : kWindowsDownloads, c.dialog,
      fs.Files(), c.style);
  EXPECT_EQ(target.ask, c.ask);
  EXPECT_EQ(target.folder, c.folder);
  EXPECT_EQ(target.name, c.file_name);
  EXPECT_EQ(target.path, c.target);
  EXPECT_EQ(fs.made, c.made);
  if (!target.ask) {
    // Nobody was asked: nothing that was there is written over.
    EXPECT_EQ(before.count(target.path), 0u);
    EXPECT_TRUE(fs.present.count(target.folder));
  }
}

// The tables are laid out by hand: a row a case, read across.
// clang-format off
const std::string kIn = std::string(kPosixDownloads) + "/";
const std::string kWin = "C:\\Users\\u\\Downloads";
const std::string kWinIn = kWin + "\\";

INSTANTIATE_TEST_SUITE_P(
    Posix,
    DownloadTargetTest,
    ::testing::Values(
        // Empty, bare and relative: the downloads folder, on a clean name.
        TargetCase{"EmptyAsked", PathStyle::kPosix, "", true, {}, {}, true,
                   kPosixDownloads, kSuggested, kIn + kSuggested},
        TargetCase{"EmptyPlaced", PathStyle::kPosix, "", false, {}, {},
                   false, kPosixDownloads, kSuggested, kIn + kSuggested},
        TargetCase{"BareNameAskedWhenTaken", PathStyle::kPosix, "data.bin",
                   true, {kIn + "data.bin"}, {}, true, kPosixDownloads,
                   "data.bin", kIn + "data.bin"},
        TargetCase{"BareNameTakenTwice", PathStyle::kPosix, "data.bin",
                   false, {kIn + "data.bin", kIn + "data (1).bin"}, {},
                   false, kPosixDownloads, "data (2).bin",
                   kIn + "data (2).bin"},
        TargetCase{"TakenByAFolder", PathStyle::kPosix, "data", false,
                   {kIn + "data"}, {}, false, kPosixDownloads, "data (1)",
                   kIn + "data (1)"},
        TargetCase{"RelativeKeepsItsNameOnly", PathStyle::kPosix,
                   "sub/dir/data.bin", false, {}, {}, false,
                   kPosixDownloads, "data.bin", kIn + "data.bin"},
        TargetCase{"RelativeClimbingOut", PathStyle::kPosix,
                   "../../.config/autostart/run.desktop", false, {}, {},
                   false, kPosixDownloads, "run.desktop",
                   kIn + "run.desktop"},
        TargetCase{"RelativeHiddenNameShown", PathStyle::kPosix, "../.bashrc",
                   false, {}, {}, false, kPosixDownloads, "bashrc",
                   kIn + "bashrc"},
        TargetCase{"BackslashesAreSeparatorsToo", PathStyle::kPosix,
                   "..\\..\\Startup\\run.bat", true, {}, {}, true,
                   kPosixDownloads, "run.bat", kIn + "run.bat"},
        TargetCase{"RelativeFolderOnly", PathStyle::kPosix, "sub/..", false,
                   {}, {}, false, kPosixDownloads, kSuggested,
                   kIn + kSuggested},
        // Absolute: the program's own place, its name as given.
        TargetCase{"AbsolutePlaced", PathStyle::kPosix, "/srv/out/a b.txt",
                   false, {"/srv", "/srv/out"}, {}, false, "/srv/out",
                   "a b.txt", "/srv/out/a b.txt"},
        TargetCase{"AbsoluteTaken", PathStyle::kPosix, "/srv/out/a.tar.gz",
                   false, {"/srv", "/srv/out", "/srv/out/a.tar.gz"}, {},
                   false, "/srv/out", "a.tar (1).gz", "/srv/out/a.tar (1).gz"},
        TargetCase{"AbsoluteFoldersMade", PathStyle::kPosix,
                   "/srv/new/deep/a.txt", false, {"/srv"}, {}, false,
                   "/srv/new/deep", "a.txt", "/srv/new/deep/a.txt",
                   {"/srv/new", "/srv/new/deep"}},
        TargetCase{"AbsoluteFolderRefusedAsksInDownloads", PathStyle::kPosix,
                   "/ro/out/a.txt", false, {}, {"/ro"}, true,
                   kPosixDownloads, "a.txt", kIn + "a.txt"},
        TargetCase{"AbsoluteFolderNamed", PathStyle::kPosix, "/srv/out//",
                   false, {"/srv", "/srv/out"}, {}, false, "/srv/out",
                   kSuggested, "/srv/out/" + std::string(kSuggested)},
        TargetCase{"AbsoluteDotDotNamesAFolder", PathStyle::kPosix,
                   "/srv/out/..", false, {"/srv", "/srv/out", "/srv/out/.."},
                   {}, false, "/srv/out/..", kSuggested,
                   "/srv/out/../" + std::string(kSuggested)},
        TargetCase{"AbsoluteInTheRoot", PathStyle::kPosix, "/a.txt", false,
                   {}, {}, false, "/", "a.txt", "/a.txt"},
        TargetCase{"AbsoluteAskedWhereItSays", PathStyle::kPosix,
                   "/srv/out/a.txt", true, {"/srv", "/srv/out"}, {}, true,
                   "/srv/out", "a.txt", "/srv/out/a.txt"},
        TargetCase{"AbsoluteAskedInDownloadsWhenMissing", PathStyle::kPosix,
                   "/srv/gone/a.txt", true, {"/srv"}, {}, true,
                   kPosixDownloads, "a.txt", kIn + "a.txt"}),
    test_support::RowName());

INSTANTIATE_TEST_SUITE_P(
    Windows,
    DownloadTargetTest,
    ::testing::Values(
        TargetCase{"EmptyAsked", PathStyle::kWindows, "", true, {}, {}, true,
                   kWin, kSuggested, kWinIn + kSuggested},
        TargetCase{"BareNameTaken", PathStyle::kWindows, "data.bin", false,
                   {kWinIn + "data.bin"}, {}, false, kWin, "data (1).bin",
                   kWinIn + "data (1).bin"},
        TargetCase{"RelativeWithBothSeparators", PathStyle::kWindows,
                   "sub\\dir/data.bin", false, {}, {}, false, kWin,
                   "data.bin", kWinIn + "data.bin"},
        // "\x" hangs on the current drive: no place of the program's own.
        TargetCase{"RootOfTheCurrentDrive", PathStyle::kWindows,
                   "\\Windows\\evil.dll", false, {}, {}, false, kWin,
                   "evil.dll", kWinIn + "evil.dll"},
        TargetCase{"DrivePath", PathStyle::kWindows, "C:\\out\\a.txt", false,
                   {"C:\\out"}, {}, false, "C:\\out", "a.txt",
                   "C:\\out\\a.txt"},
        TargetCase{"DrivePathForwardSlashesTaken", PathStyle::kWindows,
                   "c:/out.d/notes", false, {"c:/out.d", "c:/out.d/notes"},
                   {}, false, "c:/out.d", "notes (1)", "c:/out.d/notes (1)"},
        TargetCase{"DriveFoldersMade", PathStyle::kWindows,
                   "C:\\a\\b\\x.txt", false, {}, {}, false, "C:\\a\\b",
                   "x.txt", "C:\\a\\b\\x.txt", {"C:\\a", "C:\\a\\b"}},
        TargetCase{"MissingDriveAsksInDownloads", PathStyle::kWindows,
                   "Q:\\x.txt", false, {}, {"Q:\\"}, true, kWin, "x.txt",
                   kWinIn + "x.txt"},
        TargetCase{"ShareFolderMade", PathStyle::kWindows,
                   "\\\\server\\share\\out\\x.txt", false,
                   {"\\\\server\\share\\"}, {}, false,
                   "\\\\server\\share\\out", "x.txt",
                   "\\\\server\\share\\out\\x.txt",
                   {"\\\\server\\share\\out"}},
        TargetCase{"ShareNotThereAsksInDownloads", PathStyle::kWindows,
                   "\\\\server\\gone\\x.txt", false, {},
                   {"\\\\server\\gone\\"}, true, kWin, "x.txt",
                   kWinIn + "x.txt"},
        TargetCase{"LongPathTaken", PathStyle::kWindows,
                   "\\\\?\\C:\\out\\x.txt", false,
                   {"\\\\?\\C:\\out", "\\\\?\\C:\\out\\x.txt"}, {}, false,
                   "\\\\?\\C:\\out", "x (1).txt", "\\\\?\\C:\\out\\x (1).txt"},
        TargetCase{"DriveFolderNamed", PathStyle::kWindows, "C:\\out\\",
                   true, {"C:\\out"}, {}, true, "C:\\out", kSuggested,
                   "C:\\out\\" + std::string(kSuggested)}),
    test_support::RowName());
// clang-format on

TEST(DownloadTargetTest, AMissingDownloadsFolderIsMadeOrTheUserAsked) {
  FakeFiles fs;
  fs.present = {"/", "/home", "/home/u"};
  DownloadTarget target =
      DownloadTargetFor("a.txt", kSuggested, kPosixDownloads, false, fs.Files(),
                        PathStyle::kPosix);
  EXPECT_FALSE(target.ask);
  EXPECT_EQ(target.path, kIn + "a.txt");
  EXPECT_EQ(fs.made, std::vector<std::string>{kPosixDownloads});

  FakeFiles full;
  full.present = {"/", "/home", "/home/u"};
  full.refused = {kPosixDownloads};
  target = DownloadTargetFor("a.txt", kSuggested, kPosixDownloads, false,
                             full.Files(), PathStyle::kPosix);
  EXPECT_TRUE(target.ask);
  EXPECT_EQ(target.folder, kPosixDownloads);
}

TEST(DownloadTargetTest, EveryNameTakenAsksInsteadOfReplacing) {
  const DownloadFiles full = {[](const std::string&) { return true; },
                              [](const std::string&) { return false; }};
  EXPECT_EQ(FreePath("/d/a.txt", full.exists, PathStyle::kPosix), "");
  const DownloadTarget target = DownloadTargetFor(
      "/d/a.txt", kSuggested, kPosixDownloads, false, full, PathStyle::kPosix);
  EXPECT_TRUE(target.ask);
  EXPECT_EQ(target.folder, "/d");
  EXPECT_EQ(target.name, "a.txt");
}

TEST(DownloadTargetTest, AFolderDotBeginsNoExtension) {
  const auto taken = [](const std::string& path) {
    return path == "C:\\d.old\\notes" || path == "/d.old/notes";
  };
  EXPECT_EQ(FreePath("C:\\d.old\\notes", taken, PathStyle::kWindows),
            "C:\\d.old\\notes (1)");
  EXPECT_EQ(FreePath("/d.old/notes", taken, PathStyle::kPosix),
            "/d.old/notes (1)");
}

}  // namespace
