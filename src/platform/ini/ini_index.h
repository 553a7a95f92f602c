// SPDX-License-Identifier: MIT
#pragma once

// The index of a settings file's lines and sections, found from the top as far as reads ask,
// and handed on to the file a write makes of it.
#include "platform/system/thread_safety.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringView>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace lanvik::platform::ini {

// Lines [first, last) of a file that an edit turned into the bytes [begin, end) of the new
// file; every other line kept its bytes.
struct Splice {
  int first = 0, last = 0;
  qsizetype begin = 0, end = 0;
};

// The lines and sections found so far, as byte positions, and the index of section names:
// what an index handed on must share with one of the same bytes made afresh.
struct Layout {
  std::vector<std::array<qsizetype, 5>> lines;  // begin, end, next, textBegin, textEnd
  std::vector<std::pair<int, int>> sections;    // header, end
  std::map<QByteArray, int> index;              // folded name -> its first section
  bool operator==(const Layout&) const = default;
};

// The lines of a file's bytes, its sections and the index of their names, each found as reads
// need it. The bytes and their text as UTF-8 never change; what is found is found under the
// index's own mutex, so that the window and a thread reading ahead can share one file.
class IniIndex {
 public:
  struct Line {
    qsizetype begin = 0;      // first byte of the line in the bytes
    qsizetype end = 0;        // one past its last byte, the line end excluded
    qsizetype next = 0;       // first byte of the following line
    qsizetype textBegin = 0;  // the same line in the text
    qsizetype textEnd = 0;
  };
  struct Key {
    int line = 0;
    qsizetype valueBegin = 0;  // the trimmed value in the text
    qsizetype valueEnd = 0;
  };
  struct Section {
    int header = -1;  // -1: the lines before the first header
    int end = 0;      // one past its last line: the next header, or the end of the file
  };

  // The bytes from `start` (after any byte-order mark). `text` is their text as UTF-8: the same
  // bytes for a UTF-8 file, whose lines are split only as far as reads need them; any other
  // file's lines are split whole now, in both.
  IniIndex(QByteArray bytes, QByteArray text, qsizetype start);
  IniIndex(const IniIndex&) = delete;
  IniIndex& operator=(const IniIndex&) = delete;

  [[nodiscard]] const QByteArray& bytes() const { return bytes_; }
  [[nodiscard]] const QByteArray& text() const { return text_; }
  // Whether the text is the bytes themselves (a UTF-8 file).
  [[nodiscard]] bool textIsBytes() const { return text_.constData() == bytes_.constData(); }

  // The first section of the name, or -1. Names match without regard to letter case or
  // surrounding blanks; the name last asked for is known without folding it again.
  [[nodiscard]] int FindSection(QStringView section) const EXCLUDES(mutex_);
  // A section FindSection() gave, whose end is known.
  [[nodiscard]] Section SectionAt(int index) const EXCLUDES(mutex_);
  // The first key of the folded name in the section.
  [[nodiscard]] std::optional<Key> FindKey(int section, const QByteArray& folded) const
      EXCLUDES(mutex_);
  // Finds every section header now, so that no later read scans for one.
  void FindAllSections() const EXCLUDES(mutex_);

  // A line found already.
  [[nodiscard]] Line LineFound(int line) const EXCLUDES(mutex_);
  // The last line found: after a look-up that found no section, the file's last line.
  [[nodiscard]] std::optional<Line> LastLine() const EXCLUDES(mutex_);
  // The lines of a section found, and its bytes: from its header up to the next header.
  struct Span {
    std::vector<Line> lines;
    qsizetype begin = 0, end = 0;
  };
  [[nodiscard]] Span SpanOf(const Section& section) const EXCLUDES(mutex_);

  // What is found so far; `whole`: every line split and every header found first.
  [[nodiscard]] Layout LayoutFound(bool whole) const EXCLUDES(mutex_);

