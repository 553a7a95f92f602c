// SPDX-License-Identifier: MIT
#include "platform/ini/ini_lexer.h"

namespace lanvik::platform::ini {

// Cuts a settings file's bytes into line spans and decides what each line is. No text is copied on
// the way: trimmed views, line spans and a key's value bounds all refer to the caller's buffer,
// which must outlive them.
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

QByteArray FirstLineEnd(const QByteArray& bytes) {
  const char* d = bytes.constData();
  const void* lf = std::memchr(d, '\n', static_cast<size_t>(bytes.size()));
  const qsizetype firstLf = lf ? static_cast<const char*>(lf) - d : bytes.size();
  const void* cr = std::memchr(d, '\r', static_cast<size_t>(firstLf));
  if (cr) {
    const qsizetype at = static_cast<const char*>(cr) - d;
    // A CR counts as CRLF only when the LF directly follows: "a\r\nb" has them at 1 and 2, while
    // "a\rb\n" has them at 1 and 3 and gives a lone CR.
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
    // "[a]b]" names the section "a]b". Without a "]" the line falls through, so "[a=1" is a key
    // named "[a".
    if (close > 0) return {LineKind::Header, content.sliced(1, close - 1)};
  }
  const qsizetype eq = content.indexOf('=');
  if (eq < 0) return {LineKind::Other, {}};
  // Offsets count from `d`, not from the line: " a = b " at 0 gives p = 1 and eq = 2, so the value
  // is [5, 6).
  qsizetype vb = p + eq + 1, ve = end;
  while (vb < ve && IsBlank(d[vb])) ++vb;
  while (ve > vb && IsBlank(d[ve - 1])) --ve;
  return {LineKind::Key, content.first(eq), vb, ve};
}

}  // namespace lanvik::platform::ini
