// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>
#include <QTranslator>

namespace lanvik::platform {

// The interface's languages: Japanese, the texts as written, and English.
enum class Language { Japanese, English };

// The language for a user's list of languages, most wanted first (QLocale::uiLanguages()):
// English when the list names English before Japanese; Japanese otherwise, also when it names
// neither (C, C.UTF-8, any other language).
[[nodiscard]] Language LanguageOf(const QStringList& uiLanguages);

// The interface's language of this process, from its LANGUAGE, LC_ALL, LC_MESSAGES and LANG
// as Qt reads them.
[[nodiscard]] Language InterfaceLanguage();

// The texts the user sees, in a language: Lanvik's own (compiled in) as soon as this is made, so
// that the command line's help is in it too; Qt's own (its file dialog, the buttons of its
// message boxes, from qt6-translations-l10n) once the application exists and they are
// installed. Destroyed, the texts are Japanese again.
class InterfaceTexts {
 public:
  explicit InterfaceTexts(Language language);
  ~InterfaceTexts();
  InterfaceTexts(const InterfaceTexts&) = delete;
  InterfaceTexts& operator=(const InterfaceTexts&) = delete;

  // Needs the application. Without Qt's translations installed, Qt's texts stay its English.
  void InstallQtTexts();
  [[nodiscard]] Language language() const { return language_; }

 private:
  Language language_;
  QTranslator own_;
  QTranslator qt_;
  bool qtInstalled_ = false;
};

}  // namespace lanvik::platform
