// SPDX-License-Identifier: MIT
#include "settings/places.h"

#include "platform/system/log_categories.h"
#include "platform/system/paths.h"
#include "settings/keys.h"
#include "settings/settings.h"

#include <QFileInfo>

namespace lanvik::settings {
namespace {

// Picks the settings file and the folder for result files: a file named by the caller comes first,
// then the program's own folder, then the user's folders. ChoosePlaces logs which case applied and
// why. UserFolder creates the folder it looks up, so it is called just on the branches that use
// its answer, and a portable run leaves no empty folders behind.
QString UserFolder(platform::UserFolder which) {
  const QString folder = platform::UserFolderPath(which);
  (void)platform::MakeFolder(folder);  // when it cannot be made, the first write says so
  return folder;
}

}  // namespace

Places ChoosePlaces(const QString& programDir, const QString& namedFile) {
  if (!namedFile.isEmpty()) {
    // A relative name is resolved against the current directory here, so both stored paths are
    // absolute.
    const QFileInfo named(namedFile);
    const QString folder = named.absolutePath();
    const bool writable = platform::FolderIsWritable(folder);
    const Places places{named.absoluteFilePath(),
                        writable ? folder : UserFolder(platform::UserFolder::Cache)};
    qCInfo(platform::LogSettings).noquote()
        << "settings file" << places.iniPath << "named by --settings; result files in"
        << places.resultDir << (writable ? "beside it" : "(its folder cannot be written)");
    return places;
  }
  const QString beside = InProgramDir(programDir, kIniFileName);
  // exists() follows links and is false for one whose target is gone; isSymLink() still counts
  // such a link as the settings file being there.
  const bool there = QFileInfo::exists(beside) || QFileInfo(beside).isSymLink();
  if (there || platform::FolderIsWritable(programDir)) {
    qCInfo(platform::LogSettings).noquote()
        << "settings file" << beside
        << "beside the program:" << (there ? "it is there" : "the program's folder can be written");
    return {beside, programDir};
  }
  const Places places{InProgramDir(UserFolder(platform::UserFolder::Config), kIniFileName),
                      UserFolder(platform::UserFolder::Cache)};
  qCInfo(platform::LogSettings).noquote()
      << "settings file" << places.iniPath << "in the user's folders: none is beside the program"
      << programDir << "and its folder cannot be written; result files in" << places.resultDir;
  return places;
}

}  // namespace lanvik::settings
