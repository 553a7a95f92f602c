#include "platform/ini_text.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace lanvik::platform {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsBlank(QChar c) {
  return c == u' ' || c == u'\t';
}

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// The first line end of the file, the one its new lines take; LF when no line has one.
template <typename Lines>
QByteArray FirstLineEnd(const QByteArray& bytes, const Lines& lines) {
  for (const auto& l : lines) {
    if (l.next > l.end) return bytes.mid(l.end, l.next - l.end);
  }
  return "\n";
}

QByteArrayView Trimmed(QByteArrayView v) {
  qsizetype b = 0, e = v.size();
  while (b < e && IsBlank(v[b])) ++b;
  while (e > b && IsBlank(v[e - 1])) --e;
  return v.sliced(b, e - b);
}

QStringView Trimmed(QStringView v) {
  qsizetype b = 0, e = v.size();
  while (b < e && IsBlank(v[b])) ++b;
  while (e > b && IsBlank(v[e - 1])) --e;
  return v.sliced(b, e - b);
}

// The Windows program compares full-width Latin letters with their case, as it folds only the
// one-byte letters of its code page; every other letter folds.
QChar FoldChar(QChar c) {
  if (c.unicode() >= 0xFF00 && c.unicode() <= 0xFFEF) return c;
  return c.toCaseFolded();
}

QByteArray FoldUtf8(QByteArrayView name) {
  const QByteArrayView t = Trimmed(name);
  if (IsAscii(t)) return t.toByteArray().toLower();
  return FoldName(QString::fromUtf8(t));
}

struct RawLine {
  qsizetype begin, end, next;
};

// Splits at CRLF, LF and a lone CR. Line ends are one-byte ASCII in every encoding a settings
// file can have (CP932's second bytes start at 0x40), so splitting bytes is safe. A file
// without CR, the usual case here, is split by memchr alone.
// Only the bytes [from, to) are split; to < 0: up to the end.
std::vector<RawLine> SplitLines(const QByteArray& bytes, qsizetype from, qsizetype to = -1) {
  std::vector<RawLine> lines;
  const char* d = bytes.constData();
  const qsizetype n = to < 0 ? bytes.size() : to;
  lines.reserve(static_cast<size_t>((n - from) / 32 + 1));  // lines are some tens of bytes long
  const bool hasCr = std::memchr(d + from, '\r', static_cast<size_t>(n - from)) != nullptr;
  qsizetype begin = from;
  while (begin < n) {
    if (!hasCr) {
      const void* lf = std::memchr(d + begin, '\n', static_cast<size_t>(n - begin));
      const qsizetype end = lf ? static_cast<const char*>(lf) - d : n;
      lines.push_back({begin, end, lf ? end + 1 : n});
      begin = end + 1;
      continue;
    }
    qsizetype i = begin;
    while (i < n && d[i] != '\n' && d[i] != '\r') ++i;
    qsizetype next = i < n ? i + 1 : n;
    if (i < n && d[i] == '\r' && i + 1 < n && d[i + 1] == '\n') ++next;
    lines.push_back({begin, i, next});
    begin = next;
  }
  return lines;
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
  QString folded;
  folded.reserve(t.size());
  for (QChar c : t) folded.append(FoldChar(c));
  return folded.toUtf8();
}

IniText::IniText() {}

IniText::IniText(QByteArray bytes) : bytes_(std::move(bytes)), exists_(true) {
  if (bytes_.startsWith(kUtf8Bom)) {
    encoding_ = FileEncoding::Utf8WithBom;
  } else if (!ValidInLocale(bytes_)) {
    encoding_ = DetectEncoding(bytes_);
    lenient_ = encoding_ == FileEncoding::Locale;
  }
  Split();
}

