#pragma once

#include "platform/box_state.h"
#include "platform/profile.h"
#include "platform/ui.h"
#include "settings/keys.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

namespace lanvik::settings {

// The list key of position i: "00", "01", … "99".
[[nodiscard]] QString ListKey(int position);

// A value as it is stored: a double quote, the value, a double quote.
[[nodiscard]] QString Quoted(QStringView value);

// A stored number: leading blanks skipped, and a text that does not begin with a number is 0.
[[nodiscard]] double ReadNumber(QStringView text);

// A stored check box state: the number rounded; anything but 0, 1 and 2 shows as unchecked.
[[nodiscard]] platform::BoxState ReadBoxState(QStringView text);
[[nodiscard]] QString BoxStateText(platform::BoxState state);

// Whether a section name is COMMON's (letter case and blanks around it aside): no executable
// may have that name, or its flags and history would overwrite the program's own values.
[[nodiscard]] bool NamesTheCommonSection(QStringView name);

// A file in the program's folder.
[[nodiscard]] QString InProgramDir(const QString& programDir, QStringView fileName);
// Where the result files are when the settings file names none.
[[nodiscard]] QString DefaultOutFile(const QString& programDir);
[[nodiscard]] QString DefaultErrFile(const QString& programDir);

// Tells the user, once in a session, that the settings file cannot be written: a setting that
// is not stored is lost. Later failures stay silent so that a burst of writes does not flood
// the user; writes go on being tried.
class WriteFailureNotice {
 public:
  explicit WriteFailureNotice(platform::Ui& ui) : ui_(ui) {}
  void Failed(const QString& path);

 private:
  platform::Ui& ui_;
  bool shown_ = false;
};

// One key at a time of the settings file, with the read sizes and quoting it is kept with.
class Settings {
 public:
  explicit Settings(QString iniPath = QString(), WriteFailureNotice* notice = nullptr)
      : path_(std::move(iniPath)), notice_(notice) {}

  // The whole value, or the default.
  [[nodiscard]] QString Read(QStringView section, QStringView key, QStringView fallback) const;
  // A geometry value of COMMON: at most 9 characters.
  [[nodiscard]] QString ReadGeometry(QStringView key) const;

  // The result settings of COMMON, each with its default.
  [[nodiscard]] QString ReadOutFile(const QString& programDir) const;
  [[nodiscard]] QString ReadErrFile(const QString& programDir) const;
  [[nodiscard]] QString ReadEditor() const;

  // Writes the value in quotes. A write that fails is reported through the notice; text the
  // file must not hold (a line break, an empty section) is refused without a word.
  void WriteQuoted(QStringView section, QStringView key, QStringView value) const;
  // Writes the value as it is (the geometry values).
  void WriteBare(QStringView section, QStringView key, QStringView value) const;

  // Several values in quotes, stored as by one WriteQuoted after another, with the file
  // replaced once.
  using Entry = platform::KeyWrite;
  void WriteQuotedAll(const std::vector<Entry>& entries) const;
  // Several values as they are, with the file replaced once.
  void WriteBareAll(const std::vector<Entry>& entries) const;
  // Values in quotes made from what the file holds at the moment they are stored, with no other
  // writer between the reading and the writing. `make` may not be called at all when the file
  // cannot be read, and may be called twice (WriteProfileStringsFrom()): its last call counts.
  using EntriesFrom = std::function<std::vector<Entry>(const platform::StoredValues&)>;
  void WriteQuotedFrom(const EntriesFrom& make) const;

  // An executable's flags as stored, each box's text (STD and ERR "0" and View "1" when
  // missing), and LFN only when it is stored. Nothing for an executable not known yet: one
  // without a DOS key.
  struct StoredFlags {
    QString dos, stdOut, stdErr, view;
    std::optional<QString> lfn;
  };
  [[nodiscard]] std::optional<StoredFlags> ReadFlags(const QString& exec) const;
  // A new executable's five flags, unchecked, as one write.
  void WriteNewExecutableFlags(const QString& exec) const;
  // The folder the option picker opens in for the executable, stored as the root when it has
  // none (an empty one counts as none).
  void KeepPickerFolder(const QString& exec) const;

  // The first start's values, in this order, as one write: the geometry (top and left 0, width
  // 4140), the two result files in the folder given, and the editor.
  void WriteFirstStart(const QString& resultDir) const;

  // Whether a settings file is there that cannot be read: not a regular file (a FIFO, a device,
  // a folder) or one this user may not read.
  [[nodiscard]] bool Unreadable() const;

  [[nodiscard]] const QString& path() const { return path_; }

 private:
  void Write(QStringView section, QStringView key, QStringView value) const;
  void Report(platform::ProfileWrite result) const;

  QString path_;
  WriteFailureNotice* notice_;
};

}  // namespace lanvik::settings
