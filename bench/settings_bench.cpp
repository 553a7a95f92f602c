// SPDX-License-Identifier: MIT
// One key read and one key write of the settings file, at three file sizes, on real files, each
// beside its floor in the same iterations.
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

#include <chrono>
#include <cstdio>

namespace {

using namespace lanvik;
using Clock = std::chrono::steady_clock;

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

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The floor of a read that must read the file: the whole file read and parsed for one key, as
// a naive read does; its seconds.
double ParseWholeFile(const File& file) {
  const auto begin = Clock::now();
  QFile f(file.path);
  f.open(QIODevice::ReadOnly);
  const platform::IniText text(f.readAll());
  benchmark::DoNotOptimize(text.Value(file.section, u"12"));
  return Seconds(Clock::now() - begin);
}

// A read right after another program replaced the file (as an editor saves it: a new file
// renamed over it), one value changed: the read cannot know the file, and reads and parses it.
// In the same iterations, the naive read ("parse", seconds).
void BM_ReadOneKeyAfterAnotherWrite(benchmark::State& state) {
  File file(static_cast<int>(state.range(0)));
  QFile f(file.path);
  f.open(QIODevice::ReadOnly);
  QByteArray bytes = f.readAll();
  f.close();
  // The first executable's DOS flag, flipped at every write.
  const qsizetype flag = bytes.lastIndexOf("DOS=\"") + 5;
  const QString temporary = file.path + QStringLiteral(".new");
  QString buffer;
  double parse = 0;
  for (auto _ : state) {
    bytes[flag] = bytes[flag] == '0' ? '1' : '0';
    QFile next(temporary);
    if (!next.open(QIODevice::WriteOnly | QIODevice::Truncate) || next.write(bytes) != bytes.size())
      state.SkipWithError("cannot write the file");
    next.close();
    if (::rename(QFile::encodeName(temporary).constData(),
                 QFile::encodeName(file.path).constData()))
      state.SkipWithError("cannot replace the file");
    const auto begin = Clock::now();
    const int n =
        platform::GetPrivateProfileString(file.section, u"12", u"", buffer, 255, file.path);
    state.SetIterationTime(Seconds(Clock::now() - begin));
    benchmark::DoNotOptimize(n);
    parse += ParseWholeFile(file);
  }
  state.counters["parse"] = benchmark::Counter(parse, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ReadOneKeyAfterAnotherWrite)->Arg(10)->Arg(99)->Arg(1000)->UseManualTime();

// A read right after this process's own write: the file is too young for its times to prove it
// unchanged, but the file the write made is watched for writes of others from before it took
// its name, so the read knows it without reading it again. In the same iterations, the naive
// read ("parse", seconds).
void BM_ReadOneKeyAfterOwnWrite(benchmark::State& state) {
  File file(static_cast<int>(state.range(0)));
  QString buffer;
  int i = 0;
  double parse = 0;
  for (auto _ : state) {
    (void)platform::WritePrivateProfileString(file.section, u"DOS", (++i % 2) ? u"\"1\"" : u"\"0\"",
                                              file.path);
    const auto begin = Clock::now();
    const int n =
        platform::GetPrivateProfileString(file.section, u"12", u"", buffer, 255, file.path);
    state.SetIterationTime(Seconds(Clock::now() - begin));
    benchmark::DoNotOptimize(n);
    parse += ParseWholeFile(file);
  }
  state.counters["parse"] = benchmark::Counter(parse, benchmark::Counter::kAvgIterations);
}
// Its iterations are fixed: each pays for an untimed write, and the read alone is quick.
BENCHMARK(BM_ReadOneKeyAfterOwnWrite)
    ->Arg(10)
    ->Arg(99)
    ->Arg(1000)
    ->Iterations(2000)
    ->UseManualTime();

// One key that changes at every write, so that the file is replaced each time. In the same
// iterations, the floor of every write that changes the file: the same work of replacing it,
// and only that: the same bytes written to a temporary file beside it, given the file's mode,
// flushed to the disk, renamed over it, and the old file let go as a write lets it go ("replace",
// seconds). What a write adds is finding, locking, checking and editing the file.
void BM_WriteOneKey(benchmark::State& state) {
  File file(static_cast<int>(state.range(0)));
  const QByteArray target = QFile::encodeName(file.path);
  int i = 0;
  double replace = 0;
  for (auto _ : state) {
    auto begin = Clock::now();
    const int ok = platform::WritePrivateProfileString(file.section, u"DOS",
                                                       (++i % 2) ? u"\"1\"" : u"\"0\"", file.path);
    state.SetIterationTime(Seconds(Clock::now() - begin));
    benchmark::DoNotOptimize(ok);
    QFile f(file.path);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    f.close();
    begin = Clock::now();
    struct stat old {
    }, replaced{};
    ::stat(target.constData(), &old);
    platform::NewFile replacement(target, bytes, &old);
    benchmark::DoNotOptimize(replacement.PutInPlace(replaced));
    replace += Seconds(Clock::now() - begin);
  }
  state.counters["replace"] = benchmark::Counter(replace, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WriteOneKey)->Arg(10)->Arg(99)->Arg(1000)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
