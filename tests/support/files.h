#pragma once

#include <QByteArray>
#include <QString>

#include <ostream>

namespace lanvik::test {

// Small helpers for the real files the tests work on.
QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);
// A shell script in the folder, made executable; returns its path.
QString WriteScript(const QString& dir, const QString& name, const QByteArray& body);

}  // namespace lanvik::test

// Readable failures for Qt's strings.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QByteArray& b, std::ostream* os) {
  *os << '"' << b.toPercentEncoding(" \"=[];:/.-_").toStdString() << '"';
}
