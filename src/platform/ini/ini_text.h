// SPDX-License-Identifier: MIT
#pragma once

#include "platform/system/codec.h"
#include "platform/system/thread_safety.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringView>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace lanvik::platform {

// What a write of the settings file came to, from the edit of its bytes up to the program.
enum class ProfileWrite {
  Written,    // the file holds the value now
  Unchanged,  // the key already held the value: the file was not touched
  Refused,    // text that could add lines or sections to the file: nothing was tried
  Failed,     // the file could not be read, written or replaced, or cannot hold the text
};

class IniText;

// An edit of a file's bytes: its outcome and, when it changed the file, the new file. Several
// writes that changed the file while one of them could not be held are Failed, with the file
// that holds the others.
struct IniEdit {
  ProfileWrite outcome = ProfileWrite::Unchanged;
  // The new file, ready to be read and written again; null when nothing is to be stored.
  std::shared_ptr<const IniText> after;
};

// One key write of several; a removal takes the key's line out of the file, as the Windows
// profile functions do for a write without a value.
struct KeyWrite {
  QString section;
  QString key;
  QString value;
  bool remove = false;
};

// A settings file's bytes, read the way the Windows profile functions read them, and edited
// one key at a time so that every line not written keeps its bytes.
class IniText {
 public:
  // An absent file: no sections, and a write creates the file with LF line ends.
  IniText();
  explicit IniText(QByteArray bytes);
  IniText(const IniText&) = delete;
  IniText& operator=(const IniText&) = delete;

  // The stored text of the key: the first such key of the first such section, with blanks and
  // tabs trimmed, cut at a NUL; quotes are left in place. Nothing when the section or key is
  // missing. Names match without regard to letter case or surrounding blanks.
  [[nodiscard]] std::optional<QString> Value(QStringView section, QStringView key) const;

  // Whether the file already holds what the write would store: the key reads as the value (or,
  // for a removal, is not there).
  [[nodiscard]] bool Holds(const KeyWrite& write) const;

  // Whether a write of this text is refused whatever the file holds: a line break or NUL
  // anywhere, an empty section or key, "=" in the key, or a key line that would read as a
  // section header.
  [[nodiscard]] static bool Refuses(QStringView section, QStringView key, QStringView value);

  // The file with the key set to the value (written as it is, after "=").
  [[nodiscard]] IniEdit Write(QStringView section, QStringView key, QStringView value) const;
  // The file without the key's line; Unchanged when there is no such key. Refused as a write
  // of the names would be.
  [[nodiscard]] IniEdit Remove(QStringView section, QStringView key) const;

  // The file after the writes, one after another in their order; refused ones are left out.
  // Each section they touch is edited on its own, so the cost grows with the sections touched
  // rather than with the file.
  [[nodiscard]] IniEdit WriteAll(const std::vector<KeyWrite>& writes) const;

  // Finds every section header now, so that no later read scans for one: a thread that reads
  // the file ahead of the window does this in its stead.
  void FindAllSections() const EXCLUDES(indexMutex_);

  [[nodiscard]] const QByteArray& bytes() const { return bytes_; }
  [[nodiscard]] FileEncoding encoding() const { return encoding_; }

  // How the text came to be: read from its bytes, or handed on by a write with its lines and
  // sections taken over from the file before the edit.
  enum class Origin { Read, TakenOver };
  [[nodiscard]] Origin origin() const { return origin_; }

  // The lines and sections found so far, as byte positions, and the index of section names:
  // what a file handed on must share with the same bytes read afresh.
  struct Layout {
    std::vector<std::array<qsizetype, 5>> lines;  // begin, end, next, textBegin, textEnd
    std::vector<std::pair<int, int>> sections;    // header, end
    std::map<QByteArray, int> index;              // folded name -> its first section
    bool operator==(const Layout&) const = default;
  };
  // `whole`: every line split and every header found first, as no read needs.
  [[nodiscard]] Layout LayoutFound(bool whole) const EXCLUDES(indexMutex_);

 private:
  struct Line {
    qsizetype begin = 0;      // first byte of the line in bytes_
    qsizetype end = 0;        // one past its last byte, the line end excluded
    qsizetype next = 0;       // first byte of the following line
    qsizetype textBegin = 0;  // the same line in text_
    qsizetype textEnd = 0;
  };
  struct Key {
    int line = 0;
    qsizetype valueBegin = 0;  // the trimmed value in text_
    qsizetype valueEnd = 0;
  };
  struct Section {
    int header = -1;  // -1: the lines before the first header
    int end = 0;      // one past its last line: the next header, or the end of the file
  };
  using KeyMap = QHash<QByteArray, Key>;  // folded name -> the first key of that name

