// SPDX-License-Identifier: MIT
// Handing a written file on: its lines and sections are taken over from the file before the
// edit wherever the edit left them.
#include "platform/ini/ini_text.h"

#include "platform/ini/ini_lexer.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace lanvik::platform {

using namespace ini;

std::shared_ptr<const IniText> IniText::Edited(QByteArray bytes,
                                               const std::vector<Splice>& splices) const {
  // Lines are taken over only where the file is its own UTF-8 text, before and after: a
  // Shift_JIS file may turn UTF-8 with an edit, and a file valid in no encoding may turn valid.
  const bool ownText = encoding_ == FileEncoding::Utf8WithBom ||
                       (encoding_ == FileEncoding::Locale && !lenient_ && LocaleIsUtf8());
  if (exists_ && ownText && !splices.empty()) {
    auto after = std::make_shared<IniText>();
    after->bytes_ = std::move(bytes);
    if (TakeOver(*after, splices)) return after;
    bytes = std::move(after->bytes_);
  }
  return std::make_shared<const IniText>(std::move(bytes));
}

bool IniText::TakeOver(IniText& after, const std::vector<Splice>& splices) const {
  MutexLock lock(indexMutex_);
  // The new file is known to nobody else yet: its lock is taken to say what it guards.
  MutexLock afterLock(after.indexMutex_);
  if (sections_.empty()) return false;
  const QByteArray& out = after.bytes_;
  const char* d = out.constData();
  const int count = static_cast<int>(lines_.size());
  std::vector<Line>& lines = after.lines_;
  lines.reserve(lines_.size() + 8);
  // Where each splice's lines went, to find the old headers in the new lines.
  struct Placed {
    int first, last;         // the old lines
    int newFirst = 0;        // their first line in `after`
    int newEnd = 0;          // one past their last
    bool firstKept = false;  // the first line kept its text
  };
  std::vector<Placed> placed;
  qsizetype shift = 0;  // where the old bytes now are
  int next = 0;         // the first old line not yet taken over
  const auto keep = [&](int upTo) REQUIRES(indexMutex_, after.indexMutex_) {
    if (shift == 0) {
      lines.insert(lines.end(), lines_.begin() + next, lines_.begin() + upTo);
    } else {
      // Copied and moved in one pass over the lines.
      for (auto l = lines_.begin() + next; l != lines_.begin() + upTo; ++l)
        lines.push_back({l->begin + shift, l->end + shift, l->next + shift, l->textBegin + shift,
                         l->textEnd + shift});
    }
    next = upTo;
  };
  const auto oldStart = [&](int line) REQUIRES(indexMutex_) {
    return line < count ? lines_[static_cast<size_t>(line)].begin : splitAt_;
  };
  for (const Splice& s : splices) {
    if (s.first < next || s.last < s.first || s.last > count || s.end < s.begin) return false;
    keep(s.first);
    // The new lines start where the old ones did, after a line that ends.
    if (s.begin != oldStart(s.first) + shift || s.end > out.size()) return false;
    if (s.first > 0 && lines_[static_cast<size_t>(s.first - 1)].next ==
                           lines_[static_cast<size_t>(s.first - 1)].end)
      return false;
    if (s.begin > 0 && s.begin < s.end && d[s.begin - 1] == '\r' && d[s.begin] == '\n')
      return false;
    if (encoding_ == FileEncoding::Locale &&
        !ValidInLocale(QByteArrayView(out).sliced(s.begin, s.end - s.begin)))
      return false;
    Placed& p = placed.emplace_back(Placed{s.first, s.last, static_cast<int>(lines.size())});
    for (const RawLine& l : SplitLines(out, s.begin, s.end))
      lines.push_back({l.begin, l.end, l.next, l.begin, l.end});
    p.newEnd = static_cast<int>(lines.size());
    // No header comes or goes, but a first line kept as it was may be one.
    for (int i = p.newFirst; i < p.newEnd; ++i) {
      const Line& l = lines[static_cast<size_t>(i)];
      if (i == p.newFirst && s.first < s.last) {
        const Line& was = lines_[static_cast<size_t>(s.first)];
        p.firstKept = QByteArrayView(d + l.begin, l.end - l.begin) ==
                      QByteArrayView(bytes_).sliced(was.begin, was.end - was.begin);
        if (p.firstKept) continue;
      }
      if (Classify(d, l.begin, l.end).type == LineKind::Header) return false;
    }
    // The last new line ends before an old line follows, and not as half of a CRLF.
    if (s.last < count && p.newEnd > p.newFirst &&
        (lines.back().next == lines.back().end ||
         (d[s.end - 1] == '\r' && s.end < out.size() && d[s.end] == '\n')))
      return false;
    shift = s.end - oldStart(s.last);
    next = s.last;
  }
  keep(count);
  if (bytes_.size() + shift != out.size()) return false;

  // An old line's place among the new ones; -1 for one an edit changed.
  const auto moved = [&](int old) {
    int by = 0;
    for (const Placed& p : placed) {
      if (old < p.first) break;
      if (old < p.last) return old == p.first && p.firstKept ? p.newFirst : -1;
      by = p.newEnd - p.last;
    }
    return old + by;
  };
  after.sections_ = sections_;
  for (Section& section : after.sections_) {
    if (section.header >= 0 && (section.header = moved(section.header)) < 0)
      return false;  // a header was edited away
    section.end = section.end < count ? moved(section.end) : static_cast<int>(lines.size());
    if (section.end < 0) return false;
  }
  // A copy of its own, not one shared with this file's: a QHash shares its storage with its
  // copies until one of them is changed, and the two files change theirs under two different
  // mutexes, so the shared storage would be read by one while the other's thread changes it.
  after.sectionIndex_.reserve(sectionIndex_.size());
  for (auto it = sectionIndex_.cbegin(); it != sectionIndex_.cend(); ++it)
    after.sectionIndex_.insert(it.key(), it.value());
  // Headers not yet found lie after every edited line, and keep their place among the lines.
  if (scanned_ < lines_.size()) {
    const int at = moved(static_cast<int>(scanned_));
    if (at < 0) return false;
    after.scanned_ = static_cast<size_t>(at);
  } else {
    after.scanned_ = lines.size();
  }
  // The lines not yet split are the old ones, moved.
  after.splitAt_ = splitAt_ + shift;
  after.hasCr_ = hasCr_;
  after.exists_ = true;
  after.origin_ = Origin::TakenOver;
  after.encoding_ = encoding_;
  after.text_ = out;
  after.lineEnd_ = FirstLineEnd(out);
  return true;
}

}  // namespace lanvik::platform
