// SPDX-License-Identifier: MIT
#include "settings/settings.h"

#include "platform/ini/ini_text.h"
#include "platform/ini/profile.h"
#include "platform/system/constants.h"
#include "platform/system/log_categories.h"
#include "texts.h"

#include <cerrno>
#include <cmath>
#include <iterator>

namespace lanvik::settings {

// Turns settings into the text the file holds and back, and carries writes to the file while
// keeping track of those that fail. Settings holds no values itself, just the path and an unowned
// pointer to WriteFailures, which may be null. Writes that reach the file end in Report, which
// clears WriteFailures after a success and otherwise hands it what to keep. While something is
// pending there, the next write goes through Store, which puts the pending entries before its own
// so that both are saved together.
QString ListKey(int position) {
  const QString digits = QString::number(position);
  return digits.size() < 2 ? u'0' + digits : digits.right(2);
}

// Quotes inside the value are neither doubled nor escaped: say "hi" becomes "say "hi"", with just
// the outer pair added.
QString Quoted(QStringView value) {
  QString quoted;
  quoted.reserve(value.size() + 2);
  return quoted.append(u'"').append(value).append(u'"');
}

// Takes the longest numeric start of the text and ignores what follows: " 12.5e1x" gives 125,
// "0x10" gives 0 because it stops at the x, and "-" gives 0.
double ReadNumber(QStringView text) {
  // A plain conversion would also take hexadecimal, "inf" and "nan": only a plain decimal number
  // (sign, digits, fraction, exponent) counts, so its text is gathered first.
  const auto at = [&](qsizetype i) { return i < text.size() ? text[i].unicode() : u'\0'; };
  // Past the end, at() answers NUL, which is neither a digit, a sign nor a blank, so the loops
  // below stop there without bounds checks of their own.
  const auto digit = [&](qsizetype i) { return at(i) >= u'0' && at(i) <= u'9'; };
  qsizetype i = 0;
  while (at(i) == u' ' || at(i) == u'\t') ++i;
  const qsizetype begin = i;
  if (at(i) == u'+' || at(i) == u'-') ++i;
  // Counts digits on both sides of the point, so ".5" and "5." are numbers while "." alone is not.
  qsizetype digits = 0;
  for (; digit(i); ++i) ++digits;
  if (at(i) == u'.') {
    for (++i; digit(i); ++i) ++digits;
  }
  if (digits == 0) return 0.0;
  if (at(i) == u'e' || at(i) == u'E') {
    qsizetype k = i + 1;
    if (at(k) == u'+' || at(k) == u'-') ++k;
    // The exponent is taken only when a digit follows it. "2e+" therefore reads as 2, where
    // passing the whole text to the conversion would fail.
    if (digit(k)) {
      i = k;
      while (digit(i)) ++i;
    }
  }
  // QStringView::toDouble reads with the C locale, whatever LC_NUMERIC says.
  const double value = text.sliced(begin, i - begin).toDouble();
  // An exponent too large for a double, as in "1e999", ends as 0 and not as infinity.
  return std::isfinite(value) ? value : 0.0;
}

platform::BoxState ReadBoxState(QStringView text) {
  // Rounded half to even, as the Windows program rounded.
  const double n = std::nearbyint(ReadNumber(text));
  // With halves going to the even number, "0.5" becomes 0 and is unchecked, while "1.5" and "2.5"
  // both become 2 and are greyed. Whole doubles this small compare exactly.
  if (n == 1.0) return platform::BoxState::Checked;
  if (n == 2.0) return platform::BoxState::Greyed;
  return platform::BoxState::Unchecked;
}

// Stores the enumerator's own number, so BoxState must keep the numbers ReadBoxState compares
// with, or stored boxes would come back in another state.
QString BoxStateText(platform::BoxState state) {
  return QString::number(static_cast<int>(state));
}

bool NamesTheCommonSection(QStringView name) {
  return platform::SameName(name, kCommon);
}

// The section and key passed are mere fillers, so that the answer turns on the text alone.
bool FitsOnALine(QStringView text) {
  // The file's own rule for a value, so that the two never disagree.
  return !platform::IniText::Refuses(u"S", u"K", text);
}

QString InProgramDir(const QString& programDir, QStringView fileName) {
  QString path = programDir;
  path.append(QChar(platform::kPathSeparator)).append(fileName);
  return path;
}

QString DefaultOutFile(const QString& programDir) {
  return InProgramDir(programDir, kOutFileName);
}

QString DefaultErrFile(const QString& programDir) {
  return InProgramDir(programDir, kErrFileName);
}

QString Settings::Read(QStringView section, QStringView key, QStringView fallback) const {
  // The buffer holds exactly the characters the read counts (a character beyond the Basic
  // Multilingual Plane is one count and two UTF-16 units), so it is taken as it is.
  QString buffer;
  (void)platform::GetPrivateProfileString(section, key, fallback, buffer, kReadSize, path_);
  return buffer;
}

QString Settings::ReadGeometry(QStringView key) const {
  QString buffer;
  (void)platform::GetPrivateProfileString(kCommon, key, kGeometryDefault, buffer, kGeometryReadSize,
                                          path_);
  return buffer;
}

QString Settings::ReadOutFile(const QString& programDir) const {
  return Read(kCommon, key::kOutFile, DefaultOutFile(programDir));
}

QString Settings::ReadErrFile(const QString& programDir) const {
  return Read(kCommon, key::kErrFile, DefaultErrFile(programDir));
}

QString Settings::ReadEditor() const {
  return Read(kCommon, key::kEditor, kDefaultEditor);
}

// Looks for a reason in three stages: steps that explain themselves whatever the errno, then
// well-known errno values, then a general text with the step and the number. EACCES while creating
// gives the permission text; an errno not listed gives the general one.
QString WhyNotWritten(const platform::WriteFailure& why) {
  using platform::WriteStep;
  switch (why.step) {
    case WriteStep::Lock:
      // Only a lock held by someone else is told as such. Another error while locking, such as
      // EROFS, leaves this switch and is explained by its errno below.
      if (why.error == EWOULDBLOCK) return texts::kWhyLocked;
      break;
    case WriteStep::Read:
      return texts::kWhyUnreadable;
    case WriteStep::Encoding:
      return texts::kWhyEncoding;
    default:
      break;
  }
  switch (why.error) {
    case EACCES:
    case EPERM:
      return texts::kWhyNoPermission;
    case EROFS:
      return texts::kWhyReadOnly;
    case ENOSPC:
      return texts::kWhyDiskFull;
    case EDQUOT:
      return texts::kWhyQuota;
    case EIO:
      return texts::kWhyIoError;
    case ENOENT:
    case ENOTDIR:
      return texts::kWhyNoFolder;
    case ELOOP:
      return texts::kWhyLinkLoop;
    case EMFILE:
    case ENFILE:
      return texts::kWhyTooManyFiles;
    default:
      break;
  }
  const QString step = [&] {
    switch (why.step) {
      case WriteStep::Path:
        return texts::kStepPath;
      case WriteStep::Lock:
        return texts::kStepLock;
      case WriteStep::Permission:
        return texts::kStepPermission;
      case WriteStep::Create:
        return texts::kStepCreate;
      case WriteStep::Write:
        return texts::kStepWrite;
      case WriteStep::Owner:
        return texts::kStepOwner;
      case WriteStep::Flush:
        return texts::kStepFlush;
      // Read and Encoding have returned above, so they do not end up under the rename text.
      default:
        return texts::kStepRename;
    }
  }();
  return texts::kWhyStepFailed.arg(step).arg(why.error);
}

// Logs each failure but shows a message only when this one has not been told yet. Two equal
// failures in a row give one message; a different one after them gives a second.
void WriteFailures::Failed(const QString& path, const platform::WriteFailure& why, bool kept,
                           Tell tell) {
  qCInfo(platform::LogSettings).noquote()
      << "write of" << path << "failed:" << WhyNotWritten(why) << "(errno" << why.error << ")"
      << (kept ? "- kept pending, stored with the next write" : "- nothing kept");
  // An empty last_ differs from any failure, so the first one after Stored() counts as new.
  if (last_ != why) told_ = false;
  last_ = why;
  // Tell::No leaves told_ as it is, so the same failure can still be told later by a write that
  // asks for it.
  if (told_ || tell == Tell::No) return;
  told_ = true;
  QString message = texts::kCannotWriteSettings + path + u'\n' + WhyNotWritten(why);
  if (kept) message += u'\n' + texts::kKeptForTheNextWrite;
  ui_.ShowMessage(message);
}

// Forgets the last failure along with the pending writes, so it may only be called when those
// writes are in the file.
void WriteFailures::Stored() {
  last_.reset();
  told_ = false;
  writes_.clear();
  made_.clear();
}

// The older entry is erased and the new one goes to the end. With TOP=10 and LEFT=0 pending in one
// section, a new TOP=20 leaves LEFT=0, TOP=20. Names are matched by SameName, as sections and keys
// are elsewhere, not by plain equality.
void WriteFailures::Keep(const std::vector<platform::KeyWrite>& writes) {
  for (const platform::KeyWrite& w : writes) {
    std::erase_if(writes_, [&](const platform::KeyWrite& kept) {
      return platform::SameName(kept.section, w.section) && platform::SameName(kept.key, w.key);
    });
    writes_.push_back(w);
  }
}

void WriteFailures::Keep(const QString& name, platform::WritesFrom make) {
  std::erase_if(made_, [&](const auto& kept) { return kept.first == name; });
  made_.emplace_back(name, std::move(make));
}

// Fixed writes come first, then those made from the file's values. Each maker gets the same `now`,
// so it does not see the entries gathered before it. Nothing is removed here: the list must
// survive a failed attempt, and Stored() clears it after a good one.
std::vector<platform::KeyWrite> WriteFailures::Pending(const platform::StoredValues& now) const {
  std::vector<platform::KeyWrite> all = writes_;
  for (const auto& [name, make] : made_) {
    std::vector<platform::KeyWrite> made = make(now);
    all.insert(all.end(), std::make_move_iterator(made.begin()),
               std::make_move_iterator(made.end()));
  }
  return all;
}

void WriteFailures::TellUnsavedAtEnd(const QString& path) {
  if (const QString message = UnsavedAtEnd(path); !message.isEmpty()) ui_.ShowMessage(message);
}

QString WriteFailures::UnsavedAtEnd(const QString& path) const {
  if (!Unsaved()) return {};
  QString message = texts::kUnsavedAtEnd + path;
  // Keep() fills the pending lists and Failed() sets last_, so the reason is checked for
  // separately.
  if (last_) message += u'\n' + WhyNotWritten(*last_);
  return message;
}

WriteOutcome Settings::WriteQuoted(QStringView section, QStringView key, QStringView value) const {
  return Write(section, key, Quoted(value));
}

WriteOutcome Settings::WriteBare(QStringView section, QStringView key, QStringView value) const {
  return Write(section, key, value);
}

WriteOutcome Settings::WriteQuotedAll(const std::vector<Entry>& entries) const {
  std::vector<platform::KeyWrite> writes;
  writes.reserve(entries.size());
  for (const Entry& e : entries) writes.push_back({e.section, e.key, Quoted(e.value)});
  return WriteAll(writes, Tell::Yes);
}

WriteOutcome Settings::WriteBareAll(const std::vector<Entry>& entries, Tell tell) const {
  return WriteAll(entries, tell);
}

// `make` runs before this call returns and may refer to the caller's locals; `retry` may run much
// later. An entry marked for removal goes on with a null value and its mark, since quoting it
// would give it a value of two quotes.
WriteOutcome Settings::WriteQuotedFrom(const EntriesFrom& make, const QString& retryName,
                                       const EntriesFrom& retry) const {
  const auto quoted = [](const std::vector<Entry>& entries) {
    std::vector<platform::KeyWrite> writes;
    for (const Entry& e : entries)
      writes.push_back({e.section, e.key, e.remove ? QString() : Quoted(e.value), e.remove});
    return writes;
  };
  return Store([&](const platform::StoredValues& now) { return quoted(make(now)); }, Tell::Yes,
               [&](WriteFailures& failures) {
                 // Captured by value because this function outlives the call, sitting in the
                 // failures until a write is stored.
                 failures.Keep(retryName, [retry, quoted](const platform::StoredValues& now) {
                   return quoted(retry(now));
                 });
               });
}

// A missing and an empty DOS value look alike here, and both mean the executable is not known.
std::optional<Settings::StoredFlags> Settings::ReadFlags(const QString& exec) const {
  const QString dos = Read(exec, key::kDos, u"");
  if (dos.isEmpty()) return std::nullopt;
  StoredFlags flags{dos, Read(exec, key::kStdOut, u"0"), Read(exec, key::kStdErr, u"0"),
                    Read(exec, key::kView, u"1"), std::nullopt};
  const QString lfn = Read(exec, key::kLfn, u"");
  // Left unset when missing or empty, so the caller can tell no LFN from a stored "0".
  if (!lfn.isEmpty()) flags.lfn = lfn;
  return flags;
}

// VIEW has to be written out, as ReadFlags takes a missing one for "1". The stored DOS "0" is also
// what makes the executable known to ReadFlags from then on.
WriteOutcome Settings::WriteNewExecutableFlags(const QString& exec) const {
  const QString zero = BoxStateText(platform::BoxState::Unchecked);
  std::vector<Entry> flags;
  for (QStringView k : {key::kDos, key::kStdOut, key::kStdErr, key::kView, key::kLfn})
    flags.push_back({exec, k.toString(), zero});
  return WriteQuotedAll(flags);
}

// Fills in a missing folder and leaves an existing one alone. The outcome is not returned; a
// failure is reported through the failures, if there are any.
void Settings::KeepPickerFolder(const QString& exec) const {
  if (Read(exec, key::kOptDir, u"").isEmpty())
    WriteQuoted(exec, key::kOptDir, platform::kRootFolder);
}

WriteOutcome Settings::WriteFirstStart(const QString& resultDir) const {
  const QString common = kCommon.toString();
  // The values go through the bare write because they are mixed: geometry is stored without
  // quotes, so the paths and the editor are quoted one by one here.
  return WriteBareAll({{common, key::kTop.toString(), kFirstTop.toString()},
                       {common, key::kLeft.toString(), kFirstLeft.toString()},
                       {common, key::kWidth.toString(), kFirstWidth.toString()},
                       {common, key::kOutFile.toString(), Quoted(DefaultOutFile(resultDir))},
                       {common, key::kErrFile.toString(), Quoted(DefaultErrFile(resultDir))},
                       {common, key::kEditor.toString(), Quoted(kDefaultEditor)}});
}

bool Settings::Unreadable() const {
  return platform::ProfileFileUnreadable(path_);
}

WriteOutcome Settings::Write(QStringView section, QStringView key, QStringView value) const {
  // With writes pending, a single value takes the route of the lists, so that the older ones are
  // stored with it and not left waiting.
  if (failures_ && failures_->Unsaved())
    return WriteAll({{section.toString(), key.toString(), value.toString()}}, Tell::Yes);
  return Report(platform::WriteProfileString(section, key, value, path_), Tell::Yes,
                [&](WriteFailures& failures) {
                  failures.Keep({{section.toString(), key.toString(), value.toString()}});
                });
}

WriteOutcome Settings::WriteAll(const std::vector<Entry>& writes, Tell tell) const {
  const auto keep = [&](WriteFailures& failures) { failures.Keep(writes); };
  // Tested before the empty list is, so that a call with no values still stores what is pending.
  if (failures_ && failures_->Unsaved())
    return Store([&](const platform::StoredValues&) { return writes; }, tell, keep);
  // Nothing to write and nothing pending: the file is not touched and a default outcome is
  // returned.
  if (writes.empty()) return {};
  return Report(platform::WriteProfileStrings(writes, path_), tell, keep);
}

WriteOutcome Settings::Store(const platform::WritesFrom& make, Tell tell,
                             const std::function<void(WriteFailures&)>& keep) const {
  return Report(platform::WriteProfileStringsFrom(
                    [&](const platform::StoredValues& now) {
                      std::vector<platform::KeyWrite> all;
                      // Pending entries go in front, so a new value for the same key comes after
                      // the old one. They are only copied, as this function may run twice and the
                      // write may still fail.
                      if (failures_) all = failures_->Pending(now);
                      std::vector<platform::KeyWrite> mine = make(now);
                      all.insert(all.end(), std::make_move_iterator(mine.begin()),
                                 std::make_move_iterator(mine.end()));
                      return all;
                    },
                    path_),
                tell, keep);
}

WriteOutcome Settings::Report(const WriteOutcome& outcome, Tell tell,
                              const std::function<void(WriteFailures&)>& keep) const {
  // A refused write is neither kept nor told, and earlier pending writes stay as they were.
  // Without failures the outcome is simply passed back.
  if (!failures_ || outcome.result == platform::ProfileWrite::Refused) return outcome;
  if (outcome.stored()) {
    failures_->Stored();
    return outcome;
  }
  // A text the file's encoding cannot hold is the one write not stored: the others were, and
  // keeping it would fail every later write the same way. Any other failure stored nothing.
  const bool kept = outcome.failure.step != platform::WriteStep::Encoding;
  // What is pending is settled before Failed() runs, so the lists are already right when its
  // message appears. On the encoding branch Stored() also clears last_, so such a failure is told
  // each time, unless Tell::No is given.
  if (kept)
    keep(*failures_);
  else
    failures_->Stored();
  failures_->Failed(path_, outcome.failure, kept, tell);
  return outcome;
}

}  // namespace lanvik::settings
