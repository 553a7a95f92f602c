// SPDX-License-Identifier: MIT
#include "platform/ini/ini_index.h"

#include "platform/ini/ini_lexer.h"

#include <algorithm>
#include <cstring>

namespace lanvik::platform {

using namespace ini;

namespace {

// The Windows program compares full-width Latin letters with their case, as it folds only the
// one-byte letters of its code page; every other letter folds.
QChar FoldChar(QChar c) {
  if (c.unicode() >= 0xFF00 && c.unicode() <= 0xFFEF) return c;
  return c.toCaseFolded();
}

}  // namespace

QByteArray FoldName(QStringView name) {
  const QStringView t = Trimmed(name);
  // Names are nearly always ASCII: they fold byte by byte, without a QString between.
  QByteArray ascii(t.size(), Qt::Uninitialized);
  qsizetype i = 0;
  for (; i < t.size() && t[i].unicode() < 0x80; ++i) {
    ascii[i] = LowerAscii(static_cast<char>(t[i].unicode()));
  }
  if (i == t.size()) return ascii;
  // Folded in place: one character folds to one.
  QString folded = t.toString();
  for (QChar& c : folded) c = FoldChar(c);
  return folded.toUtf8();
}

bool SameName(QStringView a, QStringView b) {
  const QStringView x = ini::Trimmed(a), y = ini::Trimmed(b);
  // A name folds character by character: names of other lengths differ without folding.
  return x.size() == y.size() && FoldName(x) == FoldName(y);
}

namespace ini {

QByteArray FoldUtf8(QByteArrayView name) {
  const QByteArrayView t = Trimmed(name);
  if (IsAscii(t)) return t.toByteArray().toLower();
  return FoldName(QString::fromUtf8(t));
}

bool NameMatches(QByteArrayView name, const QByteArray& folded) {
  const QByteArrayView t = Trimmed(name);
  // Byte by byte, ASCII letters lowered, as far as the two agree: up to there they hold the
  // same characters, each folded already in `folded`. Where both then hold an ASCII byte, a
  // character that folds to another begins there: the names differ, without folding the
  // rest (names that share a long prefix beyond ASCII, as paths of one folder do).
  const qsizetype n = std::min(t.size(), folded.size());
  qsizetype i = 0;
  while (i < n && LowerAscii(t[i]) == folded[i]) ++i;
  if (i == t.size() && i == folded.size()) return true;
  if (i < n && static_cast<unsigned char>(t[i]) < 0x80 &&
      static_cast<unsigned char>(folded[i]) < 0x80)
    return false;
  if (IsAscii(t)) return false;  // an ASCII name folds to itself lowered
  return FoldUtf8(t) == folded;
}

}  // namespace ini

}  // namespace lanvik::platform

