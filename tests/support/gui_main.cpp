// SPDX-License-Identifier: MIT
#include "platform/system/language.h"

#include <QApplication>

#include <gtest/gtest.h>

// Widget tests never show anything on a real screen. Their texts are in the language the
// environment chooses, as the program's own start chooses it: the tests that expect the
// Japanese texts pass wherever the user's languages do not put English first.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  lanvik::platform::InterfaceTexts texts(lanvik::platform::InterfaceLanguage());
  texts.InstallQtTexts();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