namespace {

struct LineKind {
  enum Type { Blank, Header, Key, Other } type = Blank;
  QByteArrayView name;                     // a header's or a key's name, untrimmed
  qsizetype valueBegin = 0, valueEnd = 0;  // a key's trimmed value
};

// What one line is. A NUL ends its text; a line that starts with "[" and holds a "]" is a
// header (up to the last "]"); a line with "=" is a key; anything else is text without a key.
LineKind Classify(const char* d, qsizetype begin, qsizetype textEnd) {
  const void* nul = std::memchr(d + begin, '\0', static_cast<size_t>(textEnd - begin));
  const qsizetype end = nul ? static_cast<const char*>(nul) - d : textEnd;
  qsizetype p = begin;
  while (p < end && IsBlank(d[p])) ++p;
  if (p == end) return {};
  const QByteArrayView content(d + p, end - p);
  if (content.front() == '[') {
    const qsizetype close = content.lastIndexOf(']');
    if (close > 0) return {LineKind::Header, content.sliced(1, close - 1)};
  }
  const qsizetype eq = content.indexOf('=');
  if (eq < 0) return {LineKind::Other, {}};
  qsizetype vb = p + eq + 1, ve = end;
  while (vb < ve && IsBlank(d[vb])) ++vb;
  while (ve > vb && IsBlank(d[ve - 1])) --ve;
  return {LineKind::Key, content.first(eq), vb, ve};
}

// Compares a name as the file holds it with a folded one; ASCII names need no allocation.
bool NameMatches(QByteArrayView name, const QByteArray& folded) {
  const QByteArrayView t = Trimmed(name);
  if (!IsAscii(t)) return FoldUtf8(t) == folded;
  if (t.size() != folded.size()) return false;
  for (qsizetype i = 0; i < t.size(); ++i) {
    if (LowerAscii(t[i]) != folded[i]) return false;
  }
  return true;
}

}  // namespace

void IniText::Split() {
  const qsizetype start = encoding_ == FileEncoding::Utf8WithBom ? kUtf8Bom.size() : 0;
  const std::vector<RawLine> raw = SplitLines(bytes_, start);
  lineEnd_ = FirstLineEnd(bytes_, raw);  // the file's own line ends
  // Lines are matched on UTF-8 text: for UTF-8 files that is the file itself.
  std::vector<RawLine> textLines;
  if (encoding_ == FileEncoding::Utf8WithBom ||
      (encoding_ == FileEncoding::Locale && LocaleIsUtf8())) {
    text_ = bytes_;
  } else {
    text_ = Decode(bytes_, encoding_).toUtf8();
    textLines = SplitLines(text_, 0);
  }
  const std::vector<RawLine>& text = textLines.empty() ? raw : textLines;
  const size_t count = std::min(raw.size(), text.size());
  lines_.resize(count);
  for (size_t i = 0; i < count; ++i)
    lines_[i] = {raw[i].begin, raw[i].end, raw[i].next, text[i].begin, text[i].end};
}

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
  std::lock_guard lock(indexMutex_);
  if (!indexed_) return false;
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
  const auto keep = [&](int upTo) {
    const size_t from = lines.size();
    lines.insert(lines.end(), lines_.begin() + next, lines_.begin() + upTo);
    if (shift != 0) {
      for (size_t i = from; i < lines.size(); ++i) {
        Line& l = lines[i];
        l.begin += shift, l.end += shift, l.next += shift, l.textBegin += shift, l.textEnd += shift;
      }
    }
    next = upTo;
  };
  const auto oldStart = [&](int line) {
    return line < count ? lines_[static_cast<size_t>(line)].begin : bytes_.size();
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
  after.sectionIndex_ = sectionIndex_;
  after.indexed_ = true;
  after.exists_ = true;
  after.encoding_ = encoding_;
  after.text_ = out;
  after.lineEnd_ = FirstLineEnd(out, lines);
  return true;
}

int IniText::FindSection(QStringView section) const {
  std::lock_guard lock(indexMutex_);
  if (!indexed_) {
    indexed_ = true;
    // The lines before the first header form the section without a name, which therefore
    // always comes first of all sections named "".
    sections_.push_back({-1, static_cast<int>(lines_.size())});
    sectionIndex_.insert(QByteArray(), 0);
    const char* d = text_.constData();
    for (size_t i = 0; i < lines_.size(); ++i) {
      const Line& line = lines_[i];
      qsizetype p = line.textBegin;
      while (p < line.textEnd && IsBlank(d[p])) ++p;
      if (p == line.textEnd || d[p] != '[') continue;  // only a header starts with "["
      const LineKind k = Classify(d, line.textBegin, line.textEnd);
      if (k.type != LineKind::Header) continue;
      sections_.back().end = static_cast<int>(i);
      sections_.push_back({static_cast<int>(i), static_cast<int>(lines_.size())});
      const QByteArray name = FoldUtf8(k.name);
      if (!sectionIndex_.contains(name))  // only the first of equal sections counts
        sectionIndex_.insert(name, static_cast<int>(sections_.size() - 1));
    }
  }
  return sectionIndex_.value(FoldName(section), -1);
}

