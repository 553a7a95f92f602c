// SPDX-License-Identifier: MIT
#include "app/start.h"

#include "app/main_window.h"
#include "app/spare.h"
#include "app/window_icon.h"
#include "platform/ini/profile.h"
#include "platform/system/end_signals.h"
#include "platform/system/language.h"
#include "platform/system/session_bus.h"
#include "platform/system/shortage.h"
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

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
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
// ours and exit status 1; otherwise they go out as they would have. A display that cannot be
// reached for want of memory (its plugin's libraries not mapped) is told as such.
//
// Until the window is loaded (or the spare waits), a thread Qt could not start ends the start
// at once, saying why: Qt goes on without it and then waits for it for ever (its session bus
// thread, asked for by the first label's accessibility, or its display's event thread).
struct HeldMessage {
  QtMsgType type;
  QString text;
};
std::vector<HeldMessage> held;
bool holding = true;
QtMessageHandler previousHandler = nullptr;

// The lines that end a start short of something, made before memory can run out.
struct ShortLines {
  QByteArray memory, thread, display;
};
const ShortLines* shortLines = nullptr;

void PrepareShortLines() {
  static const ShortLines lines{(texts::kNoMemory + u'\n').toLocal8Bit(),
                                (texts::kNoThread + u'\n').toLocal8Bit(),
                                (texts::kNoDisplay + u'\n').toLocal8Bit()};
  shortLines = &lines;
}

// Writes the line that names what ran short (memory, the processes a thread counts against,
// or else `otherwise`) and ends the program; it makes little, as memory may be what is missing.
[[noreturn]] void EndShort(const QByteArray ShortLines::*otherwise,
                           std::size_t margin = platform::kShortMargin, unsigned slack = 1) {
  const QByteArray& line = platform::AddressSpaceShort(margin) ? shortLines->memory
                           : platform::ProcessesShort(slack)   ? shortLines->thread
                                                               : shortLines->*otherwise;
  (void)!::write(STDERR_FILENO, line.constData(), static_cast<size_t>(line.size()));
  std::_Exit(1);
}

// A display plugin that was found and could not be loaded: under an address space limit, the
// libraries it needs (some tens of MB of mappings) did not fit. Qt's own words, held back.
bool PluginNotLoaded() {
  return std::any_of(held.begin(), held.end(), [](const HeldMessage& m) {
    return m.text.contains(u"Could not load the Qt platform plugin") &&
           m.text.contains(u"even though it was found");
  });
}

void WatchWhileStarting(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg && holding) {
    constexpr std::size_t kPluginMargin = std::size_t{256} << 20;
    // A display that fails within a few threads of the process limit failed for a thread of
    // the plugin's or its libraries', which may have ended again since.
    constexpr unsigned kStartThreads = 16;
    EndShort(&ShortLines::display, PluginNotLoaded() ? kPluginMargin : platform::kShortMargin,
             kStartThreads);
  }
  if (text.startsWith(u"QThread::start: Thread creation error")) EndShort(&ShortLines::thread);
  // The display's connection closed by xcb for want of memory is memory too.
  if (text.startsWith(u"The X11 connection broke: Out of memory")) EndShort(&ShortLines::memory);
  if (holding)
    held.push_back({type, text});
  else
    previousHandler(type, context, text);
}

void ReleaseHeldMessages() {
  holding = false;
  for (const HeldMessage& m : held) previousHandler(m.type, QMessageLogContext(), m.text);
  held.clear();
}

void StopWatching() {
  qInstallMessageHandler(previousHandler);
}

// An allocation that fails outside the places that expect it ends the program with a line that
// says so, not with abort().
std::terminate_handler previousTerminate = nullptr;
void OnTerminate() {
  if (const std::exception_ptr thrown = std::current_exception()) {
    try {
      std::rethrow_exception(thrown);
    } catch (const std::bad_alloc&) {
      const QByteArray& line = shortLines->memory;
      (void)!::write(STDERR_FILENO, line.constData(), static_cast<size_t>(line.size()));
      std::_Exit(1);
    } catch (...) {
    }
  }
  previousTerminate();
}

}  // namespace

int Start(int& argc, char** argv, const std::function<void(QWidget& window)>& shown) {
  // Every thread allocates from the one heap: glibc would give each thread that allocates
  // (the display's event thread, the bus's, the reads ahead) a heap of its own, whose pages
  // stay resident beside the main one's; none of them allocates much or often.
  (void)mallopt(M_ARENA_MAX, 1);
  // The texts in the user's language from here on, the command line's help among them.
  platform::InterfaceTexts interfaceTexts(platform::InterfaceLanguage());
  platform::SystemHost host;
  const CommandLine line = ParseCommandLine(argc, argv, host.ProgramVersion());
  if (line.exitNow) return *line.exitNow;
  host.SetProgramDir(line.programDir);

  // Qt's connection to the session bus (made as the application starts, for assistive
  // technologies) has no time limit: a bus that takes it and never answers would keep the
  // window from appearing at all. Such a bus is found out here first, within a moment.
  constexpr std::chrono::milliseconds kBusPatience{250};
  if (line.silentBus || platform::SessionBusIsSilent(kBusPatience)) {
    platform::GoWithoutSessionBus();
    Print(stderr, texts::kSilentBus + u'\n');
  }
  QCoreApplication::setApplicationName(QStringLiteral("lanvik"));
  QGuiApplication::setDesktopFileName(QString::fromUtf16(kDesktopFileName));
  PrepareShortLines();
  previousHandler = qInstallMessageHandler(WatchWhileStarting);
  previousTerminate = std::set_terminate(OnTerminate);
  platform::SayWhenCrashingShortOfMemory(texts::kNoMemory.toLocal8Bit());
  platform::EndWhenHangingShortOfMemory(true);
  QApplication application(argc, argv);
  platform::EndWhenHangingShortOfMemory(false);
  ReleaseHeldMessages();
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
  // Without a Japanese font the Japanese texts are boxes: said once, in English, on standard
  // error and in a message box over the window. Asked once the window is made, when the fonts
  // are loaded anyway (a start short of memory must not run short here first).
  const auto tellMissingFont = [&] {
    if (!QFontDatabase::families(QFontDatabase::Japanese).isEmpty()) return;
    Print(stderr, QStringLiteral("lanvik: ") + texts::kEnglishNoJapaneseFont + u'\n');
    ui.ShowMessage(texts::kEnglishNoJapaneseFont);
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
    StopWatching();
    return QApplication::exec();
  }
  SetWindowIconAfterFirstPaint(window);
  window.Load();
  if (readAhead.joinable()) readAhead.join();
  StopWatching();
  if (shown) shown(window);
  if (!host.EndAsked()) tellMissingFont();
  // Asked by a signal to end while a message was open: what is pending was stored then, and
  // the event loop, which had not started, is not entered.
  if (host.EndAsked()) return 0;
  return QApplication::exec();
}

}  // namespace lanvik::app
