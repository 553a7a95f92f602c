// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace lanvik::platform {

// The character encodings a settings file can be in.
enum class FileEncoding {
  Locale,       // the locale's character set (UTF-8 in the C locale, as Qt treats it)
  Utf8WithBom,  // UTF-8 whatever the locale, because the file starts with a byte-order mark
  Cp932,        // Shift_JIS as the Windows program wrote it
};

inline constexpr QByteArrayView kUtf8Bom{"\xEF\xBB\xBF", 3};

// Picks the encoding of a file's bytes: a byte-order mark means UTF-8; otherwise the locale's
// character set when the bytes are valid in it; otherwise CP932 when they are valid CP932 (a
// file carried over from Windows); otherwise the locale's, read leniently.
[[nodiscard]] FileEncoding DetectEncoding(QByteArrayView bytes);

// Whether every byte is ASCII (valid in every encoding a settings file can have).
[[nodiscard]] bool IsAscii(QByteArrayView bytes);

// Whether the bytes are valid in the locale's character set (a file DetectEncoding reads as
// Locale may also be one that is valid in no character set, read leniently).
[[nodiscard]] bool ValidInLocale(QByteArrayView bytes);

// Decodes bytes (without a byte-order mark) that are in the given encoding. Invalid sequences
// become replacement characters; line ends and NULs stay where they are.
[[nodiscard]] QString Decode(QByteArrayView bytes, FileEncoding encoding);

// Encodes text into the given encoding; nothing when the text has a character the encoding
// cannot hold.
[[nodiscard]] std::optional<QByteArray> Encode(QStringView text, FileEncoding encoding);

// Whether the locale's character set is UTF-8 (or ASCII, which counts as UTF-8).
[[nodiscard]] bool LocaleIsUtf8();

// Path names as the file system takes them.
[[nodiscard]] QByteArray EncodePath(const QString& path);

}  // namespace lanvik::platform
