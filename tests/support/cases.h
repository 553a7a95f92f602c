// SPDX-License-Identifier: MIT
#pragma once

// The tables of cases: each case has a `name`, which names its test and is what gtest prints of
// it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace lanvik::test {

// The test's name of a table's case: INSTANTIATE_TEST_SUITE_P(Table, T, ValuesIn(k), CaseName{}).
struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return std::string(info.param.name);
  }
};

}  // namespace lanvik::test

// Makes a case print as its name; gtest finds it beside the case's type.
#define LANVIK_CASE_PRINTS_ITS_NAME(Case)                          \
  [[maybe_unused]] void PrintTo(const Case& c, std::ostream* os) { \
    *os << c.name;                                                 \
  }
