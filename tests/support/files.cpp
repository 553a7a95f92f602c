// SPDX-License-Identifier: MIT
#include "support/files.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include <stdexcept>

namespace lanvik::test {

// Gives tests whole-file reads and writes, programs run as another user, a lock held by another
// process, and control over threads and descriptors. Under root the other user is id 65534;
// otherwise it is the current user, so callers can ask which applies. LockHolder and
// DescriptorsUsedUp take effect in their constructors and undo it in their destructors. Reading
// yields empty bytes for a file that cannot be opened, just as for an empty one, whereas a failed
// write throws.
QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// Truncates an existing file in place, so it keeps its inode and permissions.
void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
    throw std::runtime_error("cannot write " + path.toStdString());
}

// The body comes without an interpreter line, which is added here. The mode is 0750, so users
// outside the file's group can neither read nor run it.
QString WriteScript(const QString& dir, const QString& name, const QByteArray& body) {
  const QString path = dir + u'/' + name;
  WriteBytes(path, "#!/bin/sh\n" + body);
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                  QFile::ReadGroup | QFile::ExeGroup);
  return path;
}

bool OtherUserIsNobody() {
  return ::geteuid() == 0;
}

unsigned OtherUserId() {
  // Must stay the same number as in the setpriv arguments of RunAsOtherUser.
  constexpr unsigned kNobody = 65534;
  return OtherUserIsNobody() ? kNobody : ::geteuid();
}

// Returns the program's exit code, or -1 when it could not be copied or started, ran past 60
// seconds or crashed.
int RunAsOtherUser(const QString& program, const QStringList& arguments) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  // The build folder may be closed to other users: a program of the build runs from a copy in a
  // folder anyone may enter.
  QTemporaryDir copies;
  QString runnable = program;
  // Only an absolute path is copied; a bare name is left for the search through PATH.
  if (OtherUserIsNobody() && program.startsWith(u'/')) {
    // QTemporaryDir makes its folder for the owner alone, so the other user could not reach the
    // copy without this.
    OpenToEveryone(copies.path());
    runnable = copies.filePath(QFileInfo(program).fileName());
    if (!QFile::copy(program, runnable)) return -1;
  }
  if (OtherUserIsNobody()) {
    p.start(QStringLiteral("setpriv"),
            QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                        QStringLiteral("--clear-groups"), runnable} +
                arguments);
  } else {
    p.start(program, arguments);
  }
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) return -1;
  return p.exitCode();
}

void OpenToEveryone(const QString& folder) {
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                    QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
}

// The folder arrives as $0, so its name needs no escaping in the script. Descriptor 9 stays open
// across exec, and the lock with it, for up to 600 seconds.
LockHolder::LockHolder(const QString& folder) : process_(std::make_unique<QProcess>()) {
  // One process holds it (sh becomes sleep), so that ending it lets go.
  process_->start(QStringLiteral("sh"),
                  {QStringLiteral("-c"),
                   QStringLiteral("exec 9<\"$0\"; flock 9; echo held; exec sleep 600"), folder});
  // "held" is printed only after flock returns, so output means the lock is taken. Without it the
  // process is killed, and holding() then reports false.
  if (!process_->waitForReadyRead(10000)) LetGo();
}

LockHolder::~LockHolder() {
  LetGo();
}

bool LockHolder::holding() const {
  return process_->state() == QProcess::Running;
}

void LockHolder::LetGo() {
  if (process_->state() == QProcess::NotRunning) return;
  process_->kill();  // SIGKILL to the process it started, by its id
  // Waits for the process to end, because the lock is released only when its descriptor closes.
  process_->waitForFinished(10000);
}

int ThreadCount() {
  return static_cast<int>(
      QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// QDir::System is needed to count descriptors such as sockets and pipes, which are not regular
// files. Reading the folder takes a descriptor too, so compare two counts rather than rely on one.
int OpenDescriptors() {
  return static_cast<int>(QDir(QStringLiteral("/proc/self/fd"))
                              .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                              .size());
}

// Checks the condition at least once, then every 10 ms for up to 10 seconds. It runs no event
// loop, so a condition that depends on this thread's events must process them itself.
bool WaitFor(const std::function<bool()>& condition) {
  const QDeadlineTimer deadline(10000);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QThread::msleep(10);
  }
  return true;
}

DescriptorsUsedUp::DescriptorsUsedUp(int free) {
  rlimit limit{};
  if (::prlimit(0, RLIMIT_NOFILE, nullptr, &limit) != 0)
    throw std::runtime_error("cannot read the limit of open files");
  oldLimit_ = limit.rlim_cur;
  // A limit a little above the descriptors open now; every slot below it is then filled.
  int highest = 0;
  for (int fd = 0; fd < 1024; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) highest = fd;
  }
  // The limit is one more than the highest number allowed: with 5 the highest open, it becomes 14
  // and descriptors up to 13 can be opened.
  limit.rlim_cur = static_cast<rlim_t>(highest + 1 + 8);
  if (::prlimit(0, RLIMIT_NOFILE, &limit, nullptr) != 0)
    throw std::runtime_error("cannot lower the limit of open files");
  // open takes the lowest unused number, so gaps below the highest descriptor are filled as well.
  for (;;) {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) break;
    held_.push_back(fd);
  }
  // Gives back the requested number of slots, or fewer if not that many were filled.
  for (int i = 0; i < free && !held_.empty(); ++i) {
    ::close(held_.back());
    held_.pop_back();
  }
}

DescriptorsUsedUp::~DescriptorsUsedUp() {
  for (const int fd : held_) ::close(fd);
  rlimit limit{};
  (void)::prlimit(0, RLIMIT_NOFILE, nullptr, &limit);
  // Only the soft limit changes, here and in the constructor. The hard limit is kept, so raising
  // the soft one again needs no privilege.
  limit.rlim_cur = static_cast<rlim_t>(oldLimit_);
  (void)::prlimit(0, RLIMIT_NOFILE, &limit, nullptr);
}

}  // namespace lanvik::test
