// Tables of cases for gtest's parameterised tests: each row is a struct
// whose member |name| names it (letters, digits and underscores).

#ifndef TESTS_SUPPORT_ROWS_H_
#define TESTS_SUPPORT_ROWS_H_

#include <ostream>
#include <string>
#include <utility>

#include "gtest/gtest.h"

namespace test_support {

// Names each test of a table after its row:
//   INSTANTIATE_TEST_SUITE_P(Table, SomeTest, testing::ValuesIn(kRows),
//                            test_support::RowName());
struct RowName {
  template <class Row>
  std::string operator()(const testing::TestParamInfo<Row>& info) const {
    return info.param.name;
  }
};

// Prints a row by its name in failure messages. gtest finds it through the
// row's own namespace, where a table brings it with
//   using test_support::operator<<;
template <class Row>
auto operator<<(std::ostream& os, const Row& row)
    -> decltype(row.name, std::declval<std::ostream&>()) {
  return os << row.name;
}

}  // namespace test_support

#endif  // TESTS_SUPPORT_ROWS_H_