std::optional<IniText::Key> IniText::FindKey(int section, const QByteArray& folded) const {
  std::lock_guard lock(indexMutex_);
  SectionKeys& keys = keys_[section];
  const Section& s = sections_[static_cast<size_t>(section)];
  const char* d = text_.constData();
  // A section read only a few times since the file was read (as after a write) is looked
  // through, which costs less than indexing it; one read more often gets an index of its keys.
  if (!keys.index && ++keys.reads <= kReadsBeforeIndex) {
    for (int i = s.header + 1; i < s.end; ++i) {
      const Line& line = lines_[static_cast<size_t>(i)];
      const LineKind k = Classify(d, line.textBegin, line.textEnd);
      if (k.type == LineKind::Key && NameMatches(k.name, folded))
        return Key{i, k.valueBegin, k.valueEnd};
    }
    return std::nullopt;
  }
  if (!keys.index) {
    KeyMap& index = keys.index.emplace();
    for (int i = s.header + 1; i < s.end; ++i) {
      const Line& line = lines_[static_cast<size_t>(i)];
      const LineKind k = Classify(d, line.textBegin, line.textEnd);
      if (k.type != LineKind::Key) continue;
      const QByteArray name = FoldUtf8(k.name);
      if (!index.contains(name)) index.insert(name, Key{i, k.valueBegin, k.valueEnd});
    }
  }
  const auto it = keys.index->constFind(folded);
  if (it == keys.index->constEnd()) return std::nullopt;
  return *it;
}

IniText::Spot IniText::Locate(QStringView section, QStringView key) const {
  Spot spot;
  const int index = FindSection(section);
  if (index <= 0) return spot;  // a write never goes to the lines before the first header
  const Section& s = sections_[static_cast<size_t>(index)];
  spot.header = spot.lastNonBlank = s.header;
  const QByteArray foldedKey = FoldName(key);
  const char* d = text_.constData();
  for (int i = s.header + 1; i < s.end; ++i) {
    const Line& line = lines_[static_cast<size_t>(i)];
    const LineKind k = Classify(d, line.textBegin, line.textEnd);
    if (k.type == LineKind::Blank) continue;
    spot.lastNonBlank = i;
    if (k.type == LineKind::Key && spot.keyLine < 0 && NameMatches(k.name, foldedKey)) {
      spot.keyLine = i;
      spot.valueBegin = k.valueBegin;
      spot.valueEnd = k.valueEnd;
    }
  }
  return spot;
}

std::optional<QString> IniText::Value(QStringView section, QStringView key) const {
  const int index = FindSection(section);
  if (index < 0) return std::nullopt;
  const std::optional<Key> found = FindKey(index, FoldName(key));
  if (!found) return std::nullopt;
  return QString::fromUtf8(text_.constData() + found->valueBegin,
                           found->valueEnd - found->valueBegin);
}

bool IniText::Refuses(QStringView section, QStringView key, QStringView value) {
  const auto breaksLine = [](QStringView s) {
    return std::any_of(s.begin(), s.end(),
                       [](QChar c) { return c == u'\n' || c == u'\r' || c == u'\0'; });
  };
  const QStringView trimmedKey = Trimmed(key);
  if (breaksLine(section) || breaksLine(key) || breaksLine(value) || Trimmed(section).isEmpty() ||
      trimmedKey.isEmpty() || key.contains(u'='))
    return true;
  // A key line that starts with "[" and holds a "]" would read back as a section header.
  return trimmedKey.startsWith(u'[') && (key.contains(u']') || value.contains(u']'));
}

