// SPDX-License-Identifier: MIT
#include "platform/system/language.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

// Tests that need no screen: the locale as a user's program gets it, and the texts in the
// language the environment chooses, as the program's own start chooses it.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // sets the locale from the environment
  const lanvik::platform::InterfaceTexts texts(lanvik::platform::InterfaceLanguage());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
