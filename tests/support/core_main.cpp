// SPDX-License-Identifier: MIT
#include <QCoreApplication>

#include <gtest/gtest.h>

// Tests that need no screen: the locale as a user's program gets it.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // sets the locale from the environment
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
