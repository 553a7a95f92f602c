/*
 * Turns the bytes of a settings file into lines, and each line into a blank, header, key or other,
 * with names folded so that they compare without regard to case. Classify hands names back as the
 * file spells them; NameMatches, FoldUtf8 and FoldName trim and fold them. The views returned here
 * point into the caller's buffer, which must outlive them. The IniText constructor settles the
 * encoding first and splits last.
 */
#include "platform/ini_lexer.h"

#include "platform/ini_text.h"

#include <QString>

namespace lanvik::platform::ini {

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

namespace {

// The Windows program compares full-width Latin letters with their case, as it folds only the
// one-byte letters of its code page; every other letter folds.
QChar FoldChar(QChar c) {
  if (c.unicode() >= 0xFF00 && c.unicode() <= 0xFFEF) return c;
  return c.toCaseFolded();
}

}  // namespace

QByteArray FoldUtf8(QByteArrayView name) {
  const QByteArrayView t = Trimmed(name);
  // Lowering only ASCII letters here gives the same bytes as FoldName does, so names folded by
  // either route compare equal.
  if (IsAscii(t)) return t.toByteArray().toLower();
  return FoldName(QString::fromUtf8(t));
}

QByteArray FirstLineEnd(const QByteArray& bytes) {
  const char* d = bytes.constData();
  const void* lf = std::memchr(d, '\n', static_cast<size_t>(bytes.size()));
  const qsizetype firstLf = lf ? static_cast<const char*>(lf) - d : bytes.size();
  // The search stops at the first LF, so a CR found is the earlier line end: "a\rb\r\n" gives a
  // lone CR, as the CR at 1 is not next to the LF at 4.
  const void* cr = std::memchr(d, '\r', static_cast<size_t>(firstLf));
  if (cr) {
    const qsizetype at = static_cast<const char*>(cr) - d;
    return lf && at + 1 == firstLf ? QByteArray("\r\n") : QByteArray("\r");
  }
  return "\n";
}

std::vector<RawLine> SplitLines(const QByteArray& bytes, qsizetype from, qsizetype to) {
  std::vector<RawLine> lines;
  const qsizetype n = to < 0 ? bytes.size() : to;
  lines.reserve(static_cast<size_t>((n - from) / 32 + 1));  // lines are some tens of bytes long
  ForEachLine(bytes, from, to, [&](const RawLine& l) { lines.push_back(l); });
  return lines;
}

LineKind Classify(const char* d, qsizetype begin, qsizetype textEnd) {
  const void* nul = std::memchr(d + begin, '\0', static_cast<size_t>(textEnd - begin));
  const qsizetype end = nul ? static_cast<const char*>(nul) - d : textEnd;
  qsizetype p = begin;
  while (p < end && IsBlank(d[p])) ++p;
  if (p == end) return {};
  const QByteArrayView content(d + p, end - p);
  if (content.front() == '[') {
    const qsizetype close = content.lastIndexOf(']');
    // With "[a]b]" the name is "a]b". Without a "]" the line falls through, so "[x=1" is a key
    // named "[x".
    if (close > 0) return {LineKind::Header, content.sliced(1, close - 1)};
  }
  const qsizetype eq = content.indexOf('=');
  if (eq < 0) return {LineKind::Other, {}};
  // Value offsets count from d, not from the line: in "  a = 1 " at offset 0, p is 2 and eq is 2,
  // so vb starts at 5 and the value is [6, 7).
  qsizetype vb = p + eq + 1, ve = end;
  while (vb < ve && IsBlank(d[vb])) ++vb;
  while (ve > vb && IsBlank(d[ve - 1])) --ve;
  return {LineKind::Key, content.first(eq), vb, ve};
}

// The second name must already be folded, as its bytes are compared as they stand.
bool NameMatches(QByteArrayView name, const QByteArray& folded) {
  const QByteArrayView t = Trimmed(name);
  if (!IsAscii(t)) return FoldUtf8(t) == folded;
  if (t.size() != folded.size()) return false;
  for (qsizetype i = 0; i < t.size(); ++i) {
    if (LowerAscii(t[i]) != folded[i]) return false;
  }
  return true;
}

}  // namespace lanvik::platform::ini

namespace lanvik::platform {

QByteArray FoldName(QStringView name) {
  using namespace ini;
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

IniText::IniText() {}

// Even empty bytes count as an existing file, unlike the default constructor.
IniText::IniText(QByteArray bytes) : bytes_(std::move(bytes)), exists_(true) {
  if (bytes_.startsWith(kUtf8Bom)) {
    encoding_ = FileEncoding::Utf8WithBom;
  } else if (!ValidInLocale(bytes_)) {
    encoding_ = DetectEncoding(bytes_);
    // Locale here means that detection fell back to an encoding the bytes are not valid in.
    lenient_ = encoding_ == FileEncoding::Locale;
  }
  Split();
}

}  // namespace lanvik::platform