  // The index of the bytes an edit of this index's bytes made (`after`), its lines and sections
  // taken over from this one wherever the edit left them, so that a write does not split and
  // index the whole file again. Null where that cannot be shown exact: then the new bytes are
  // to be read afresh. `localeText`: the new lines must be valid in the locale's encoding to be
  // taken as UTF-8 text.
  [[nodiscard]] std::unique_ptr<IniIndex> HandedOver(const QByteArray& after,
                                                     const std::vector<Splice>& splices,
                                                     bool localeText) const EXCLUDES(mutex_);

 private:
  friend class HandOver;
  // An index of the bytes with nothing found yet, to be filled by a hand-over.
  IniIndex(QByteArray bytes, bool hasCr) : bytes_(std::move(bytes)), text_(bytes_), hasCr_(hasCr) {}

  // Splits the line after the last one found; false at the end of the file.
  bool SplitNext() const REQUIRES(mutex_);
  // The section before the first header, once any section is looked for.
  void StartSections() const REQUIRES(mutex_);
  // Goes on until the first section of the name `wanted` is found and its end is known (the
  // next header, or the end of the file); without a name, until the next header.
  void FindHeaders(const QByteArray* wanted) const REQUIRES(mutex_);

  const QByteArray bytes_;
  const QByteArray text_;  // the lines as UTF-8, byte-order mark dropped
  bool hasCr_ = false;     // whether the bytes after splitAt_ may hold a CR
  // The lines and sections, found from the top as far as reads and writes have needed (up to
  // line scanned_; the last section found may go on beyond it). A UTF-8 file is split into lines
  // only that far, up to byte splitAt_. Each section's keys are indexed once it is read more
  // than a few times, since a read of one key needs no other section's.
  mutable Mutex mutex_;
  // A line as it is kept: a UTF-8 file's text is its bytes, so its lines' places in the text
  // are their places in the bytes, and only a file read in another encoding keeps those of its
  // text beside (textLines_), which saves 16 bytes of each line of the usual file.
  struct Stored {
    qsizetype begin = 0, end = 0, next = 0;
  };
  mutable std::vector<Stored> lines_ GUARDED_BY(mutex_);
  std::vector<std::pair<qsizetype, qsizetype>> textLines_;  // set by the constructor alone
  // Line `i` found, with its place in the text.
  [[nodiscard]] Line At(size_t i) const REQUIRES(mutex_) {
    const Stored& l = lines_[i];
    if (textLines_.empty()) return {l.begin, l.end, l.next, l.begin, l.end};
    return {l.begin, l.end, l.next, textLines_[i].first, textLines_[i].second};
  }
  mutable qsizetype splitAt_ GUARDED_BY(mutex_) = 0;
  mutable size_t scanned_ GUARDED_BY(mutex_) = 0;
  mutable std::vector<Section> sections_ GUARDED_BY(mutex_);
  // The indexes are standard maps: a QHash of this Qt ends the program when memory runs out
  // while it inserts (its insertion is noexcept), where a standard map throws bad_alloc and
  // stays as it was, which the reads turn into a file that cannot be read.
  struct NameHash {
    size_t operator()(const QByteArray& name) const noexcept { return qHash(name); }
  };
  // folded name -> the first section of that name
  mutable std::unordered_map<QByteArray, int, NameHash> sectionIndex_ GUARDED_BY(mutex_);
  // the name last looked up, as it was given
  mutable std::optional<QString> lastSection_ GUARDED_BY(mutex_);
  mutable int lastSectionIndex_ GUARDED_BY(mutex_) = -1;
  using KeyMap = std::unordered_map<QByteArray, Key, NameHash>;  // folded name -> first key
  struct SectionKeys {
    int reads = 0;  // reads that looked through the section
    std::optional<KeyMap> index;
  };
  static constexpr int kReadsBeforeIndex = 2;
  mutable std::unordered_map<int, SectionKeys> keys_ GUARDED_BY(mutex_);
};

}  // namespace lanvik::platform::ini

namespace lanvik::platform {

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
