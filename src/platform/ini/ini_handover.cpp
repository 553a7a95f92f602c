// SPDX-License-Identifier: MIT
// Handing a written file on: its lines and sections are taken over from the file before the
// edit wherever the edit left them.
#include "platform/ini/ini_index.h"
#include "platform/ini/ini_lexer.h"
#include "platform/ini/ini_text.h"

#include <algorithm>
#include <optional>

namespace lanvik::platform {

namespace ini {

// One hand-over from an index to the index of the edited bytes, in its steps: each splice
// placed among the lines kept, then the sections and the look-ups moved past the edits. Any
// step that cannot show its part exact gives up, and the new bytes are read afresh.
class HandOver {
 public:
  HandOver(const IniIndex& before, IniIndex& after, bool localeText)
      REQUIRES(before.mutex_, after.mutex_)
      : out_(after.bytes_),
        d_(out_.constData()),
        count_(static_cast<int>(before.lines_.size())),
        localeText_(localeText) {
    after.lines_.reserve(before.lines_.size() + 8);
  }

  // Whether the new index is exact: every line and section where a fresh reading puts it.
  bool Run(const IniIndex& before, IniIndex& after, const std::vector<Splice>& splices)
      REQUIRES(before.mutex_, after.mutex_) {
    if (before.sections_.empty()) return false;
    for (const Splice& s : splices) {
      if (!Place(before, after, s)) return false;
    }
    Keep(before, after, count_);
    if (before.bytes_.size() + shift_ != out_.size()) return false;
    return MoveSections(before, after) && MoveLookUps(before, after);
  }

 private:
  // Where each splice's lines went, to find the old headers in the new lines.
  struct Placed {
    int first, last;         // the old lines
    int newFirst = 0;        // their first line in the new index
    int newEnd = 0;          // one past their last
    bool firstKept = false;  // the first line kept its text
  };

  // The old lines up to `upTo`, moved to where the old bytes now are.
  void Keep(const IniIndex& before, IniIndex& after, int upTo)
      REQUIRES(before.mutex_, after.mutex_) {
    if (shift_ == 0) {
      after.lines_.insert(after.lines_.end(), before.lines_.begin() + next_,
                          before.lines_.begin() + upTo);
    } else {
      // Copied and moved in one pass over the lines.
      for (auto l = before.lines_.begin() + next_; l != before.lines_.begin() + upTo; ++l)
        after.lines_.push_back({l->begin + shift_, l->end + shift_, l->next + shift_});
    }
    next_ = upTo;
  }

  // Where an old line began; past the lines split, where the unsplit bytes begin.
  qsizetype OldStart(const IniIndex& before, int line) const REQUIRES(before.mutex_) {
    return line < count_ ? before.lines_[static_cast<size_t>(line)].begin : before.splitAt_;
  }

  // The splice's new lines, after the old ones kept before it.
  bool Place(const IniIndex& before, IniIndex& after, const Splice& s)
      REQUIRES(before.mutex_, after.mutex_) {
    if (s.first < next_ || s.last < s.first || s.last > count_ || s.end < s.begin) return false;
    Keep(before, after, s.first);
    if (!StartsWhereTheOldLinesDid(before, s)) return false;
    if (localeText_ && !ValidInLocale(QByteArrayView(out_).sliced(s.begin, s.end - s.begin)))
      return false;
    Placed& p =
        placed_.emplace_back(Placed{s.first, s.last, static_cast<int>(after.lines_.size())});
    for (const RawLine& l : SplitLines(out_, s.begin, s.end))
      after.lines_.push_back({l.begin, l.end, l.next});
    p.newEnd = static_cast<int>(after.lines_.size());
    if (!HoldsNoNewHeader(before, after, p)) return false;
    if (!EndsBeforeTheNextOldLine(after, p, s)) return false;
    shift_ = s.end - OldStart(before, s.last);
    next_ = s.last;
    return true;
  }

  // The new lines start where the old ones did, after a line that ends, and not as the second
  // half of a CRLF.
  bool StartsWhereTheOldLinesDid(const IniIndex& before, const Splice& s) const
      REQUIRES(before.mutex_) {
    if (s.begin != OldStart(before, s.first) + shift_ || s.end > out_.size()) return false;
    if (s.first > 0) {
      const IniIndex::Stored& previous = before.lines_[static_cast<size_t>(s.first - 1)];
      if (previous.next == previous.end) return false;
    }
    return !(s.begin > 0 && s.begin < s.end && d_[s.begin - 1] == '\r' && d_[s.begin] == '\n');
  }

