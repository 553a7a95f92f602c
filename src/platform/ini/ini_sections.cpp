// SPDX-License-Identifier: MIT
#include "platform/ini/ini_sections.h"

#include "platform/ini/ini_index.h"
#include "platform/ini/ini_lexer.h"
#include "platform/system/codec.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace lanvik::platform {

using namespace ini;

namespace {

// The file is looked through in pieces of this size; a line longer than that grows the piece.
constexpr qsizetype kPiece = 64 * 1024;

// What a whole read of a file holds for each of its lines (its index's begin, end and next).
constexpr qsizetype kLineRoom = 3 * sizeof(qsizetype);

ssize_t ReadSome(int fd, char* to, size_t n) {
  for (;;) {
    const ssize_t got = ::read(fd, to, n);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// The byte after the last whole line of the bytes: after the last LF, or else after the last
// CR that is not the last byte (which a LF may follow in the next piece); 0 when there is none.
qsizetype AfterLastLine(const char* d, qsizetype n) {
  if (const void* lf = ::memrchr(d, '\n', static_cast<size_t>(n)))
    return static_cast<const char*>(lf) - d + 1;
  if (n < 2) return 0;
  if (const void* cr = ::memrchr(d, '\r', static_cast<size_t>(n - 1)))
    return static_cast<const char*>(cr) - d + 1;
  return 0;
}

// The line ends in the bytes, a CR counted beside the LF after it, as a whole read counts them
// to make room for its lines. By memchr, which looks at many bytes at a time: a settings file's
// lines are some tens of bytes long.
qsizetype LineEnds(const char* d, qsizetype n) {
  qsizetype ends = 0;
  for (const char* p = d;
       (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(d + n - p)))) !=
       nullptr;
       ++p)
    ++ends;
  const char* cr = static_cast<const char*>(std::memchr(d, '\r', static_cast<size_t>(n)));
  if (!cr) return ends;
  for (const char* p = cr;
       (p = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(d + n - p)))) !=
       nullptr;
       ++p)
    ++ends;
  return ends;
}

}  // namespace

std::unique_ptr<const IniSections> IniSections::Scan(Fd& fd, const struct stat& status,
                                                     bool& failed) {
  failed = false;
  // Another encoding is decoded whole, and a file that starts with a byte-order mark reads its
  // sections' bytes as UTF-8 whatever they are.
  if (!LocaleIsUtf8()) return nullptr;
  QByteArray piece(kPiece, Qt::Uninitialized);
  // The headers' names go one after another into one array: the scan allocates a few times in
  // all, not once for each section, while the window's thread allocates from the same heap.
  std::vector<Header> headers;
  QByteArray names;
  qsizetype at = 0;       // the file's byte at the piece's start, which starts a line
  qsizetype carried = 0;  // the bytes of the piece's last line, not yet ended, carried over
  qsizetype lineEnds = 0;
  for (bool end = false; !end;) {
    if (carried == piece.size()) piece.resize(piece.size() * 2);
    const ssize_t got =
        ReadSome(fd.get(), piece.data() + carried, static_cast<size_t>(piece.size() - carried));
    if (got < 0) {
      failed = true;
      return nullptr;
    }
    end = got == 0;
    const qsizetype n = carried + got;
    const char* d = piece.constData();
    if (at == 0 && QByteArrayView(d, n).startsWith(kUtf8Bom)) return nullptr;
    const qsizetype whole = end ? n : AfterLastLine(d, n);
    // Lines end at ASCII bytes, which no UTF-8 sequence holds: the file is valid when each run
    // of whole lines is.
    const QByteArrayView lines(d, whole);
    if (!IsAscii(lines) && !lines.isValidUtf8()) return nullptr;
    lineEnds += LineEnds(d, whole);
    // Only a line whose first byte after blanks is "[" can be a header.
    for (qsizetype p = 0; p < whole;) {
      const void* open = std::memchr(d + p, '[', static_cast<size_t>(whole - p));
      if (!open) break;
      const qsizetype bracket = static_cast<const char*>(open) - d;
      qsizetype begin = bracket;
      while (begin > 0 && IsBlank(d[begin - 1])) --begin;
      const void* lf = std::memchr(d + bracket, '\n', static_cast<size_t>(whole - bracket));
      qsizetype lineEnd = lf ? static_cast<const char*>(lf) - d : whole;
      if (const void* cr = std::memchr(d + bracket, '\r', static_cast<size_t>(lineEnd - bracket)))
        lineEnd = static_cast<const char*>(cr) - d;
      if (begin == 0 || d[begin - 1] == '\n' || d[begin - 1] == '\r') {
        const LineKind k = Classify(d, begin, lineEnd);
        if (k.type == LineKind::Header) {
          const QByteArrayView name = Trimmed(k.name);
          headers.push_back({at + begin, names.size(), name.size()});
          names.append(name);
        }
      }
      p = lineEnd;  // one header at most on a line
    }
    std::memmove(piece.data(), d + whole, static_cast<size_t>(n - whole));
    carried = n - whole;
    at += whole;
  }
  // A whole read takes the bytes and a place for each line; a file for which that room is not
  // there now is one that cannot be read, as it is when read whole. The room is asked of the
  // system as the allocator asks it for blocks this large, and given back untouched: taken and
  // freed through malloc, it would leave glibc's allocator tuned to blocks of the file's size
  // (its threshold for mapping a block of its own rises to the largest block freed) for the
  // rest of the process.
  const size_t room = static_cast<size_t>(at + 1) + static_cast<size_t>(lineEnds + 1) * kLineRoom;
  void* const taken =
      ::mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (taken == MAP_FAILED) throw std::bad_alloc();
  ::munmap(taken, room);
  // A file whose size changed while it was looked through is read whole, as it is now.
  if (at != status.st_size) return nullptr;
  return std::unique_ptr<const IniSections>(
      new IniSections(fd, status, std::move(headers), std::move(names)));
}

