// SPDX-License-Identifier: MIT
// The entry dialog with a long PATH: the window thread's CPU time from the dialog's making to
// every program name offered, the user typing three letters meanwhile. Goal: under 0.5 s with
// 10 000 folders on PATH.
#include "dialogs/add_exec_dialog.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/file_dialog.h"
#include "platform/widgets/qt_ui.h"

#include <QAbstractItemModel>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

using namespace lanvik;

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// PATH of `folders` folders, each with two programs of its own.
struct LongPath {
  explicit LongPath(int folders) {
    QStringList path;
    for (int i = 0; i < folders; ++i) {
      const QString folder = dir.filePath(QStringLiteral("bin%1").arg(i));
      QDir().mkpath(folder);
      for (const QString& name :
           {QStringLiteral("prog%1").arg(i), QStringLiteral("tool%1").arg(i)}) {
        QFile file(folder + u'/' + name);
        (void)file.open(QIODevice::WriteOnly);
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      }
      path << folder;
    }
    qputenv("PATH", QFile::encodeName(path.join(u':')));
    names = 2 * folders;
  }
  QTemporaryDir dir;
  int names = 0;
};

void BM_EntryDialogLongPath(benchmark::State& state) {
  static LongPath path(static_cast<int>(state.range(0)));
  platform::QtFileDialogs fileDialogs;
  platform::QtUi ui;
  platform::DropDownList executables(nullptr);
  for (auto _ : state) {
    const double start = ThreadSeconds();
    dialogs::AddExecState addExec(fileDialogs, {0, 0});
    dialogs::AddExecDialog dialog(addExec, QStringLiteral("実行ファイルの選択"),
                                  {executables, [] { return true; }, [] {}, ui}, nullptr);
    dialog.show();
    dialog.txtExec->setFocus();
    for (char letter : {'p', 'r', 'o'}) {
      QTest::keyClick(dialog.txtExec, letter);
      QCoreApplication::processEvents();
    }
    const QAbstractItemModel* offered = dialog.txtExec->completer()->model();
    if (!QTest::qWaitFor([&] { return offered->rowCount() == path.names; }, 60000)) {
      state.SkipWithError("the names never all came");
      break;
    }
    state.SetIterationTime(ThreadSeconds() - start);
    dialog.hide();
  }
}
BENCHMARK(BM_EntryDialogLongPath)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
