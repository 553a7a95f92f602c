// SPDX-License-Identifier: MIT
#include "platform/ini/ini_text.h"

#include "platform/ini/ini_lexer.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace lanvik::platform {

using namespace ini;

// Reads a settings file's bytes as sections and keys. Encoding and line end are settled once, at
// construction, and an index is built over the text as UTF-8; a look-up then goes from section to
// key to a span of that text. The checks made around writes rest on the same reading rules, so
// that what is stored reads back as the same key.
IniText::IniText() : index_(std::make_unique<const IniIndex>(QByteArray(), QByteArray(), 0)) {}

IniText::IniText(QByteArray bytes) : bytes_(std::move(bytes)), exists_(true) {
  if (bytes_.startsWith(kUtf8Bom)) {
    encoding_ = FileEncoding::Utf8WithBom;
  } else if (!ValidInLocale(bytes_)) {
    encoding_ = DetectEncoding(bytes_);
    // Detection that ends at the locale's encoding, which the bytes have just failed, marks them
    // as valid in none.
    lenient_ = encoding_ == FileEncoding::Locale;
  }
  const qsizetype start = encoding_ == FileEncoding::Utf8WithBom ? kUtf8Bom.size() : 0;
  lineEnd_ = FirstLineEnd(bytes_);  // the file's own line ends
  // A UTF-8 file's lines are its own text; any other file's are decoded.
  const bool utf8 = encoding_ == FileEncoding::Utf8WithBom ||
                    (encoding_ == FileEncoding::Locale && LocaleIsUtf8());
  index_ = std::make_unique<const IniIndex>(
      bytes_, utf8 ? bytes_ : Decode(bytes_, encoding_).toUtf8(), start);
}

// The initializers read the member `bytes_`, as the parameter is already moved from; `bytes_` must
// stay declared before `lineEnd_`.
IniText::IniText(QByteArray bytes, FileEncoding encoding, std::unique_ptr<const IniIndex> index)
    : bytes_(std::move(bytes)),
      exists_(true),
      origin_(Origin::TakenOver),
      encoding_(encoding),
      lineEnd_(FirstLineEnd(bytes_)),
      index_(std::move(index)) {}

std::optional<QString> IniText::Value(QStringView section, QStringView key) const {
  const int index = FindSection(section);
  if (index < 0) return std::nullopt;
  const std::optional<Key> found = index_->FindKey(index, FoldName(key));
  if (!found) return std::nullopt;
  // The offsets belong to the index's UTF-8 text and may not fit `bytes_`. A key with nothing
  // after "=" gives an empty string, not nullopt.
  return QString::fromUtf8(index_->text().constData() + found->valueBegin,
                           found->valueEnd - found->valueBegin);
}

bool IniReading::Holds(const KeyWrite& write) const {
  const std::optional<QString> stored = Value(write.section, write.key);
  if (write.remove) return !stored;
  // Stored values read back trimmed, so writing " 5 " over "5" counts as held.
  return stored && *stored == Trimmed(QStringView(write.value));
}

bool IniText::Refuses(QStringView section, QStringView key, QStringView value) {
  const auto breaksLine = [](QStringView s) {
    return std::any_of(s.begin(), s.end(),
                       [](QChar c) { return c == u'\n' || c == u'\r' || c == u'\0'; });
  };
  const QStringView trimmedKey = Trimmed(key);
  // With "=" allowed, key "a=b" and value "c" would read back as key "a" holding "b=c".
  if (breaksLine(section) || breaksLine(key) || breaksLine(value) || Trimmed(section).isEmpty() ||
      trimmedKey.isEmpty() || key.contains(u'='))
    return true;
  // A key line that starts with "[" and holds a "]" would read back as a section header.
  return trimmedKey.startsWith(u'[') && (key.contains(u']') || value.contains(u']'));
}

}  // namespace lanvik::platform
