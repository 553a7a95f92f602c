#include "settings/settings.h"

#include "platform/constants.h"
#include "platform/ini_text.h"
#include "platform/profile.h"
#include "texts.h"

#include <cmath>

namespace lanvik::settings {

QString ListKey(int position) {
  const QString digits = QString::number(position);
  return digits.size() < 2 ? u'0' + digits : digits.right(2);
}

QString Quoted(QStringView value) {
  QString quoted;
  quoted.reserve(value.size() + 2);
  return quoted.append(u'"').append(value).append(u'"');
}

double ReadNumber(QStringView text) {
  // A plain conversion would also take hexadecimal, "inf" and "nan": only a plain decimal number
  // (sign, digits, fraction, exponent) counts, so its text is gathered first.
  const auto at = [&](qsizetype i) { return i < text.size() ? text[i].unicode() : u'\0'; };
  const auto digit = [&](qsizetype i) { return at(i) >= u'0' && at(i) <= u'9'; };
  qsizetype i = 0;
  while (at(i) == u' ' || at(i) == u'\t') ++i;
  const qsizetype begin = i;
  if (at(i) == u'+' || at(i) == u'-') ++i;
  qsizetype digits = 0;
  for (; digit(i); ++i) ++digits;
  if (at(i) == u'.') {
    for (++i; digit(i); ++i) ++digits;
  }
  if (digits == 0) return 0.0;
  if (at(i) == u'e' || at(i) == u'E') {
    qsizetype k = i + 1;
    if (at(k) == u'+' || at(k) == u'-') ++k;
    if (digit(k)) {
      i = k;
      while (digit(i)) ++i;
    }
  }
  // QStringView::toDouble reads with the C locale, whatever LC_NUMERIC says.
  const double value = text.sliced(begin, i - begin).toDouble();
  return std::isfinite(value) ? value : 0.0;
}

platform::BoxState ReadBoxState(QStringView text) {
  // Rounded half to even, as the Windows program rounded.
  const double n = std::nearbyint(ReadNumber(text));
  if (n == 1.0) return platform::BoxState::Checked;
  if (n == 2.0) return platform::BoxState::Greyed;
  return platform::BoxState::Unchecked;
}

QString BoxStateText(platform::BoxState state) {
  return QString::number(static_cast<int>(state));
}

bool NamesTheCommonSection(QStringView name) {
  return platform::SameName(name, kCommon);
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

void WriteFailureNotice::Failed(const QString& path) {
  if (shown_) return;
  shown_ = true;
  ui_.ShowMessage(texts::kCannotWriteSettings + path);
}

void Settings::WriteQuoted(QStringView section, QStringView key, QStringView value) const {
  Write(section, key, Quoted(value));
}

void Settings::WriteBare(QStringView section, QStringView key, QStringView value) const {
  Write(section, key, value);
}

void Settings::WriteQuotedAll(const std::vector<Entry>& entries) const {
  std::vector<platform::KeyWrite> writes;
  writes.reserve(entries.size());
  for (const Entry& e : entries) writes.push_back({e.section, e.key, Quoted(e.value)});
  Report(platform::WriteProfileStrings(writes, path_));
}

void Settings::WriteBareAll(const std::vector<Entry>& entries) const {
  Report(platform::WriteProfileStrings(entries, path_));
}

void Settings::WriteQuotedFrom(const EntriesFrom& make) const {
  Report(platform::WriteProfileStringsFrom(
      [&](const platform::StoredValues& now) {
        std::vector<platform::KeyWrite> writes;
        for (const Entry& e : make(now))
          writes.push_back({e.section, e.key, e.remove ? QString() : Quoted(e.value), e.remove});
        return writes;
      },
      path_));
}

std::optional<Settings::StoredFlags> Settings::ReadFlags(const QString& exec) const {
  const QString dos = Read(exec, key::kDos, u"");
  if (dos.isEmpty()) return std::nullopt;
  StoredFlags flags{dos, Read(exec, key::kStdOut, u"0"), Read(exec, key::kStdErr, u"0"),
                    Read(exec, key::kView, u"1"), std::nullopt};
  const QString lfn = Read(exec, key::kLfn, u"");
  if (!lfn.isEmpty()) flags.lfn = lfn;
  return flags;
}

void Settings::WriteNewExecutableFlags(const QString& exec) const {
  const QString zero = BoxStateText(platform::BoxState::Unchecked);
  std::vector<Entry> flags;
  for (QStringView k : {key::kDos, key::kStdOut, key::kStdErr, key::kView, key::kLfn})
    flags.push_back({exec, k.toString(), zero});
  WriteQuotedAll(flags);
}

void Settings::KeepPickerFolder(const QString& exec) const {
  if (Read(exec, key::kOptDir, u"").isEmpty())
    WriteQuoted(exec, key::kOptDir, platform::kRootFolder);
}

void Settings::WriteFirstStart(const QString& resultDir) const {
  const QString common = kCommon.toString();
  WriteBareAll({{common, key::kTop.toString(), kFirstTop.toString()},
                {common, key::kLeft.toString(), kFirstLeft.toString()},
                {common, key::kWidth.toString(), kFirstWidth.toString()},
                {common, key::kOutFile.toString(), Quoted(DefaultOutFile(resultDir))},
                {common, key::kErrFile.toString(), Quoted(DefaultErrFile(resultDir))},
                {common, key::kEditor.toString(), Quoted(kDefaultEditor)}});
}

bool Settings::Unreadable() const {
  return platform::ProfileFileUnreadable(path_);
}

void Settings::Write(QStringView section, QStringView key, QStringView value) const {
  Report(platform::WriteProfileString(section, key, value, path_));
}

void Settings::Report(platform::ProfileWrite result) const {
  if (result == platform::ProfileWrite::Failed && notice_) notice_->Failed(path_);
}

}  // namespace lanvik::settings