IniEdit IniText::Write(QStringView section, QStringView key, QStringView value) const {
  if (Refuses(section, key, value)) return {ProfileWrite::Refused, {}};
  const QStringView trimmedKey = Trimmed(key);

  const auto sectionBytes = Encode(section, encoding_);
  const auto keyBytes = Encode(trimmedKey, encoding_);
  const auto valueBytes = Encode(value, encoding_);
  if (!sectionBytes || !keyBytes || !valueBytes) return {ProfileWrite::Failed, {}};
  const QByteArray keyLine = *keyBytes + '=' + *valueBytes;
  const QByteArray header = '[' + *sectionBytes + ']';

  const auto changed = [&](QByteArray out, const std::vector<Splice>& splices) {
    std::shared_ptr<const IniText> after = Edited(out, splices);
    // A write may leave a file valid in no encoding valid Shift_JIS, or a Shift_JIS file valid
    // UTF-8: the file then reads in its new encoding, which is right for its other lines, but
    // the value was encoded for the old one. When it would not read back, the file cannot hold
    // it, and stays as it is.
    if (after->encoding() != encoding_ && after->Value(section, key) != Trimmed(value))
      return IniEdit{ProfileWrite::Failed, {}};
    return IniEdit{ProfileWrite::Written, std::move(after)};
  };
  if (!exists_) return changed(header + lineEnd_ + keyLine + lineEnd_, {});

  const Spot spot = Locate(section, key);
  QByteArray out;
  if (spot.header >= 0) {
    if (spot.keyLine >= 0) {
      // The key already holds the value when its stored text reads as the value does: blanks
      // around either never read back, and bytes valid in no encoding read as replacement
      // characters, so that a value read from them and stored again keeps them.
      const QByteArrayView stored =
          QByteArrayView(text_).sliced(spot.valueBegin, spot.valueEnd - spot.valueBegin);
      const QStringView wanted = Trimmed(value);
      if (stored == wanted.toUtf8() || (lenient_ && QString::fromUtf8(stored) == wanted))
        return {ProfileWrite::Unchanged, {}};
      // The value is replaced on its own line; the key keeps its spelling.
      const Line& line = lines_[static_cast<size_t>(spot.keyLine)];
      const qsizetype eq = bytes_.indexOf('=', line.begin);  // "=" is never a CP932 second byte
      out.reserve(bytes_.size() + valueBytes->size());
      out.append(QByteArrayView(bytes_).first(eq + 1)).append(*valueBytes);
      const qsizetype lineEnd = out.size() + (line.next - line.end);
      out.append(QByteArrayView(bytes_).sliced(line.end));
      return changed(std::move(out), {{spot.keyLine, spot.keyLine + 1, line.begin, lineEnd}});
    }
    // A new key goes after the last line of its section that holds more than blanks.
    const int at = spot.lastNonBlank;
    const Line& anchor = lines_[static_cast<size_t>(at)];
    out.reserve(bytes_.size() + keyLine.size() + 2);
    if (anchor.next > anchor.end) {
      // The new line ends as the line before it: a lone CR put before an LF would read as one
      // CRLF with it.
      out.append(QByteArrayView(bytes_).first(anchor.next)).append(keyLine);
      out.append(QByteArrayView(bytes_).sliced(anchor.end, anchor.next - anchor.end));
      const qsizetype inserted = out.size();
      out.append(QByteArrayView(bytes_).sliced(anchor.next));
      return changed(std::move(out), {{at + 1, at + 1, anchor.next, inserted}});
    }
    // The last line of a file without a final line end: the file stays without one.
    out.append(QByteArrayView(bytes_).first(anchor.end)).append(lineEnd_).append(keyLine);
    out.append(QByteArrayView(bytes_).sliced(anchor.end));
    const qsizetype end = out.size();
    return changed(std::move(out), {{at, at + 1, anchor.begin, end}});
  }

  // A new section goes at the end, after a blank line when the file holds anything.
  out = bytes_;
  if (!lines_.empty()) {
    const Line& last = lines_.back();
    const bool ended = last.next > last.end;
    if (!ended) out.append(lineEnd_);
    const QByteArrayView lastText =
        Trimmed(QByteArrayView(bytes_).sliced(last.begin, last.end - last.begin));
    // The blank line ends as the line before it: an LF after a lone CR would read as one CRLF.
    if (!lastText.isEmpty())
      out.append(ended ? QByteArrayView(bytes_).sliced(last.end, last.next - last.end)
                       : QByteArrayView(lineEnd_));
  }
  out.append(header).append(lineEnd_).append(keyLine).append(lineEnd_);
  return changed(std::move(out), {});  // a new section: the file is indexed afresh
}

IniEdit IniText::Remove(QStringView section, QStringView key) const {
  if (Refuses(section, key, u"")) return {ProfileWrite::Refused, {}};
  if (!exists_) return {ProfileWrite::Unchanged, {}};
  const Spot spot = Locate(section, key);
  if (spot.keyLine < 0) return {ProfileWrite::Unchanged, {}};
  const Line& line = lines_[static_cast<size_t>(spot.keyLine)];
  QByteArray out = bytes_;
  out.remove(line.begin, line.next - line.begin);
  // Removals are rare (the user forgets an entry): the new file is read afresh.
  return {ProfileWrite::Written, std::make_shared<const IniText>(std::move(out))};
}

