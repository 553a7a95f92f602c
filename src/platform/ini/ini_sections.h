// SPDX-License-Identifier: MIT
#pragma once

// A settings file known by its section headers, each section read from the file when it is
// first asked for: a start that reads COMMON and one executable's section of a file of a
// thousand holds those two and the headers, not the file.
#include "platform/ini/ini_text.h"
#include "platform/system/fd.h"
#include "platform/system/thread_safety.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <sys/stat.h>

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace lanvik::platform {

// What tells one state of a file from another: a replaced file has a new inode, an edited one a
// new size or modification time, and any change a new status time.
struct FileSignature {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  timespec ctime{};

  explicit FileSignature(const struct stat& st)
      : dev(st.st_dev), ino(st.st_ino), size(st.st_size), mtime(st.st_mtim), ctime(st.st_ctim) {}
  bool operator==(const FileSignature& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
           ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

// A section that could not be read as the file was when its headers were found: the file was
// changed in place since, or its read failed. The read is to be made again, from the file as
// it is now.
struct FileChangedSince : std::exception {
  [[nodiscard]] const char* what() const noexcept override {
    return "the settings file changed while it was read";
  }
};

class IniSections final : public IniReading {
 public:
  // The headers of the open file (at its start), found in one pass over it a piece at a time.
  // Nothing, with the file's offset anywhere, when the file is one to be read whole: not UTF-8
  // in a UTF-8 locale, valid throughout and without a byte-order mark (a file in another
  // encoding is decoded whole). `failed`: the file could not be read. Throws bad_alloc when the
  // memory runs out, or when it would not hold the whole file as a write reads it: such a file
  // is one that cannot be read, whatever a read of one section would need.
  static std::unique_ptr<const IniSections> Scan(Fd& fd, const struct stat& status, bool& failed);

  IniSections(const IniSections&) = delete;
  IniSections& operator=(const IniSections&) = delete;

  // Throws FileChangedSince when the key's section, read now, is not what the file held when
  // its headers were found.
  [[nodiscard]] std::optional<QString> Value(QStringView section, QStringView key) const override;

  // How many sections have been read so far.
  [[nodiscard]] int SectionsRead() const EXCLUDES(mutex_);

 private:
  struct Header {
    qsizetype begin = 0;   // the header line's first byte
    qsizetype nameAt = 0;  // its name as the file holds it, blanks trimmed, in `names_`
    qsizetype nameSize = 0;
  };
  IniSections(Fd& fd, const struct stat& status, std::vector<Header> headers, QByteArray names);

  // The first section of the name, or -1: 0 is the lines before the first header, i the
  // section of header i - 1.
  [[nodiscard]] int FindSection(QStringView section) const REQUIRES(mutex_);
  // The section's lines, from its header up to the next header, as a file of their own.
  [[nodiscard]] const IniText& SectionText(int index) const REQUIRES(mutex_);

  const Fd fd_;  // the file whose headers were found, read from when a section is asked for
  const FileSignature signature_;
  const std::vector<Header> headers_;
  const QByteArray names_;  // the headers' names, one after another
  mutable Mutex mutex_;
  // The sections read, by index, and the names looked up (folded), with their sections.
  mutable std::map<int, std::unique_ptr<const IniText>> read_ GUARDED_BY(mutex_);
  mutable std::map<QByteArray, int> found_ GUARDED_BY(mutex_);
};

}  // namespace lanvik::platform