IniSections::IniSections(Fd& fd, const struct stat& status, std::vector<Header> headers,
                         QByteArray names)
    : fd_(fd.Release()),
      signature_(status),
      headers_(std::move(headers)),
      names_(std::move(names)) {}

int IniSections::FindSection(QStringView section) const {
  const QByteArray folded = FoldName(section);
  // The lines before the first header come first of all sections whose name is blank.
  if (folded.isEmpty()) return 0;
  if (const auto it = found_.find(folded); it != found_.end()) return it->second;
  int index = -1;
  for (size_t i = 0; i < headers_.size(); ++i) {
    const Header& h = headers_[i];
    if (NameMatches(QByteArrayView(names_).sliced(h.nameAt, h.nameSize), folded)) {
      index = static_cast<int>(i) + 1;
      break;
    }
  }
  found_.emplace(folded, index);
  return index;
}

const IniText& IniSections::SectionText(int index) const {
  auto& read = read_[index];
  if (read) return *read;
  const qsizetype begin = index == 0 ? 0 : headers_[static_cast<size_t>(index - 1)].begin;
  const qsizetype end = static_cast<size_t>(index) < headers_.size()
                            ? headers_[static_cast<size_t>(index)].begin
                            : static_cast<qsizetype>(signature_.size);
  QByteArray bytes(end - begin, Qt::Uninitialized);
  for (qsizetype done = 0; done < bytes.size();) {
    const ssize_t got = ::pread(fd_.get(), bytes.data() + done,
                                static_cast<size_t>(bytes.size() - done), begin + done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw FileChangedSince();
    done += got;
  }
  // Read after the check, the status proves the bytes the file's as its headers were found:
  // a change in place since would have stamped a new status time.
  struct stat now {};
  if (::fstat(fd_.get(), &now) != 0 || !(FileSignature(now) == signature_))
    throw FileChangedSince();
  read = std::make_unique<const IniText>(std::move(bytes));
  return *read;
}

std::optional<QString> IniSections::Value(QStringView section, QStringView key) const {
  MutexLock lock(mutex_);
  const int index = FindSection(section);
  if (index < 0) return std::nullopt;
  // The section's own lines hold its header alone (or none, before the first header), so the
  // section read there is the one found here.
  return SectionText(index).Value(section, key);
}

int IniSections::SectionsRead() const {
  MutexLock lock(mutex_);
  return static_cast<int>(
      std::count_if(read_.begin(), read_.end(), [](const auto& r) { return r.second != nullptr; }));
}

}  // namespace lanvik::platform
