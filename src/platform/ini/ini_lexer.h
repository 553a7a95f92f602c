// SPDX-License-Identifier: MIT
#pragma once

// How a settings file's bytes are cut into lines and what each line is: shared by the reading,
// the indexing, the writing and the handing on of a settings file (ini_index, ini_text,
// ini_write, ini_handover).
#include "platform/system/codec.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QStringView>

#include <cstring>
#include <vector>

namespace lanvik::platform::ini {

inline bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
inline bool IsBlank(QChar c) {
  return c == u' ' || c == u'\t';
}

inline char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// The file's first line end, the one its new lines take; LF when it has none. Only the first
// line is looked at.
QByteArray FirstLineEnd(const QByteArray& bytes);

QByteArrayView Trimmed(QByteArrayView v);
QStringView Trimmed(QStringView v);

struct RawLine {
  qsizetype begin, end, next;
};

// The line that starts at `begin`, in bytes that end at `n`: it ends at CRLF, LF or a lone CR.
// Line ends are one-byte ASCII in every encoding a settings file can have (CP932's second bytes
// start at 0x40), so splitting bytes is safe. Bytes known to hold no CR, the usual case here, are
// split by memchr alone.
inline RawLine LineAt(const char* d, qsizetype begin, qsizetype n, bool hasCr) {
  if (!hasCr) {
    const void* lf = std::memchr(d + begin, '\n', static_cast<size_t>(n - begin));
    const qsizetype end = lf ? static_cast<const char*>(lf) - d : n;
    return {begin, end, lf ? end + 1 : n};
  }
  qsizetype i = begin;
  while (i < n && d[i] != '\n' && d[i] != '\r') ++i;
  qsizetype next = i < n ? i + 1 : n;
  if (i < n && d[i] == '\r' && i + 1 < n && d[i + 1] == '\n') ++next;
  return {begin, i, next};
}

// Splits the bytes [from, to) into lines, handing each to `take`; to < 0: up to the end.
template <typename Take>
void ForEachLine(const QByteArray& bytes, qsizetype from, qsizetype to, Take take) {
  const char* d = bytes.constData();
  const qsizetype n = to < 0 ? bytes.size() : to;
  const bool hasCr = std::memchr(d + from, '\r', static_cast<size_t>(n - from)) != nullptr;
  for (qsizetype begin = from; begin < n;) {
    const RawLine line = LineAt(d, begin, n, hasCr);
    take(line);
    begin = line.next;
  }
}

// The lines of the bytes [from, to), as ForEachLine() finds them.
std::vector<RawLine> SplitLines(const QByteArray& bytes, qsizetype from, qsizetype to = -1);

struct LineKind {
  enum Type { Blank, Header, Key, Other } type = Blank;
  QByteArrayView name;                     // a header's or a key's name, untrimmed
  qsizetype valueBegin = 0, valueEnd = 0;  // a key's trimmed value
};

// What one line is. A NUL ends its text; a line that starts with "[" and holds a "]" is a
// header (up to the last "]"); a line with "=" is a key; anything else is text without a key.
LineKind Classify(const char* d, qsizetype begin, qsizetype textEnd);

}  // namespace lanvik::platform::ini