namespace {

// One section of a file as lines, edited in place by several writes: its keys are indexed once,
// so each write is a look-up and a line replaced or inserted.
class SectionLines {
 public:
  struct Line {
    QByteArray raw;   // in the file's encoding, without its line end
    QByteArray text;  // as UTF-8
    QByteArray end;   // its own line end, empty for a last line without one
  };

  explicit SectionLines(std::vector<Line> lines) : lines_(std::move(lines)) {
    for (int i = 1; i < static_cast<int>(lines_.size()); ++i) {
      const LineKind k = Kind(i);
      if (k.type == LineKind::Blank) continue;
      lastNonBlank_ = i;
      if (k.type != LineKind::Key) continue;
      const QByteArray name = FoldUtf8(k.name);
      if (!keys_.contains(name)) keys_.insert(name, i);
    }
  }

  // Sets a key the section has: whether that changed it. Nothing when it has no such key.
  std::optional<bool> Replace(const QByteArray& foldedKey, const QByteArray& value,
                              const QByteArray& valueText) {
    const auto found = keys_.constFind(foldedKey);
    if (found == keys_.constEnd()) return std::nullopt;
    Line& line = lines_[static_cast<size_t>(*found)];
    const LineKind k = Kind(*found);
    // Blanks around either value never read back (as in the single write).
    if (QByteArrayView(line.text).sliced(k.valueBegin, k.valueEnd - k.valueBegin) ==
        Trimmed(QByteArrayView(valueText)))
      return false;
    // The value is replaced on its own line; the key keeps its spelling.
    line.raw = line.raw.left(line.raw.indexOf('=') + 1) + value;
    line.text = line.text.left(line.text.indexOf('=') + 1) + valueText;
    return true;
  }

  // Adds a key the section does not have.
  void Insert(const QByteArray& foldedKey, const QByteArray& keyLine, const QByteArray& keyText,
              const QByteArray& lineEnd) {
    // A new key goes after the last line of the section that holds more than blanks.
    const int at = lastNonBlank_ + 1;
    Line& anchor = lines_[static_cast<size_t>(lastNonBlank_)];
    Line fresh{keyLine, keyText, anchor.end.isEmpty() ? lineEnd : anchor.end};
    if (anchor.end.isEmpty()) {
      anchor.end = lineEnd;
      fresh.end.clear();  // a file without a final line end stays without one
    }
    lines_.insert(lines_.begin() + at, std::move(fresh));
    for (int& index : keys_) {
      if (index >= at) ++index;
    }
    keys_.insert(foldedKey, at);
    lastNonBlank_ = at;
  }

  [[nodiscard]] QByteArray Bytes() const {
    qsizetype size = 0;
    for (const Line& line : lines_) size += line.raw.size() + line.end.size();
    QByteArray out;
    out.reserve(size);
    for (const Line& line : lines_) out.append(line.raw).append(line.end);
    return out;
  }

 private:
  LineKind Kind(int i) const {
    const QByteArray& t = lines_[static_cast<size_t>(i)].text;
    return Classify(t.constData(), 0, t.size());
  }

  std::vector<Line> lines_;
  QHash<QByteArray, int> keys_;  // folded name -> the first key of that name
  int lastNonBlank_ = 0;         // the header at least
};

}  // namespace

namespace {

// What writes one after another have come to: the file they leave when they changed it, and
// whether one of them failed.
struct Batch {
  std::shared_ptr<const IniText> after;
  bool failed = false;

  [[nodiscard]] IniEdit Outcome() && {
    const ProfileWrite outcome = failed  ? ProfileWrite::Failed
                                 : after ? ProfileWrite::Written
                                         : ProfileWrite::Unchanged;
    return {outcome, std::move(after)};
  }
};

// Applies writes to the whole file one after another, from `first` on.
void OneAfterAnother(const IniText& first, const std::vector<const KeyWrite*>& writes,
                     Batch& batch) {
  for (const KeyWrite* w : writes) {
    const IniText& text = batch.after ? *batch.after : first;
    IniEdit edit =
        w->remove ? text.Remove(w->section, w->key) : text.Write(w->section, w->key, w->value);
    if (edit.outcome == ProfileWrite::Failed) batch.failed = true;
    if (edit.outcome == ProfileWrite::Written) batch.after = std::move(edit.after);
  }
}

}  // namespace