namespace lanvik::platform::ini {

IniIndex::IniIndex(QByteArray bytes, QByteArray text, qsizetype start)
    : bytes_(std::move(bytes)), text_(std::move(text)) {
  // Only a constructor splits, before anyone else knows the file; the lock costs little.
  MutexLock lock(mutex_);
  // Lines are matched on UTF-8 text: for UTF-8 files that is the file itself, whose lines are
  // split as the headers are looked for. A start reads two sections near the top of the file,
  // and leaves the rest of a large file unsplit.
  if (textIsBytes()) {
    splitAt_ = start;
    hasCr_ = std::memchr(bytes_.constData() + start, '\r',
                         static_cast<size_t>(bytes_.size() - start)) != nullptr;
    // The room for every line is taken now: a file whose lines are too many for the memory
    // there is then cannot be read here, as a whole, rather than failing some later read deep
    // down the file.
    const QByteArrayView rest = QByteArrayView(bytes_).sliced(start);
    lines_.reserve(static_cast<size_t>(rest.count('\n') + (hasCr_ ? rest.count('\r') : 0) + 1));
    return;
  }
  const std::vector<RawLine> raw = SplitLines(bytes_, start);
  const std::vector<RawLine> lines = SplitLines(text_, 0);
  const size_t count = std::min(raw.size(), lines.size());
  lines_.resize(count);
  textLines_.resize(count);
  for (size_t i = 0; i < count; ++i) {
    lines_[i] = {raw[i].begin, raw[i].end, raw[i].next};
    textLines_[i] = {lines[i].begin, lines[i].end};
  }
  splitAt_ = bytes_.size();
}

bool IniIndex::SplitNext() const {
  if (splitAt_ >= bytes_.size()) return false;
  const RawLine l = LineAt(bytes_.constData(), splitAt_, bytes_.size(), hasCr_);
  lines_.push_back({l.begin, l.end, l.next});
  splitAt_ = l.next;
  return true;
}

// Headers are found as reads need them, from the top: a start reads COMMON and one executable's
// section, near the top of the file, and finds no other header.
void IniIndex::FindHeaders(const QByteArray* wanted) const {
  const char* d = text_.constData();
  bool found = false;
  while (scanned_ < lines_.size() || SplitNext()) {
    const size_t i = scanned_;
    const Line line = At(i);
    qsizetype p = line.textBegin;
    while (p < line.textEnd && IsBlank(d[p])) ++p;
    const LineKind k = p == line.textEnd || d[p] != '['  // only a header starts with "["
                           ? LineKind{}
                           : Classify(d, line.textBegin, line.textEnd);
    if (k.type != LineKind::Header) {
      ++scanned_;
      continue;
    }
    // What may run out of memory comes first: a header is counted found, and its section
    // added, only once it is in the index, so a read that fails leaves the index whole.
    const QByteArray name = FoldUtf8(k.name);
    if (sections_.size() == sections_.capacity()) sections_.reserve(sections_.size() * 2 + 16);
    // Only the first of equal names counts.
    const bool first = sectionIndex_.emplace(name, static_cast<int>(sections_.size())).second;
    sections_.back().end = static_cast<int>(i);
    // Until the next header is found, the section goes on to the last line found.
    sections_.push_back({static_cast<int>(i), static_cast<int>(lines_.size())});
    ++scanned_;
    if (found || !wanted) return;
    found = first && name == *wanted;
  }
  sections_.back().end = static_cast<int>(lines_.size());  // the last section ends the file
}

void IniIndex::StartSections() const {
  if (!sections_.empty()) return;
  // The lines before the first header form the section without a name, which therefore always
  // comes first of all sections named "".
  sections_.push_back({-1, static_cast<int>(lines_.size())});
  sectionIndex_.emplace(QByteArray(), 0);
}

void IniIndex::FindAllSections() const {
  MutexLock lock(mutex_);
  StartSections();  // the lines before the first header, and the index begun
  while (scanned_ < lines_.size() || SplitNext()) FindHeaders(nullptr);
}

namespace {

template <typename Index>
int IndexOf(const Index& index, const QByteArray& name) {
  const auto it = index.find(name);
  return it == index.end() ? -1 : it->second;
}

}  // namespace

int IniIndex::FindSection(QStringView section) const {
  MutexLock lock(mutex_);
  // Reads come in runs of one section (a list of 21 options, the five flags): the name last
  // asked for is known without folding it again.
  if (section == lastSection_) return lastSectionIndex_;
  StartSections();
  const QByteArray folded = FoldName(section);
  int index = IndexOf(sectionIndex_, folded);
  if (index < 0) {
    FindHeaders(&folded);
    index = IndexOf(sectionIndex_, folded);
  } else if (index == static_cast<int>(sections_.size()) - 1) {
    FindHeaders(nullptr);  // where it ends
  }
  lastSection_ = section.toString();
  lastSectionIndex_ = index;
  return index;
}

Layout IniIndex::LayoutFound(bool whole) const {
  MutexLock lock(mutex_);
  if (whole) {
    StartSections();
    const QByteArray none("\n");  // no header's name: the headers are looked for to the end
    FindHeaders(&none);
  }
  Layout layout;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Line l = At(i);
    layout.lines.push_back({l.begin, l.end, l.next, l.textBegin, l.textEnd});
  }
  for (const Section& s : sections_) layout.sections.emplace_back(s.header, s.end);
  for (const auto& [name, index] : sectionIndex_) layout.index.emplace(name, index);
  return layout;
}

IniIndex::Section IniIndex::SectionAt(int index) const {
  MutexLock lock(mutex_);
  return sections_[static_cast<size_t>(index)];
}

std::optional<IniIndex::Key> IniIndex::FindKey(int section, const QByteArray& folded) const {
  MutexLock lock(mutex_);
  SectionKeys& keys = keys_[section];
  const Section& s = sections_[static_cast<size_t>(section)];
  const char* d = text_.constData();
  // A section read only a few times since the file was read (as after a write) is looked
  // through, which costs less than indexing it; one read more often gets an index of its keys.
  if (!keys.index && ++keys.reads <= kReadsBeforeIndex) {
    for (int i = s.header + 1; i < s.end; ++i) {
      const Line line = At(static_cast<size_t>(i));
      const LineKind k = Classify(d, line.textBegin, line.textEnd);
      if (k.type == LineKind::Key && NameMatches(k.name, folded))
        return Key{i, k.valueBegin, k.valueEnd};
    }
    return std::nullopt;
  }
  if (!keys.index) {
    // Made whole before it is kept: memory that runs out part-way leaves no index.
    KeyMap index;
    for (int i = s.header + 1; i < s.end; ++i) {
      const Line line = At(static_cast<size_t>(i));
      const LineKind k = Classify(d, line.textBegin, line.textEnd);
      if (k.type != LineKind::Key) continue;
      index.emplace(FoldUtf8(k.name), Key{i, k.valueBegin, k.valueEnd});  // the first counts
    }
    keys.index = std::move(index);
  }
  const auto it = keys.index->find(folded);
  if (it == keys.index->end()) return std::nullopt;
  return it->second;
}

IniIndex::Line IniIndex::LineFound(int line) const {
  MutexLock lock(mutex_);
  return At(static_cast<size_t>(line));
}

std::optional<IniIndex::Line> IniIndex::LastLine() const {
  MutexLock lock(mutex_);
  if (lines_.empty()) return std::nullopt;
  return At(lines_.size() - 1);
}

IniIndex::Span IniIndex::SpanOf(const Section& s) const {
  MutexLock lock(mutex_);
  Span span;
  span.lines.reserve(static_cast<size_t>(s.end - s.header));
  for (int i = s.header; i < s.end; ++i) span.lines.push_back(At(static_cast<size_t>(i)));
  span.begin = lines_[static_cast<size_t>(s.header)].begin;
  // A section whose end is the last line found ends the file.
  span.end = s.end < static_cast<int>(lines_.size()) ? lines_[static_cast<size_t>(s.end)].begin
                                                     : bytes_.size();
  return span;
}

}  // namespace lanvik::platform::ini
