// SPDX-License-Identifier: MIT
#include "app/start.h"

#include "app/main_window.h"
#include "app/spare.h"
#include "app/window_icon.h"
#include "platform/ini/profile.h"
#include "platform/system/end_signals.h"
#include "platform/system/language.h"
#include "platform/system/session_bus.h"
#include "platform/widgets/desktop_os.h"
#include "platform/widgets/file_dialog.h"
#include "platform/widgets/host.h"
#include "platform/widgets/keyboard_focus.h"
#include "platform/widgets/modal.h"
#include "platform/widgets/qt_ui.h"
#include "settings/places.h"
#include "texts.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLoggingCategory>
#include <QSessionManager>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <vector>

namespace lanvik::app {
namespace {

// The desktop entry's name: docks and task bars match the window to the menu entry by it.
constexpr char16_t kDesktopFileName[] = u"org.lanvik.Lanvik";

void Print(std::FILE* to, const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), to);
  std::fflush(to);
}

// What the command line asks for before any window: a settings file, or help, or the version.
struct CommandLine {
  QString settingsFile;
  QString programDir;  // named by the `lanvik` command
  bool spare = false;
  bool silentBus = false;
  std::optional<int> exitNow;  // the program ends at once with this status
};

CommandLine ParseCommandLine(int argc, char** argv, const platform::Version& version) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  parser.setApplicationDescription(texts::kAppDescription);
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, texts::kOptionHelp);
  const QCommandLineOption shown({QStringLiteral("v"), QStringLiteral("version")},
                                 texts::kOptionVersion);
  const QCommandLineOption settings(QStringLiteral("settings"), texts::kOptionSettings,
                                    QStringLiteral("FILE"));
  const QCommandLineOption verbose(QStringLiteral("verbose"), texts::kOptionVerbose);
  // Given by the `lanvik` command, which lists neither in its help.
  QCommandLineOption spare(QStringLiteral("spare"), QString());
  QCommandLineOption programDir(QStringLiteral("program-dir"), QString(), QStringLiteral("DIR"));
  // The session bus said nothing to the `lanvik` command within its time.
  QCommandLineOption silentBus(QStringLiteral("silent-bus"), QString());
  spare.setFlags(QCommandLineOption::HiddenFromHelp);
  programDir.setFlags(QCommandLineOption::HiddenFromHelp);
  silentBus.setFlags(QCommandLineOption::HiddenFromHelp);
  parser.addOptions({help, shown, settings, verbose, spare, programDir, silentBus});
  CommandLine line;
  if (!parser.parse(arguments)) {
    Print(stderr, QStringLiteral("lanvik: ") + parser.errorText() + u'\n');
    line.exitNow = 2;
  } else if (parser.isSet(help)) {
    // Without an application yet, Qt does not know the program's name.
    Print(stdout,
          parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("lanvik")));
    line.exitNow = 0;
  } else if (parser.isSet(shown)) {
    Print(stdout, QStringLiteral("lanvik %1.%2.%3\n")
                      .arg(version.major)
                      .arg(version.minor)
                      .arg(version.revision));
    line.exitNow = 0;
  } else {
    line.settingsFile = parser.value(settings);
    line.programDir = parser.value(programDir);
    line.spare = parser.isSet(spare);
    line.silentBus = parser.isSet(silentBus);
    // What the logging categories tell, on standard error (QT_LOGGING_RULES still decides).
    if (parser.isSet(verbose)) QLoggingCategory::setFilterRules(QStringLiteral("lanvik.*=true"));
    // A spare reads its file once woken, in the caller's working folder.
    if (line.spare && !line.settingsFile.isEmpty())
      line.settingsFile = QFileInfo(line.settingsFile).absoluteFilePath();
  }
  return line;
}

// Qt ends the program with abort() when it reaches no display, after several lines of its own.
// While the application starts, its messages are held back: a fatal one becomes one line of
// ours and exit status 1; otherwise they go out as they would have.
struct HeldMessage {
  QtMsgType type;
  QString text;
};
std::vector<HeldMessage> held;
QtMessageHandler previousHandler = nullptr;

