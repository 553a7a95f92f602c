// SPDX-License-Identifier: MIT
#pragma once

#include "platform/system/constants.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace lanvik::text {

// The folder of the program named at the start of a command text, with its trailing
// separator: the first token (or the quoted path) is scanned backwards for the separator. A text
// without one gives the fallback folder. A text that holds a single quote or a backslash is read
// as the run splits it: the token is its first word ('/opt/my tools/cc' -v is in /opt/my tools/).
[[nodiscard]] QString GetCommandDir(QStringView text, QChar separator = platform::kPathSeparator,
                                    QStringView fallback = platform::kRootFolder);

enum class SplitMode : short { KeepEmpty = 0, SkipEmpty = 1 };

// Fields of a text cut at a one-character separator. parts[0] holds the whole text and the
// fields are parts[1] to parts[count]; parts always has max + 1 elements. A trailing separator
// gives no empty last field; once count reaches max the rest of the text is dropped.
struct SplitResult {
  short count = 0;
  QStringList parts;
};
[[nodiscard]] SplitResult SplitText(QStringView text, QChar separator, SplitMode mode, short max);

// What a pick in the option file picker adds: the text appended to the option text and the
// folder the picker opens in next time. With long names (LFN) one file comes back as its path,
// quoted; several as the folder and the names separated by NULs, which become quoted paths in
// the reverse of the order in which the dialog gave them. Without long names the answer is
// appended as it came, unless the run's split would break one of its paths (there are no
// short names to fall back on): then each part of the answer that needs it is quoted, and the
// folder is the picked files' whole folder. The paths are the picked files' full paths.
struct PickedFiles {
  QString append;
  QString folder;
};
[[nodiscard]] PickedFiles OptionTextOfPick(const QString& answer, const QStringList& paths,
                                           bool longNames);

// What a pick in the executable entry dialog appends to its text: the path quoted with long
// names, else the answer as it came, quoted as the option picker quotes it.
[[nodiscard]] QString ExecTextOfPick(const QString& answer, const QStringList& paths,
                                     bool longNames);

// The settings dialog's picks. A picked editor is the program of a command line: quoted as the
// option picker quotes a path the split would break. A result file is a path, not a command
// line: its folder is the whole folder before its last separator (the fallback folder for a
// bare name), whatever blanks or quotes the path holds.
[[nodiscard]] QString EditorTextOfPick(const QString& path);
[[nodiscard]] QString FolderOfPath(const QString& path);

}  // namespace lanvik::text
