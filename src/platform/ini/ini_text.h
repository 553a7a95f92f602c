// SPDX-License-Identifier: MIT
#pragma once

#include "platform/ini/ini_index.h"
#include "platform/system/codec.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringView>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace lanvik::platform {

// What a write of the settings file came to, from the edit of its bytes up to the program.
enum class ProfileWrite {
  Written,    // the file holds the value now
  Unchanged,  // the key already held the value: the file was not touched
  Refused,    // text that could add lines or sections to the file: nothing was tried
  Failed,     // the file could not be read, written or replaced, or cannot hold the text
};

class IniText;

// An edit of a file's bytes: its outcome and, when it changed the file, the new file. Several
// writes that changed the file while one of them could not be held are Failed, with the file
// that holds the others.
struct IniEdit {
  ProfileWrite outcome = ProfileWrite::Unchanged;
  // The new file, ready to be read and written again; null when nothing is to be stored.
  std::shared_ptr<const IniText> after;
};

// One key write of several; a removal takes the key's line out of the file, as the Windows
// profile functions do for a write without a value.
struct KeyWrite {
  QString section;
  QString key;
  QString value;
  bool remove = false;
};

// What reads look through: the whole text of a file, or a file whose sections are read as they
// are asked for.
class IniReading {
 public:
  virtual ~IniReading() = default;

  // The stored text of the key: the first such key of the first such section, with blanks and
  // tabs trimmed, cut at a NUL; quotes are left in place. Nothing when the section or key is
  // missing. Names match without regard to letter case or surrounding blanks.
  [[nodiscard]] virtual std::optional<QString> Value(QStringView section,
                                                     QStringView key) const = 0;

  // Whether the file already holds what the write would store: the key reads as the value (or,
  // for a removal, is not there).
  [[nodiscard]] bool Holds(const KeyWrite& write) const;
};

// A settings file's bytes, read the way the Windows profile functions read them, and edited
// one key at a time so that every line not written keeps its bytes.
class IniText final : public IniReading {
 public:
  // An absent file: no sections, and a write creates the file with LF line ends.
  IniText();
  explicit IniText(QByteArray bytes);
  IniText(const IniText&) = delete;
  IniText& operator=(const IniText&) = delete;

  [[nodiscard]] std::optional<QString> Value(QStringView section, QStringView key) const override;

  // Whether a write of this text is refused whatever the file holds: a line break or NUL
  // anywhere, an empty section or key, "=" in the key, or a key line that would read as a
  // section header.
  [[nodiscard]] static bool Refuses(QStringView section, QStringView key, QStringView value);

  // The file with the key set to the value (written as it is, after "=").
  [[nodiscard]] IniEdit Write(QStringView section, QStringView key, QStringView value) const;
  // The file without the key's line; Unchanged when there is no such key. Refused as a write
  // of the names would be.
  [[nodiscard]] IniEdit Remove(QStringView section, QStringView key) const;

  // The file after the writes, one after another in their order; refused ones are left out.
  // Each section they touch is edited on its own, so the cost grows with the sections touched
  // rather than with the file.
  [[nodiscard]] IniEdit WriteAll(const std::vector<KeyWrite>& writes) const;

  // Finds every section header now, so that no later read scans for one: a thread that reads
  // the file ahead of the window does this in its stead.
  void FindAllSections() const { index_->FindAllSections(); }

  [[nodiscard]] const QByteArray& bytes() const { return bytes_; }
  [[nodiscard]] FileEncoding encoding() const { return encoding_; }

  // How the text came to be: read from its bytes, or handed on by a write with its lines and
  // sections taken over from the file before the edit.
  enum class Origin { Read, TakenOver };
  [[nodiscard]] Origin origin() const { return origin_; }

  // The lines and sections found so far, as byte positions, and the index of section names:
  // what a file handed on must share with the same bytes read afresh. `whole`: every line split
  // and every header found first, as no read needs.
  using Layout = ini::Layout;
  [[nodiscard]] Layout LayoutFound(bool whole) const { return index_->LayoutFound(whole); }

 private:
  using Splice = ini::Splice;
  using Line = ini::IniIndex::Line;
  using Key = ini::IniIndex::Key;
  using Section = ini::IniIndex::Section;

  // A file handed on by a write, with the index taken over from the file before it.
  IniText(QByteArray bytes, FileEncoding encoding, std::unique_ptr<const ini::IniIndex> index);

  // The file after an edit of this one. Its lines and sections are taken over from this file
  // wherever the edit left them (IniIndex::HandedOver), so that a write does not split and
  // index the whole file again; a file where that cannot be shown exact is read afresh.
  [[nodiscard]] std::shared_ptr<const IniText> Edited(QByteArray bytes,
                                                      const std::vector<Splice>& splices) const;
  // Whether the file after a write of this one reads every line it kept as this one reads it.
  [[nodiscard]] bool KeepsItsReading(const IniText& after) const;
  // The first section of the name, or -1.
  [[nodiscard]] int FindSection(QStringView section) const { return index_->FindSection(section); }
  // The writes to sections the file has (by index, in file order), each section edited as its
  // lines and put back in its place; null when they change nothing. `failed` is set when a
  // text cannot be held by the file's encoding.
  using SectionWrites = std::vector<std::pair<int, std::vector<const KeyWrite*>>>;
  [[nodiscard]] std::shared_ptr<const IniText> WriteSections(const SectionWrites& touched,
                                                             bool& failed) const;

  QByteArray bytes_;
  bool exists_ = false;
  Origin origin_ = Origin::Read;
  FileEncoding encoding_ = FileEncoding::Locale;
  bool lenient_ = false;  // valid in no encoding, read as the locale's
  QByteArray lineEnd_ = "\n";
  // The lines and sections, found as reads need them, under the index's own mutex.
  std::unique_ptr<const ini::IniIndex> index_;
};

}  // namespace lanvik::platform
