// SPDX-License-Identifier: MIT
// Replays a fuzz corpus through the fuzz target, one file after another; a failure aborts.
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
namespace lanvik::test {
// How the files a target's writes handed on came to be, when the target counts them (it then
// defines these); -1 when it does not.
[[gnu::weak]] long fuzzTakenOver = -1;
[[gnu::weak]] long fuzzReadAfresh = -1;
}  // namespace lanvik::test

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
    return 2;
  }
  const QDir corpus(QString::fromLocal8Bit(argv[1]));
  const QStringList files = corpus.entryList(QDir::Files, QDir::Name);
  for (const QString& name : files) {
    QFile f(corpus.filePath(name));
    if (!f.open(QIODevice::ReadOnly)) return 1;
    const QByteArray bytes = f.readAll();
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()),
                           static_cast<size_t>(bytes.size()));
  }
  std::printf("%lld passed, 0 failed\n", static_cast<long long>(files.size()));
  if (lanvik::test::fuzzTakenOver >= 0) {
    std::printf("written files taken over %ld, read afresh %ld\n", lanvik::test::fuzzTakenOver,
                lanvik::test::fuzzReadAfresh);
  }
  // A corpus whose writes are all read afresh would not test the taking over.
  if (lanvik::test::fuzzTakenOver == 0 || lanvik::test::fuzzReadAfresh == 0) {
    std::fprintf(stderr, "the corpus does not reach both ways a written file comes to be\n");
    return 1;
  }
  return files.isEmpty() ? 1 : 0;
}
