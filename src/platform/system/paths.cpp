// SPDX-License-Identifier: MIT
#include "platform/system/paths.h"

#include "platform/system/codec.h"

#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

namespace lanvik::platform {

QByteArray FolderOf(const QByteArray& file) {
  const qsizetype slash = file.lastIndexOf('/');
  return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : file.left(slash);
}

std::optional<QByteArray> FollowLinks(QByteArray name) {
  constexpr int kMostLinks = 40;  // as many as the kernel follows in one path
  for (int hops = 0; hops < kMostLinks; ++hops) {
    struct stat link {};
    if (::lstat(name.constData(), &link) != 0 || !S_ISLNK(link.st_mode))
      return name;  // not a link (or not there): the file itself
    struct stat folder {};
    constexpr mode_t kShared = S_ISVTX | S_IWOTH;
    if (link.st_uid != ::geteuid() && ::stat(FolderOf(name).constData(), &folder) == 0 &&
        (folder.st_mode & kShared) == kShared && link.st_uid != folder.st_uid) {
      errno = EACCES;
      return std::nullopt;
    }
    char target[PATH_MAX];
    const ssize_t n = ::readlink(name.constData(), target, sizeof target);
    if (n < 0) return std::nullopt;
    QByteArray next(target, n);
    if (!next.startsWith('/')) next.prepend(name.left(name.lastIndexOf('/') + 1));
    name = std::move(next);
  }
  errno = ELOOP;
  return std::nullopt;
}

bool FolderIsWritable(const QString& folder) {
  // As the kernel decides for this user, with the effective ids (a read-only mount counts).
  return ::faccessat(AT_FDCWD, EncodePath(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

QString UserFolderPath(UserFolder which) {
  const auto base = which == UserFolder::Config ? QStandardPaths::GenericConfigLocation
                                                : QStandardPaths::GenericCacheLocation;
  return QStandardPaths::writableLocation(base) + QStringLiteral("/lanvik");
}

QStringList ProgramsInFolder(const QString& folder) {
  QStringList names;
  const QFileInfoList files =
      QDir(folder).entryInfoList(QDir::Files | QDir::Executable | QDir::NoDotAndDotDot);
  for (const QFileInfo& file : files) names << file.fileName();
  return names;
}

QFuture<QStringList> ListProgramsOnPath(FolderReader read) {
  QPromise<QStringList> promise;
  QFuture<QStringList> future = promise.future();
  promise.start();
  QStringList folders = qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts);
  folders.removeDuplicates();
  auto list = [folders = std::move(folders), promise = std::move(promise),
               read = std::move(read)]() mutable {
    std::set<std::pair<dev_t, ino_t>> seen;
    for (const QString& folder : folders) {
      if (promise.isCanceled()) break;
      struct stat st {};
      if (::stat(EncodePath(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
          !seen.insert({st.st_dev, st.st_ino}).second)
        continue;
      QStringList names = read(folder);
      if (!names.isEmpty()) promise.addResult(std::move(names));
    }
    promise.finish();
  };
  try {
    // Detached: a folder that never answers keeps this thread, never the program's end.
    std::thread(std::move(list)).detach();
  } catch (const std::system_error&) {
    // The promise went with the thread's state: the future is finished, with no result.
  }
  return future;
}

bool MakeFolder(const QString& folder) {
  return QDir().mkpath(folder);
}

}  // namespace lanvik::platform
