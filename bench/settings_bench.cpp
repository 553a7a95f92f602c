// SPDX-License-Identifier: MIT
// One key read and one key write of the settings file, at three file sizes, on real files.
#include "platform/ini/file_replace.h"
#include "platform/ini/ini_text.h"
#include "platform/ini/profile.h"
#include "workload.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace lanvik;

struct File {
  explicit File(int executables) {
    path = dir.filePath(QStringLiteral("LANVIK.INI"));
    bench::WriteSettingsFile(path, executables);
    section = bench::ExecutableText(executables / 2);
  }
  QTemporaryDir dir;
  QString path;
  QString section;
};

// A key in the middle of an unchanged file: what every read at start-up and selection does.
void BM_ReadOneKey(benchmark::State& state) {
  File file(static_cast<int>(state.range(0)));
  QString buffer;
  for (auto _ : state) {
    const int n =
        platform::GetPrivateProfileString(file.section, u"12", u"", buffer, 255, file.path);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_ReadOneKey)->Arg(10)->Arg(99)->Arg(1000);

// A read right after a write: the file is too young for its times to prove it unchanged.
void BM_ReadOneKeyAfterAWrite(benchmark::State& state) {
  File file(static_cast<int>(state.range(0)));
  QString buffer;
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    (void)platform::WritePrivateProfileString(file.section, u"DOS", (++i % 2) ? u"\"1\"" : u"\"0\"",
                                              file.path);
    state.ResumeTiming();
    const int n =
        platform::GetPrivateProfileString(file.section, u"12", u"", buffer, 255, file.path);
    benchmark::DoNotOptimize(n);
  }
}
// Its iterations are fixed: each pays for an untimed write, and the read alone is quick.
BENCHMARK(BM_ReadOneKeyAfterAWrite)->Arg(10)->Arg(99)->Arg(1000)->Iterations(2000);

// One key that changes at every write, so that the file is replaced each time.
void BM_WriteOneKey(benchmark::State& state) {
  File file(static_cast<int>(state.range(0)));
  int i = 0;
  for (auto _ : state) {
    const int ok = platform::WritePrivateProfileString(file.section, u"DOS",
                                                       (++i % 2) ? u"\"1\"" : u"\"0\"", file.path);
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_WriteOneKey)->Arg(10)->Arg(99)->Arg(1000);

// The floor of every write that changes the file: the same work of replacing it, and only that:
// the same bytes written to a temporary file beside it, given the file's mode, flushed to the
// disk, renamed over it, and the old file let go as a write lets it go. What a write adds is
// finding, locking, checking and editing the file.
void BM_ReplaceFileAlone(benchmark::State& state) {
  File file(static_cast<int>(state.range(0)));
  QFile f(file.path);
  f.open(QIODevice::ReadOnly);
  const QByteArray bytes = f.readAll();
  const QByteArray target = QFile::encodeName(file.path);
  for (auto _ : state) {
    struct stat old {
    }, replaced{};
    ::stat(target.constData(), &old);
    platform::NewFile replacement(target, bytes, &old);
    benchmark::DoNotOptimize(replacement.PutInPlace(replaced));
  }
}
BENCHMARK(BM_ReplaceFileAlone)->Arg(10)->Arg(99)->Arg(1000);

// The floor of a naive read: the whole file read and parsed for one key.
void BM_ParseWholeFileForOneKey(benchmark::State& state) {
  File file(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    QFile f(file.path);
    f.open(QIODevice::ReadOnly);
    const platform::IniText text(f.readAll());
    benchmark::DoNotOptimize(text.Value(file.section, u"12"));
  }
}
BENCHMARK(BM_ParseWholeFileForOneKey)->Arg(10)->Arg(99)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
