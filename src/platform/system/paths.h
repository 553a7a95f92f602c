// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <functional>

#include <optional>

// How the files Lanvik writes are found on the file system: its settings file and result files.
namespace lanvik::platform {

// The folder of a file name as the file system takes it ("." for a bare name).
[[nodiscard]] QByteArray FolderOf(const QByteArray& file);

// The file a name refers to, with its symbolic links followed, so that a write that replaces a
// file replaces the file a link points to and the link stays a link. A link to a file that does
// not exist yet names that file (realpath() gives nothing for it, hence a loop of our own).
//
// A link in a world-writable sticky folder (such as /tmp) that belongs neither to this user nor
// to the folder's owner is not followed: another user may have planted it there to have a
// victim file written. That is the rule of the kernel's protected_symlinks, applied whatever the
// system's setting. Nothing, with errno set, for such a link or links that go round in a loop.
[[nodiscard]] std::optional<QByteArray> FollowLinks(QByteArray name);

// Whether this user may create files in the folder.
[[nodiscard]] bool FolderIsWritable(const QString& folder);

// The user's own folders for the program, as the XDG base directories name them:
// $XDG_CONFIG_HOME/lanvik (~/.config/lanvik) and $XDG_CACHE_HOME/lanvik (~/.cache/lanvik).
enum class UserFolder { Config, Cache };
[[nodiscard]] QString UserFolderPath(UserFolder which);
// The names of the programs in a folder (its files that this user may execute), sorted.
[[nodiscard]] QStringList ProgramsInFolder(const QString& folder);
// What reads a folder for the listing of PATH: ProgramsInFolder, or a test's stand-in for a
// folder that hangs.
using FolderReader = std::function<QStringList(const QString& folder)>;

// The names of the programs on PATH, listed on a thread of its own, as a folder that hangs (a
// dead network mount) must not hold up the caller: each folder's names, as `read` gives them,
// are a result of the future as soon as it is read. A folder PATH names again, by the same name
// or through a link, is read only the first time. Cancelling the future stops the listing after
// the folder being read. Without a thread to list them on, the future ends with no result.
[[nodiscard]] QFuture<QStringList> ListProgramsOnPath(FolderReader read = ProgramsInFolder);

// Makes a folder and the folders above it; whether it is there afterwards.
bool MakeFolder(const QString& folder);

}  // namespace lanvik::platform
