#include "platform/ini_text.h"

#include <algorithm>

namespace lanvik::platform {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsBlank(QChar c) {
  return c == u' ' || c == u'\t';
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
  if (std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return t.toByteArray().toLower();
  return FoldName(QString::fromUtf8(t));
}

struct RawLine {
  qsizetype begin, end, next;
};

// Splits at CRLF, LF and a lone CR. Line ends are one-byte ASCII in every encoding a settings
// file can have (CP932's second bytes start at 0x40), so splitting bytes is safe.
std::vector<RawLine> SplitLines(const QByteArray& bytes, qsizetype from) {
  std::vector<RawLine> lines;
  const char* d = bytes.constData();
  const qsizetype n = bytes.size();
  qsizetype begin = from;
  for (qsizetype i = from; i < n; ++i) {
    if (d[i] != '\n' && d[i] != '\r') continue;
    const qsizetype end = i;
    if (d[i] == '\r' && i + 1 < n && d[i + 1] == '\n') ++i;
    lines.push_back({begin, end, i + 1});
    begin = i + 1;
  }
  if (begin < n) lines.push_back({begin, n, n});
  return lines;
}

}  // namespace

QByteArray FoldName(QStringView name) {
  const QStringView t = Trimmed(name);
  QString folded;
  folded.reserve(t.size());
  for (QChar c : t) folded.append(FoldChar(c));
  return folded.toUtf8();
}

IniText::IniText() {
  sections_.push_back({});
  sectionIndex_.insert(QByteArray(), 0);
}

IniText::IniText(QByteArray bytes) : bytes_(std::move(bytes)), exists_(true) {
  Parse();
}

void IniText::Parse() {
  encoding_ = DetectEncoding(bytes_);
  const qsizetype start = encoding_ == FileEncoding::Utf8WithBom ? kUtf8Bom.size() : 0;
  const std::vector<RawLine> raw = SplitLines(bytes_, start);
  for (const RawLine& l : raw) {
    if (l.next == l.end) continue;
    lineEnd_ = bytes_.mid(l.end, l.next - l.end);
    break;
  }

  // Lines are matched on UTF-8 text: for UTF-8 files that is the file itself.
  std::vector<RawLine> textLines;
  if (encoding_ == FileEncoding::Utf8WithBom ||
      (encoding_ == FileEncoding::Locale && LocaleIsUtf8())) {
    text_ = bytes_;
    textLines = raw;
  } else {
    text_ = Decode(bytes_, encoding_).toUtf8();
    textLines = SplitLines(text_, 0);
  }
  const size_t count = std::min(raw.size(), textLines.size());
  lines_.reserve(count);
  for (size_t i = 0; i < count; ++i)
    lines_.push_back({raw[i].begin, raw[i].end, raw[i].next, textLines[i].begin, textLines[i].end});

  sections_.push_back({});
  sectionIndex_.insert(QByteArray(), 0);
  const char* d = text_.constData();
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    qsizetype end = line.textBegin;
    while (end < line.textEnd && d[end] != '\0') ++end;  // a NUL ends the line's text
    qsizetype p = line.textBegin;
    while (p < end && IsBlank(d[p])) ++p;
    if (p == end) continue;
    const QByteArrayView content(d + p, end - p);
    if (content.front() == '[') {
      const qsizetype close = content.lastIndexOf(']');
      if (close > 0) {
        Section section;
        section.header = section.lastNonBlank = static_cast<int>(i);
        sections_.push_back(std::move(section));
        const QByteArray name = FoldUtf8(content.sliced(1, close - 1));
        if (!sectionIndex_.contains(name))  // only the first of equal sections counts
          sectionIndex_.insert(name, static_cast<int>(sections_.size() - 1));
        continue;
      }
    }
    Section& current = sections_.back();
    current.lastNonBlank = static_cast<int>(i);
    const qsizetype eq = content.indexOf('=');
    if (eq < 0) continue;  // a line without "=" holds no key
    qsizetype vb = p + eq + 1, ve = end;
    while (vb < ve && IsBlank(d[vb])) ++vb;
    while (ve > vb && IsBlank(d[ve - 1])) --ve;
    const QByteArray name = FoldUtf8(content.first(eq));
    if (!current.keys.contains(name)) current.keys.insert(name, Key{static_cast<int>(i), vb, ve});
  }
}

