// One key read and one key write of the settings file, at three file sizes, on real files.
#include "platform/ini_text.h"
#include "platform/profile.h"
#include "workload.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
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

// The floor of every write that changes the file: the same bytes written to a temporary file
// beside it, flushed to the disk and renamed over it, which is what keeps the file whole when a
// writer is killed or the power fails.
void BM_ReplaceFileAlone(benchmark::State& state) {
  File file(static_cast<int>(state.range(0)));
  QFile f(file.path);
  f.open(QIODevice::ReadOnly);
  const QByteArray bytes = f.readAll();
  const QByteArray target = QFile::encodeName(file.path);
  const QByteArray temporary = target + ".tmp-bench";
  for (auto _ : state) {
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    benchmark::DoNotOptimize(::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())));
    ::fdatasync(fd);
    ::close(fd);
    ::rename(temporary.constData(), target.constData());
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
