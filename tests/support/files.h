// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

class QProcess;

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

// Another process holding the lock on a folder (flock, as a writer of the settings file in it
// does) until it is let go: a writer that is stuck, or stopped. Made, it holds the lock.
class LockHolder {
 public:
  explicit LockHolder(const QString& folder);
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  // Whether the lock was had.
  [[nodiscard]] bool holding() const;
  // Ends the process (by its id) and waits for it to end: the lock is free.
  void LetGo();

 private:
  std::unique_ptr<QProcess> process_;
};

// The threads of this process, and the descriptors it has open.
int ThreadCount();
int OpenDescriptors();
// Waits until the condition holds, for at most ten seconds: whether it held.
bool WaitFor(const std::function<bool()>& condition);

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
