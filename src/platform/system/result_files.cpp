// SPDX-License-Identifier: MIT
// The result files: created afresh, made a program's standard output or error, looked at.
#include "platform/system/os.h"

#include "platform/system/codec.h"
#include "platform/system/paths.h"

#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace lanvik::platform {

Handle SystemOs::CreateFile(const QString& path) {
  const std::optional<QByteArray> name = FollowLinks(EncodePath(path));
  if (!name) return kInvalidHandle;
  struct stat st {};
  if (::stat(name->constData(), &st) == 0 && S_ISREG(st.st_mode)) {
    const Identity existing{st.st_dev, st.st_ino};
    if (std::any_of(created_.begin(), created_.end(),
                    [&](const auto& c) { return c.second == existing; }))
      return kInvalidHandle;
    // The old file goes, and whatever still writes to it (a program of an earlier run that
    // outlived its time limit, its child in the background) goes on writing there. Where the
    // folder does not let it go, the file is emptied in place instead.
    (void)::unlink(name->constData());
  }
  // No link is followed here any more: one planted since the look-up fails the creation.
  const int fd =
      ::open(name->constData(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return kInvalidHandle;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    created_.push_back({fd, Identity{st.st_dev, st.st_ino}});
  return fd;
}

bool SystemOs::SetStdHandle(StdHandle which, Handle handle) {
  if (handle < 0 || ::fcntl(handle, F_GETFD) == -1) return false;
  (which == StdHandle::Output ? stdOutput_ : stdError_) = handle;
  return true;
}

QString SystemOs::DirLookup(const QString& path) {
  const QFileInfo info(path);
  return info.exists() ? info.fileName() : QString();
}

qint64 SystemOs::FileLength(const QString& path) {
  struct stat st {};
  if (::stat(EncodePath(path).constData(), &st) != 0) return -1;
  return st.st_size;
}

bool SystemOs::IsRegularFile(const QString& path) {
  struct stat st {};
  return ::stat(EncodePath(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool SystemOs::DeleteFile(const QString& path) {
  return ::unlink(EncodePath(path).constData()) == 0;
}

namespace {

std::optional<std::pair<dev_t, ino_t>> IdentityOf(const QByteArray& name) {
  struct stat st {};
  if (::stat(name.constData(), &st) != 0) return std::nullopt;
  return std::pair{st.st_dev, st.st_ino};
}

}  // namespace

bool SameFile(const QString& a, const QString& b) {
  // A link to a file not made yet is that file, as its creation would make it.
  const QByteArray na = FollowLinks(EncodePath(a)).value_or(EncodePath(a));
  const QByteArray nb = FollowLinks(EncodePath(b)).value_or(EncodePath(b));
  const auto ia = IdentityOf(na);
  const auto ib = IdentityOf(nb);
  if (ia || ib) return ia == ib;
  const auto folder = IdentityOf(FolderOf(na));
  return folder && folder == IdentityOf(FolderOf(nb)) &&
         na.mid(na.lastIndexOf('/') + 1) == nb.mid(nb.lastIndexOf('/') + 1);
}

}  // namespace lanvik::platform