  // No header comes or goes, but a first line kept as it was may be one.
  bool HoldsNoNewHeader(const IniIndex& before, const IniIndex& after, Placed& p) const
      REQUIRES(before.mutex_, after.mutex_) {
    for (int i = p.newFirst; i < p.newEnd; ++i) {
      const IniIndex::Stored& l = after.lines_[static_cast<size_t>(i)];
      if (i == p.newFirst && p.first < p.last) {
        const IniIndex::Stored& was = before.lines_[static_cast<size_t>(p.first)];
        p.firstKept = QByteArrayView(d_ + l.begin, l.end - l.begin) ==
                      QByteArrayView(before.bytes_).sliced(was.begin, was.end - was.begin);
        if (p.firstKept) continue;
      }
      if (Classify(d_, l.begin, l.end).type == LineKind::Header) return false;
    }
    return true;
  }

  // The last new line ends before an old line follows, and not as half of a CRLF.
  bool EndsBeforeTheNextOldLine(const IniIndex& after, const Placed& p, const Splice& s) const
      REQUIRES(after.mutex_) {
    if (s.last >= count_ || p.newEnd == p.newFirst) return true;
    return after.lines_.back().next != after.lines_.back().end &&
           !(d_[s.end - 1] == '\r' && s.end < out_.size() && d_[s.end] == '\n');
  }

  // An old line's place among the new ones; -1 for one an edit changed.
  int Moved(int old) const {
    int by = 0;
    for (const Placed& p : placed_) {
      if (old < p.first) break;
      if (old < p.last) return old == p.first && p.firstKept ? p.newFirst : -1;
      by = p.newEnd - p.last;
    }
    return old + by;
  }

  // The sections, their headers and ends moved past the edits, and the index of their names.
  bool MoveSections(const IniIndex& before, IniIndex& after) REQUIRES(before.mutex_, after.mutex_) {
    after.sections_ = before.sections_;
    for (IniIndex::Section& section : after.sections_) {
      if (section.header >= 0 && (section.header = Moved(section.header)) < 0)
        return false;  // a header was edited away
      section.end =
          section.end < count_ ? Moved(section.end) : static_cast<int>(after.lines_.size());
      if (section.end < 0) return false;
    }
    // A copy of its own, whose names share no storage with the old index's (a QByteArray shares
    // its bytes with its copies, and the two indexes change theirs under two different mutexes).
    after.sectionIndex_.reserve(before.sectionIndex_.size());
    for (const auto& [name, index] : before.sectionIndex_)
      after.sectionIndex_.emplace(QByteArray(name.constData(), name.size()), index);
    return true;
  }

  // How far headers were looked for, and the bytes not yet split, moved.
  bool MoveLookUps(const IniIndex& before, IniIndex& after) REQUIRES(before.mutex_, after.mutex_) {
    // Headers not yet found lie after every edited line, and keep their place among the lines.
    if (before.scanned_ < before.lines_.size()) {
      const int at = Moved(static_cast<int>(before.scanned_));
      if (at < 0) return false;
      after.scanned_ = static_cast<size_t>(at);
    } else {
      after.scanned_ = after.lines_.size();
    }
    // The lines not yet split are the old ones, moved.
    after.splitAt_ = before.splitAt_ + shift_;
    return true;
  }

  const QByteArray& out_;
  const char* d_;
  const int count_;
  const bool localeText_;
  std::vector<Placed> placed_;
  qsizetype shift_ = 0;  // where the old bytes now are
  int next_ = 0;         // the first old line not yet taken over
};

std::unique_ptr<IniIndex> IniIndex::HandedOver(const QByteArray& after,
                                               const std::vector<Splice>& splices,
                                               bool localeText) const {
  std::unique_ptr<IniIndex> handed(new IniIndex(after, hasCr_));
  MutexLock lock(mutex_);
  // The new index is known to nobody else yet: its lock is taken to say what it guards.
  MutexLock afterLock(handed->mutex_);
  HandOver handOver(*this, *handed, localeText);
  if (!handOver.Run(*this, *handed, splices)) return nullptr;
  return handed;
}

}  // namespace ini

std::shared_ptr<const IniText> IniText::Edited(QByteArray bytes,
                                               const std::vector<Splice>& splices) const {
  // Lines are taken over only where the file is its own UTF-8 text, before and after: a
  // Shift_JIS file may turn UTF-8 with an edit, and a file valid in no encoding may turn valid.
  const bool ownText = encoding_ == FileEncoding::Utf8WithBom ||
                       (encoding_ == FileEncoding::Locale && !lenient_ && LocaleIsUtf8());
  if (exists_ && ownText && !splices.empty()) {
    if (std::unique_ptr<const ini::IniIndex> index =
            index_->HandedOver(bytes, splices, encoding_ == FileEncoding::Locale)) {
      // A struct with a private constructor cannot be made by make_shared.
      return std::shared_ptr<const IniText>(
          new IniText(std::move(bytes), encoding_, std::move(index)));
    }
  }
  return std::make_shared<const IniText>(std::move(bytes));
}

}  // namespace lanvik::platform
