/*
 * Checks how a folder's name is turned into the id of the process that made it, and when such a
 * folder counts as left over. Both questions run from tables: a row of inputs with its expected
 * answer goes through one parameterized test. The left-over check takes its process test as a
 * callback, so a row can feign a running or vanished process without starting one.
 */
#include "platform/core/run_folders.h"

#include <cstdint>
#include <string>

#include "gtest/gtest.h"
#include "tests/support/rows.h"

namespace {

using test_support::operator<<;

using cef_internal::IsLeftOverRunFolder;
using cef_internal::RunFolderLock;
using cef_internal::RunFolderProcessId;

struct NameCase {
  const char* name;
  std::string folder;
  std::string prefix;
  // 0 means that the name carries no usable id, which is why a written id of 0 is refused too.
  uint32_t expected;
};

class RunFolderProcessIdTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(RunFolderProcessIdTest, ReadsOnlyTheProgramsOwnNames) {
  const NameCase& c = GetParam();
  EXPECT_EQ(RunFolderProcessId(c.folder, c.prefix), c.expected);
}

// The id is the run of digits between the prefix and the next dash: varnholt-1234-567 gives 1234.
// It has to fit 32 bits, so 4294967295 is read and 4294967296 gives 0.
const NameCase kNameCases[] = {
    {"linux_partial_folder", "4242-aB3xYz0q1Q", "", 4242},
    {"windows_user_data_folder", "varnholt-1234-567", "varnholt-", 1234},
    {"largest_id", "4294967295-x", "", 4294967295u},
    {"empty_rest", "17-", "", 17},
    {"id_too_large", "4294967296-x", "", 0},
    {"no_dash", "varnholt-1234", "varnholt-", 0},
    {"no_id", "varnholt--1", "varnholt-", 0},
    {"id_zero", "0-abc", "", 0},
    {"leading_zero", "0123-abc", "", 0},
    {"sign", "+12-abc", "", 0},
    {"space", " 12-abc", "", 0},
    {"letters_in_id", "12a-abc", "", 0},
    {"other_prefix", "chromium-12-3", "varnholt-", 0},
    {"prefix_case_differs", "Varnholt-12-3", "varnholt-", 0},
    {"prefix_alone", "varnholt-", "varnholt-", 0},
    {"lock_file", "lock", "", 0},
    {"empty", "", "", 0},
};

INSTANTIATE_TEST_SUITE_P(Table,
                         RunFolderProcessIdTest,
                         ::testing::ValuesIn(kNameCases),
                         test_support::RowName());

struct LockCase {
  const char* name;
  RunFolderLock lock;
  bool process_gone;
  bool left_over;
  // Whether the process must be asked about.
  bool asks;
};

class IsLeftOverRunFolderTest : public ::testing::TestWithParam<LockCase> {};

TEST_P(IsLeftOverRunFolderTest, RemovesOnlyFoldersOfRunsThatAreGone) {
  const LockCase& c = GetParam();
  // The answer alone can't show whether the lock or the process decided, so the calls are counted
  // as well.
  int asked = 0;
  EXPECT_EQ(IsLeftOverRunFolder(c.lock,
                                [&] {
                                  ++asked;
                                  return c.process_gone;
                                }),
            c.left_over);
  EXPECT_EQ(asked, c.asks ? 1 : 0);
}

const LockCase kLockCases[] = {
    // A free lock outweighs a process of that id: ids are given again.
    {"free_lock", RunFolderLock::kFree, false, true, false},
    {"held_lock", RunFolderLock::kHeld, true, false, false},
    {"untried_lock", RunFolderLock::kUnknown, true, false, false},
    {"no_lock_process_gone", RunFolderLock::kMissing, true, true, true},
    {"no_lock_process_runs", RunFolderLock::kMissing, false, false, true},
};

INSTANTIATE_TEST_SUITE_P(Table,
                         IsLeftOverRunFolderTest,
                         ::testing::ValuesIn(kLockCases),
                         test_support::RowName());

// Without a lock and without a way to ask, the folder has to be kept: a null callback is no proof
// that its run is gone.
TEST(IsLeftOverRunFolderTest, NoProcessTestKeepsAFolderWithoutLock) {
  EXPECT_FALSE(IsLeftOverRunFolder(RunFolderLock::kMissing, nullptr));
}

}  // namespace
