// SPDX-License-Identifier: MIT
#include "platform/system/language.h"

#include "texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace lanvik::platform {

Language LanguageOf(const QStringList& uiLanguages) {
  for (const QString& name : uiLanguages) {
    switch (QLocale(name).language()) {
      case QLocale::Japanese:
        return Language::Japanese;
      case QLocale::English:
        return Language::English;
      default:
        break;
    }
  }
  return Language::Japanese;
}

Language InterfaceLanguage() {
  return LanguageOf(QLocale().uiLanguages());
}

InterfaceTexts::InterfaceTexts(Language language) : language_(language) {
  // Japanese is the source language: its texts need no translation.
  const bool english =
      language_ == Language::English && own_.load(QStringLiteral(":/translations/lanvik_en.qm"));
  texts::UseTranslation(english ? &own_ : nullptr);
}

InterfaceTexts::~InterfaceTexts() {
  // The application, made after these texts, ends before them, and its translators with it;
  // asked to remove one then, Qt says so on standard error at every end of the program.
  if (qtInstalled_ && QCoreApplication::instance()) QCoreApplication::removeTranslator(&qt_);
  texts::UseTranslation(nullptr);
}

void InterfaceTexts::InstallQtTexts() {
  const QString name =
      language_ == Language::English ? QStringLiteral("qtbase_en") : QStringLiteral("qtbase_ja");
  if (!qtInstalled_ && qt_.load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    qtInstalled_ = QCoreApplication::installTranslator(&qt_);
}

}  // namespace lanvik::platform
