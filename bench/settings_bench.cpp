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
#include <thread>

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

// The reads a start makes of a file nobody has written for an hour, found in no cache: COMMON's
// geometry, result settings and list, then the first executable's flags, folder and options.
// Each iteration reads through a link of its own to the file, which the cache does not know.
void BM_ReadAsAStartReads(benchmark::State& state) {
  File file(static_cast<int>(state.range(0)));
  // Made just now, its status time is young whatever its modification time says.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const QString first = bench::ExecutableText(0);
  QString buffer;
  int i = 0;
  for (auto _ : state) {
    const QString link = file.dir.filePath(QStringLiteral("link-%1.ini").arg(i++));
    if (!QFile::link(file.path, link)) state.SkipWithError("cannot make the link");
    const auto begin = Clock::now();
    for (const char16_t* key : {u"TOP", u"LEFT", u"WIDTH", u"OUTFILE", u"ERRFILE", u"EDITOR"})
      benchmark::DoNotOptimize(
          platform::GetPrivateProfileString(u"COMMON", key, u"", buffer, 255, link));
    for (int k = 0; k < 100; ++k) {
      benchmark::DoNotOptimize(platform::GetPrivateProfileString(
          u"COMMON", QStringLiteral("%1").arg(k, 2, 10, QChar(u'0')), u"", buffer, 255, link));
    }
    for (const char16_t* key : {u"DOS", u"OPTDIR", u"STDOUT", u"STDERR", u"VIEW"})
      benchmark::DoNotOptimize(
          platform::GetPrivateProfileString(first, key, u"", buffer, 255, link));
    for (int k = 0; k < 21; ++k) {
      benchmark::DoNotOptimize(platform::GetPrivateProfileString(
          first, QStringLiteral("%1").arg(k, 2, 10, QChar(u'0')), u"", buffer, 255, link));
    }
    state.SetIterationTime(Seconds(Clock::now() - begin));
    QFile::remove(link);
  }
}
BENCHMARK(BM_ReadAsAStartReads)->Arg(99)->Arg(1000)->UseManualTime();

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
