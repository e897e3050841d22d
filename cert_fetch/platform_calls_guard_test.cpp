// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

// Every test ends with the platform's own calls in the fetch's tables. One that left a stand-in
// there would change what the tests after it exercise, depending on their order.
#include <gtest/gtest.h>

#include "stand_in_calls.h"

namespace {

class PlatformCallsGuard : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo& test) override {
    if (PlatformCallsInPlace()) return;
    RestorePlatformCalls();
    ADD_FAILURE() << test.test_suite_name() << "." << test.name()
                  << " left a stand-in in a table of calls";
  }
};

// Installed before the tests run, in every run of the unit tests' executable.
[[maybe_unused]] const bool GuardInstalled = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new PlatformCallsGuard);
  return true;
}();

}  // namespace
