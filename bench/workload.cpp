// SPDX-License-Identifier: MIT
#include "workload.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <stdexcept>

namespace lanvik::bench {

// The list entry and the section header both take this text, so they match byte for byte; 7 gives
// build-007, 変換-007 and tool-007.conf, since one arg call fills every %1.
QString ExecutableText(int i) {
  return QStringLiteral("\"/home/user/ツール/build-%1/bin/変換-%1\" --config /etc/tool-%1.conf")
      .arg(i, 3, 10, QChar(u'0'));
}

QString OptionText(int i, int j) {
  return QStringLiteral("-O2 -Wall -I/home/user/include \"/home/user/資料/p%1/src/報告書-%2.c\"")
      .arg(i)
      .arg(j);
}

// A count of zero or less writes the COMMON section alone; a file that cannot be opened or takes
// too few bytes throws.
void WriteSettingsFile(const QString& path, int executables) {
  QByteArray text = "[COMMON]\nTOP= 1500\nLEFT= 3000\nWIDTH= 6000\n";
  const QByteArray folder = QFileInfo(path).absolutePath().toUtf8();
  text += "OUTFILE=\"" + folder + "/LVKTMP.TXT\"\nERRFILE=\"" + folder + "/LVKERR.TXT\"\n";
  text += "EDITOR=\"NOTEPAD.EXE\"\n";
  // Two-digit keys end the list at 98, but the loop below still writes a section for each
  // executable: 1000 gives 99 list entries and 1000 sections.
  for (int i = 0; i < executables && i < 99; ++i) {
    text +=
        QStringLiteral("%1=\"%2\"\n").arg(i, 2, 10, QChar(u'0')).arg(ExecutableText(i)).toUtf8();
  }
  // The sections in the reverse order of the list: the one a start reads, the first
  // executable's, comes last, so that no figure gains from finding it early.
  for (int i = executables - 1; i >= 0; --i) {
    text += "\n[" + ExecutableText(i).toUtf8() + "]\n";
    text += "OPTDIR=\"/home/user/資料/project-" + QByteArray::number(i) + "/src/\"\n";
    text += "DOS=\"0\"\nSTDOUT=\"1\"\nSTDERR=\"1\"\nVIEW=\"1\"\nLFN=\"1\"\n";
    for (int j = 0; j < 21; ++j) {
      text +=
          QStringLiteral("%1=\"%2\"\n").arg(j, 2, 10, QChar(u'0')).arg(OptionText(i, j)).toUtf8();
    }
  }
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
    throw std::runtime_error("cannot write the settings file");
  // Closed before utime: bytes flushed from QFile's buffer afterwards would set the modification
  // time to now again.
  f.close();
  const std::time_t hourAgo = std::time(nullptr) - 3600;
  const utimbuf times{hourAgo, hourAgo};
  ::utime(QFile::encodeName(path).constData(), &times);
}

}  // namespace lanvik::bench