const IniText::Section* IniText::FindSection(QStringView section) const {
  const auto it = sectionIndex_.constFind(FoldName(section));
  return it == sectionIndex_.constEnd() ? nullptr : &sections_[static_cast<size_t>(*it)];
}

std::optional<QString> IniText::Value(QStringView section, QStringView key) const {
  const Section* s = FindSection(section);
  if (!s) return std::nullopt;
  const auto it = s->keys.constFind(FoldName(key));
  if (it == s->keys.constEnd()) return std::nullopt;
  return QString::fromUtf8(text_.constData() + it->valueBegin, it->valueEnd - it->valueBegin);
}

IniEdit IniText::Write(QStringView section, QStringView key, QStringView value) const {
  const auto breaksLine = [](QStringView s) {
    return s.contains(u'\n') || s.contains(u'\r') || s.contains(QChar(u'\0'));
  };
  const QStringView trimmedKey = Trimmed(key);
  if (breaksLine(section) || breaksLine(key) || breaksLine(value) || Trimmed(section).isEmpty() ||
      trimmedKey.isEmpty() || key.contains(u'='))
    return {WriteOutcome::Refused, {}};
  // A key line that starts with "[" and holds a "]" would read back as a section header.
  if (trimmedKey.startsWith(u'[') && (key.contains(u']') || value.contains(u']')))
    return {WriteOutcome::Refused, {}};

  const auto sectionBytes = Encode(section, encoding_);
  const auto keyBytes = Encode(trimmedKey, encoding_);
  const auto valueBytes = Encode(value, encoding_);
  if (!sectionBytes || !keyBytes || !valueBytes) return {WriteOutcome::Unencodable, {}};
  const QByteArray keyLine = *keyBytes + '=' + *valueBytes;
  const QByteArray header = '[' + *sectionBytes + ']';

  if (!exists_) return {WriteOutcome::Changed, header + lineEnd_ + keyLine + lineEnd_};

  const Section* s = FindSection(section);
  QByteArray out;
  if (s && s->header >= 0) {
    const auto it = s->keys.constFind(FoldName(key));
    if (it != s->keys.constEnd()) {
      // The value is replaced on its own line; the key keeps its spelling.
      // The key already holds the value when its stored text (blanks around it aside) is it.
      if (QByteArrayView(text_).sliced(it->valueBegin, it->valueEnd - it->valueBegin) ==
          value.toUtf8())
        return {WriteOutcome::Unchanged, {}};
      const Line& line = lines_[static_cast<size_t>(it->line)];
      const qsizetype eq = bytes_.indexOf('=', line.begin);  // "=" is never a CP932 second byte
      out.reserve(bytes_.size() + valueBytes->size());
      out.append(QByteArrayView(bytes_).first(eq + 1)).append(*valueBytes);
      out.append(QByteArrayView(bytes_).sliced(line.end));
      return {WriteOutcome::Changed, out};
    }
    // A new key goes after the last line of its section that holds more than blanks.
    const Line& anchor = lines_[static_cast<size_t>(s->lastNonBlank)];
    out.reserve(bytes_.size() + keyLine.size() + 2);
    if (anchor.next > anchor.end) {
      out.append(QByteArrayView(bytes_).first(anchor.next)).append(keyLine).append(lineEnd_);
      out.append(QByteArrayView(bytes_).sliced(anchor.next));
    } else {  // the last line of a file without a final line end: the file stays without one
      out.append(QByteArrayView(bytes_).first(anchor.end)).append(lineEnd_).append(keyLine);
      out.append(QByteArrayView(bytes_).sliced(anchor.end));
    }
    return {WriteOutcome::Changed, out};
  }

  // A new section goes at the end, after a blank line when the file holds anything.
  out = bytes_;
  if (!lines_.empty()) {
    const Line& last = lines_.back();
    if (last.next == last.end) out.append(lineEnd_);
    const QByteArrayView lastText =
        Trimmed(QByteArrayView(bytes_).sliced(last.begin, last.end - last.begin));
    if (!lastText.isEmpty()) out.append(lineEnd_);
  }
  out.append(header).append(lineEnd_).append(keyLine).append(lineEnd_);
  return {WriteOutcome::Changed, out};
}

}  // namespace lanvik::platform
