// SPDX-License-Identifier: MIT
#include "settings/places.h"

#include "platform/system/paths.h"
#include "settings/keys.h"
#include "settings/settings.h"

#include <QFileInfo>

namespace lanvik::settings {
namespace {

QString UserFolder(platform::UserFolder which) {
  const QString folder = platform::UserFolderPath(which);
  (void)platform::MakeFolder(folder);  // when it cannot be made, the first write says so
  return folder;
}

}  // namespace

Places ChoosePlaces(const QString& programDir, const QString& namedFile) {
  if (!namedFile.isEmpty()) {
    const QFileInfo named(namedFile);
    const QString folder = named.absolutePath();
    return {named.absoluteFilePath(),
            platform::FolderIsWritable(folder) ? folder : UserFolder(platform::UserFolder::Cache)};
  }
  const QString beside = InProgramDir(programDir, kIniFileName);
  if (QFileInfo::exists(beside) || QFileInfo(beside).isSymLink() ||
      platform::FolderIsWritable(programDir))
    return {beside, programDir};
  return {InProgramDir(UserFolder(platform::UserFolder::Config), kIniFileName),
          UserFolder(platform::UserFolder::Cache)};
}

}  // namespace lanvik::settings