void HoldWhileStarting(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtFatalMsg) {
    Print(stderr, texts::kNoDisplay + u'\n');
    std::_Exit(1);
  }
  held.push_back({type, text});
}

void ReleaseHeldMessages() {
  qInstallMessageHandler(previousHandler);
  for (const HeldMessage& m : held) previousHandler(m.type, QMessageLogContext(), m.text);
  held.clear();
}

}  // namespace

int Start(int& argc, char** argv, const std::function<void(QWidget& window)>& shown) {
  // The texts in the user's language from here on, the command line's help among them.
  platform::InterfaceTexts interfaceTexts(platform::InterfaceLanguage());
  platform::SystemHost host;
  const CommandLine line = ParseCommandLine(argc, argv, host.ProgramVersion());
  if (line.exitNow) return *line.exitNow;
  host.SetProgramDir(line.programDir);

  // Qt's connection to the session bus (made as the application starts, for assistive
  // technologies) has no time limit: a bus that takes it and never answers would keep the
  // window from appearing at all. Such a bus is found out here first, within a moment.
  constexpr std::chrono::milliseconds kBusPatience{500};
  if (line.silentBus || platform::SessionBusIsSilent(kBusPatience)) {
    platform::GoWithoutSessionBus();
    Print(stderr, texts::kSilentBus + u'\n');
  }
  QCoreApplication::setApplicationName(QStringLiteral("lanvik"));
  QGuiApplication::setDesktopFileName(QString::fromUtf16(kDesktopFileName));
  previousHandler = qInstallMessageHandler(HoldWhileStarting);
  QApplication application(argc, argv);
  ReleaseHeldMessages();
  // Without a Japanese font the Japanese texts are boxes: said once, in English, on standard
  // error now and in a message box over the window.
  const bool noJapaneseFont = QFontDatabase::families(QFontDatabase::Japanese).isEmpty();
  if (noJapaneseFont)
    Print(stderr, QStringLiteral("lanvik: ") + texts::kEnglishNoJapaneseFont + u'\n');
  // The settings file is read (checked, split into lines) on a thread of its own while the
  // window is made, which takes longer; the window's first read then finds it read.
  std::thread readAhead;
  try {
    if (!line.spare)  // a spare reads it once woken
      readAhead = std::thread(platform::ReadProfileAhead,
                              settings::ChoosePlaces(host.ProgramDir(), line.settingsFile).iniPath);
  } catch (const std::system_error&) {
    // read by the window, as without it
  }
  // Qt's own texts (file dialogs, standard buttons) in the same language.
  interfaceTexts.InstallQtTexts();

  if (line.spare) SetWindowIcon();  // a spare has the time now
  platform::TakeTheKeyboardWithoutAWindowManager();

  platform::DesktopOs os;
  platform::QtUi ui;
  const auto tellMissingFont = [&] {
    if (noJapaneseFont) ui.ShowMessage(texts::kEnglishNoJapaneseFont);
  };
  platform::QtFileDialogs fileDialogs;
  platform::QtModalRunner modal;
  MainWindow window(
      Services{host, os, ui, fileDialogs, modal, platform::kRunTimeLimit, line.settingsFile});
  ui.setOwner(&window);
  fileDialogs.setOwner(&window);
  // Asked to end by the system, or the session ending: what 終了 stores is stored first.
  const platform::EndSignals endSignals([&window](int) { window.EndAsAsked(); });
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, &window,
                   [&window](QSessionManager&) { window.StoreForTheSessionEnd(); });
  if (line.spare) {
    Spare spare(window, host, line.settingsFile, [&](QWidget& woken) {
      if (shown) shown(woken);
      tellMissingFont();
    });
    if (!spare.Serve()) {
      Print(stderr, texts::kSpareNotServing + u'\n');
      return 1;
    }
    return QApplication::exec();
  }
  SetWindowIconAfterFirstPaint(window);
  window.Load();
  if (readAhead.joinable()) readAhead.join();
  if (shown) shown(window);
  tellMissingFont();
  return QApplication::exec();
}

}  // namespace lanvik::app
