#pragma once

#include <QByteArray>
#include <QString>

#include <ostream>
#include <vector>

namespace lanvik::test {

// Small helpers for the real files the tests work on.
QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);
// A shell script in the folder, made executable; returns its path.
QString WriteScript(const QString& dir, const QString& name, const QByteArray& body);

// Runs a program as a user other than the one who owns the test's files: as nobody when the
// tests run as root (as CI does), else as the user running them. Returns its exit status, or
// -1 when it could not be run or did not end within a minute.
int RunAsOtherUser(const QString& program, const QStringList& arguments);
// Whether RunAsOtherUser really runs as another user (the tests run as root).
bool OtherUserIsNobody();
// The user id RunAsOtherUser runs as.
unsigned OtherUserId();
// Opens a folder (and its files) to the other user: QTemporaryDir makes folders only its owner
// may enter.
void OpenToEveryone(const QString& folder);

// Uses up this process's open files under a real limit (RLIMIT_NOFILE lowered), leaving
// exactly `free` descriptors to be had, until it goes.
class DescriptorsUsedUp {
 public:
  explicit DescriptorsUsedUp(int free);
  ~DescriptorsUsedUp();
  DescriptorsUsedUp(const DescriptorsUsedUp&) = delete;
  DescriptorsUsedUp& operator=(const DescriptorsUsedUp&) = delete;

 private:
  std::vector<int> held_;
  unsigned long long oldLimit_ = 0;
};

}  // namespace lanvik::test

// Readable failures for Qt's strings.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QByteArray& b, std::ostream* os) {
  *os << '"' << b.toPercentEncoding(" \"=[];:/.-_").toStdString() << '"';
}
