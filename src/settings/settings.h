// SPDX-License-Identifier: MIT
#pragma once

#include "platform/ini/profile.h"
#include "platform/ui/box_state.h"
#include "platform/ui/ui.h"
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

// Whether one line of the settings file can hold the text: no line break, no NUL.
[[nodiscard]] bool FitsOnALine(QStringView text);

// A file in the program's folder.
[[nodiscard]] QString InProgramDir(const QString& programDir, QStringView fileName);
// Where the result files are when the settings file names none.
[[nodiscard]] QString DefaultOutFile(const QString& programDir);
[[nodiscard]] QString DefaultErrFile(const QString& programDir);

// What a write of the settings file came to: its outcome and, for a failure, the step that
// failed and its errno.
using WriteOutcome = platform::WriteOutcome;

// Why a write failed, in the user's words.
[[nodiscard]] QString WhyNotWritten(const platform::WriteFailure& why);

// The writes that could not be stored, and what the user has been told of them. A write that
// failed stays pending and goes with the next write, which stores it too; nothing is dropped
// but a text the file cannot hold. Each failure is told, but not the same failure again while
// no write has been stored since (a stopped writer that holds the lock fails every write the
// same way, and one message says it all); a failure of another kind, or any failure after a
// write was stored, is told again.
class WriteFailures {
 public:
  explicit WriteFailures(platform::Ui& ui) : ui_(ui) {}

  // A write that failed; `kept` when what it wrote stays pending. Told only with Tell::Yes.
  enum class Tell { Yes, No };
  void Failed(const QString& path, const platform::WriteFailure& why, bool kept,
              Tell tell = Tell::Yes);
  // A write that stored everything pending with it.
  void Stored();

  // Keeps writes, as they are stored, for the next write; a later write of a key replaces an
  // earlier one.
  void Keep(const std::vector<platform::KeyWrite>& writes);
  // Keeps writes made from what the file holds when they are stored (the lists): `make` must
  // own what it uses. A later one under the same name replaces an earlier one.
  void Keep(const QString& name, platform::WritesFrom make);
  // Whether writes are pending.
  [[nodiscard]] bool Unsaved() const { return !writes_.empty() || !made_.empty(); }
  // The pending writes, as they are to be stored now.
  [[nodiscard]] std::vector<platform::KeyWrite> Pending(const platform::StoredValues& now) const;

  // Tells the user, as the program ends, that writes are still pending and will be lost.
  void TellUnsavedAtEnd(const QString& path);
  // What TellUnsavedAtEnd says; empty when nothing is pending.
  [[nodiscard]] QString UnsavedAtEnd(const QString& path) const;

 private:
  platform::Ui& ui_;
  std::optional<platform::WriteFailure> last_;  // the last failure since a write was stored
  bool told_ = false;                           // whether last_ has been told
  std::vector<platform::KeyWrite> writes_;
  std::vector<std::pair<QString, platform::WritesFrom>> made_;
};

// One key at a time of the settings file, with the read sizes and quoting it is kept with.
class Settings {
 public:
  explicit Settings(QString iniPath = QString(), WriteFailures* failures = nullptr)
      : path_(std::move(iniPath)), failures_(failures) {}

  // The whole value, or the default.
  [[nodiscard]] QString Read(QStringView section, QStringView key, QStringView fallback) const;
  // A geometry value of COMMON: at most 9 characters.
  [[nodiscard]] QString ReadGeometry(QStringView key) const;

  // The result settings of COMMON, each with its default.
  [[nodiscard]] QString ReadOutFile(const QString& programDir) const;
  [[nodiscard]] QString ReadErrFile(const QString& programDir) const;
  [[nodiscard]] QString ReadEditor() const;

  // Whether a failed write is told to the user (and kept), or only kept: the program's end
  // tells what is still unsaved in one message of its own.
  using Tell = WriteFailures::Tell;

  // Writes the value in quotes. Every write returns its outcome. A write that fails is told
  // through the failures (when the settings have them) and stays pending there, to be stored
  // with the next write; text the file must not hold (a line break, an empty section) is
  // refused without a word: the windows refuse it first.
  WriteOutcome WriteQuoted(QStringView section, QStringView key, QStringView value) const;
  // Writes the value as it is (the geometry values).
  WriteOutcome WriteBare(QStringView section, QStringView key, QStringView value) const;

  // Several values in quotes, stored as by one WriteQuoted after another, with the file
  // replaced once.
  using Entry = platform::KeyWrite;
  WriteOutcome WriteQuotedAll(const std::vector<Entry>& entries) const;
  // Several values as they are, with the file replaced once. With no values, the pending
  // writes alone.
  WriteOutcome WriteBareAll(const std::vector<Entry>& entries, Tell tell = Tell::Yes) const;
  // Values in quotes made from what the file holds at the moment they are stored, with no other
  // writer between the reading and the writing. `make` may not be called at all when the file
  // cannot be read, and may be called twice (WriteProfileStringsFrom()): its last call counts.
  // When the write fails, `retry` (which must own what it uses) stays pending in its place
  // under the name given.
  using EntriesFrom = std::function<std::vector<Entry>(const platform::StoredValues&)>;
  WriteOutcome WriteQuotedFrom(const EntriesFrom& make, const QString& retryName,
                               const EntriesFrom& retry) const;

  // An executable's flags as stored, each box's text (STD and ERR "0" and View "1" when
  // missing), and LFN only when it is stored. Nothing for an executable not known yet: one
  // without a DOS key.
  struct StoredFlags {
    QString dos, stdOut, stdErr, view;
    std::optional<QString> lfn;
  };
  [[nodiscard]] std::optional<StoredFlags> ReadFlags(const QString& exec) const;
  // A new executable's five flags, unchecked, as one write.
  WriteOutcome WriteNewExecutableFlags(const QString& exec) const;
  // The folder the option picker opens in for the executable, stored as the root when it has
  // none (an empty one counts as none).
  void KeepPickerFolder(const QString& exec) const;

  // The first start's values, in this order, as one write: the geometry (top and left 0, width
  // 4140), the two result files in the folder given, and the editor.
  WriteOutcome WriteFirstStart(const QString& resultDir) const;

  // Whether a settings file is there that cannot be read: not a regular file (a FIFO, a device,
  // a folder) or one this user may not read.
  [[nodiscard]] bool Unreadable() const;

  [[nodiscard]] const QString& path() const { return path_; }

 private:
  // Stores the writes made, with every pending one before them.
  WriteOutcome Store(const platform::WritesFrom& make, Tell tell,
                     const std::function<void(WriteFailures&)>& keep) const;
  // Tells the failures how a write went; what stays pending when it failed is `keep`'s to say.
  WriteOutcome Report(const WriteOutcome& outcome, Tell tell,
                      const std::function<void(WriteFailures&)>& keep) const;
  WriteOutcome Write(QStringView section, QStringView key, QStringView value) const;
  WriteOutcome WriteAll(const std::vector<Entry>& writes, Tell tell) const;

  QString path_;
  WriteFailures* failures_;
};

}  // namespace lanvik::settings