  // Lines [first, last) of a file that an edit turned into the bytes [begin, end) of the new
  // file; every other line kept its bytes.
  struct Splice {
    int first = 0, last = 0;
    qsizetype begin = 0, end = 0;
  };

  // Finds the lines, from the first byte after any byte-order mark: a UTF-8 file's as reads
  // need them (SplitNext), any other file's at once.
  void Split() EXCLUDES(indexMutex_);
  // Under indexMutex_: splits the line after the last one found; false at the end of the file.
  bool SplitNext() const REQUIRES(indexMutex_);
  // The file after an edit of this one. Its lines and sections are taken over from this file
  // wherever the edit left them, so that a write does not split and index the whole file
  // again; a file where that cannot be shown exact is read afresh.
  [[nodiscard]] std::shared_ptr<const IniText> Edited(QByteArray bytes,
                                                      const std::vector<Splice>& splices) const;
  // Locks this file's index, then the new file's (which nobody else knows yet).
  [[nodiscard]] bool TakeOver(IniText& after, const std::vector<Splice>& splices) const
      EXCLUDES(indexMutex_);
  // Under indexMutex_: the section before the first header, once any section is looked for.
  void StartSections() const REQUIRES(indexMutex_);
  // Whether the file after a write of this one reads every line it kept as this one reads it.
  [[nodiscard]] bool KeepsItsReading(const IniText& after) const;
  // The first section of the name, or -1.
  [[nodiscard]] int FindSection(QStringView section) const EXCLUDES(indexMutex_);
  void FindHeaders(const QByteArray* wanted) const REQUIRES(indexMutex_);
  // A section FindSection() gave, whose end is known.
  [[nodiscard]] Section SectionAt(int index) const EXCLUDES(indexMutex_);
  // The first key of the folded name in the section.
  [[nodiscard]] std::optional<Key> FindKey(int section, const QByteArray& folded) const
      EXCLUDES(indexMutex_);
  // The writes to sections the file has (by index, in file order), each section edited as its
  // lines and put back in its place; null when they change nothing. `failed` is set when a
  // text cannot be held by the file's encoding.
  using SectionWrites = std::vector<std::pair<int, std::vector<const KeyWrite*>>>;
  [[nodiscard]] std::shared_ptr<const IniText> WriteSections(const SectionWrites& touched,
                                                             bool& failed) const;

  QByteArray bytes_;
  bool exists_ = false;
  Origin origin_ = Origin::Read;
  FileEncoding encoding_ = FileEncoding::Locale;
  bool lenient_ = false;  // valid in no encoding, read as the locale's
  QByteArray lineEnd_ = "\n";
  QByteArray text_;  // the lines as UTF-8, byte-order mark dropped
  // The lines and sections, found from the top as far as reads and writes have needed (up to
  // line scanned_; the last section found may go on beyond it). A UTF-8 file is split into lines
  // only that far, up to byte splitAt_; any other file is split whole when it is read. Each
  // section's keys are indexed once it is read more than a few times, since a read of one key
  // needs no other section's. All of it is taken and read under indexMutex_.
  mutable Mutex indexMutex_;
  mutable std::vector<Line> lines_ GUARDED_BY(indexMutex_);
  mutable qsizetype splitAt_ GUARDED_BY(indexMutex_) = 0;
  bool hasCr_ = false;  // whether the bytes after splitAt_ may hold a CR
  mutable size_t scanned_ GUARDED_BY(indexMutex_) = 0;
  mutable std::vector<Section> sections_ GUARDED_BY(indexMutex_);
  // folded name -> the first section of that name
  mutable QHash<QByteArray, int> sectionIndex_ GUARDED_BY(indexMutex_);
  // the name last looked up, as it was given
  mutable std::optional<QString> lastSection_ GUARDED_BY(indexMutex_);
  mutable int lastSectionIndex_ GUARDED_BY(indexMutex_) = -1;
  struct SectionKeys {
    int reads = 0;  // reads that looked through the section
    std::optional<KeyMap> index;
  };
  static constexpr int kReadsBeforeIndex = 2;
  mutable std::unordered_map<int, SectionKeys> keys_ GUARDED_BY(indexMutex_);
};

// The form in which names are compared: blanks and tabs around them dropped, letter case
// folded.
[[nodiscard]] QByteArray FoldName(QStringView name);
// Whether two names are the same name, compared in that form.
[[nodiscard]] bool SameName(QStringView a, QStringView b);

namespace ini {
// A name as the file holds it (UTF-8), in the form in which names are compared.
[[nodiscard]] QByteArray FoldUtf8(QByteArrayView name);
// Compares a name as the file holds it with a folded one; ASCII names need no allocation.
[[nodiscard]] bool NameMatches(QByteArrayView name, const QByteArray& folded);
}  // namespace ini

}  // namespace lanvik::platform