IniEdit IniText::WriteAll(const std::vector<KeyWrite>& writes) const {
  Batch batch;
  // A Shift_JIS file that a write leaves all ASCII is UTF-8 to the next write, and a file valid
  // in no encoding may turn Shift_JIS: such files, rare, take the writes one after another,
  // whole, as the order of the writes decides how each is encoded. So do writes with a removal,
  // rare too.
  const bool removes =
      std::any_of(writes.begin(), writes.end(), [](const KeyWrite& w) { return w.remove; });
  if (encoding_ == FileEncoding::Cp932 || lenient_ || removes) {
    std::vector<const KeyWrite*> all;
    for (const KeyWrite& w : writes) all.push_back(&w);
    OneAfterAnother(*this, all, batch);
    return std::move(batch).Outcome();
  }

  // Writes to sections the file has, grouped by section; the rest go to new sections.
  std::vector<std::pair<int, std::vector<const KeyWrite*>>> touched;
  std::vector<const KeyWrite*> elsewhere;
  const QString* lastSection = nullptr;  // a run of writes to one section looks it up once
  int index = -1;
  for (const KeyWrite& w : writes) {
    if (Refuses(w.section, w.key, w.value)) continue;
    if (!lastSection || *lastSection != w.section) {
      index = exists_ ? FindSection(w.section) : -1;
      lastSection = &w.section;
    }
    if (index <= 0) {
      elsewhere.push_back(&w);
      continue;
    }
    auto at = std::find_if(touched.begin(), touched.end(),
                           [index](const auto& t) { return t.first == index; });
    if (at == touched.end()) at = touched.insert(touched.end(), {index, {}});
    at->second.push_back(&w);
  }
  std::sort(touched.begin(), touched.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });

  // Each touched section, from its header to the next one, is edited as lines and put back in
  // its place; every other byte stays.
  QByteArray out;
  qsizetype copied = 0;
  bool changed = false;
  std::vector<Splice> splices;
  const bool textIsBytes = text_.constData() == bytes_.constData();
  for (const auto& [index, sectionWrites] : touched) {
    const Section& s = sections_[static_cast<size_t>(index)];
    // The lines refer to this file's bytes, which outlive them; only written lines get their own.
    const auto part = [](const QByteArray& b, qsizetype from, qsizetype to) {
      return QByteArray::fromRawData(b.constData() + from, to - from);
    };
    std::vector<SectionLines::Line> lines;
    lines.reserve(static_cast<size_t>(s.end - s.header + 1));
    for (int i = s.header; i < s.end; ++i) {
      const Line& l = lines_[static_cast<size_t>(i)];
      lines.push_back({part(bytes_, l.begin, l.end), part(text_, l.textBegin, l.textEnd),
                       part(bytes_, l.end, l.next)});
    }
    SectionLines section(std::move(lines));
    bool sectionChanged = false;
    for (const KeyWrite* w : sectionWrites) {
      const QStringView key = Trimmed(QStringView(w->key));
      const auto keyBytes = Encode(key, encoding_);
      const auto valueBytes = Encode(w->value, encoding_);
      if (!keyBytes || !valueBytes) {
        batch.failed = true;
        continue;
      }
      const QByteArray valueText = textIsBytes ? *valueBytes : QStringView(w->value).toUtf8();
      const QByteArray folded = FoldName(key);
      if (const std::optional<bool> replaced = section.Replace(folded, *valueBytes, valueText)) {
        sectionChanged |= *replaced;
        continue;
      }
      const QByteArray keyLine = *keyBytes + '=' + *valueBytes;
      section.Insert(folded, keyLine, textIsBytes ? keyLine : key.toUtf8() + '=' + valueText,
                     lineEnd_);
      sectionChanged = true;
    }
    if (!sectionChanged) continue;
    changed = true;
    const qsizetype begin = lines_[static_cast<size_t>(s.header)].begin;
    const qsizetype end = s.end < static_cast<int>(lines_.size())
                              ? lines_[static_cast<size_t>(s.end)].begin
                              : bytes_.size();
    out.append(QByteArrayView(bytes_).sliced(copied, begin - copied));
    const qsizetype from = out.size();
    out.append(section.Bytes());
    splices.push_back({s.header, s.end, from, out.size()});
    copied = end;
  }
  if (changed) {
    out.append(QByteArrayView(bytes_).sliced(copied));
    batch.after = Edited(std::move(out), splices);
  }

  // New sections are rare (an executable's first selection writes its keys one by one): the
  // whole file takes them, one write after another.
  if (!elsewhere.empty()) OneAfterAnother(*this, elsewhere, batch);
  return std::move(batch).Outcome();
}

}  // namespace lanvik::platform
