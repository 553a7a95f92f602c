// SPDX-License-Identifier: MIT
#include "platform/system/codec.h"

#include <QFile>

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace lanvik::platform {
namespace {

// Qt's converters know only the Unicode encodings, so every other character set goes through
// iconv, which glibc ships with every code page.
// Lossy: an invalid sequence becomes U+FFFD (the target must then be UTF-8) instead of failing.
enum class Invalid { Fail, Replace };

std::optional<QByteArray> Iconv(const char* to, const char* from, QByteArrayView in,
                                Invalid invalid = Invalid::Fail) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  QByteArray out(in.size() * 4 + 16, Qt::Uninitialized);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = static_cast<size_t>(in.size());
  char* dst = out.data();
  size_t dstLeft = static_cast<size_t>(out.size());
  bool ok = true;
  while (srcLeft > 0) {
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) {
      if (errno == E2BIG) {
        const auto used = dst - out.data();
        out.resize(out.size() * 2);
        dst = out.data() + used;
        dstLeft = static_cast<size_t>(out.size() - used);
        continue;
      }
      if (invalid == Invalid::Replace && (errno == EILSEQ || errno == EINVAL)) {
        static constexpr char kReplacement[] = "\xEF\xBF\xBD";
        if (dstLeft < 3) {
          const auto used = dst - out.data();
          out.resize(out.size() * 2);
          dst = out.data() + used;
          dstLeft = static_cast<size_t>(out.size() - used);
        }
        std::memcpy(dst, kReplacement, 3);
        dst += 3;
        dstLeft -= 3;
        ++src;
        --srcLeft;
        continue;
      }
      ok = false;
      break;
    }
  }
  if (ok && iconv(cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<size_t>(-1)) ok = false;
  const auto used = dst - out.data();
  iconv_close(cd);
  if (!ok) return std::nullopt;
  out.truncate(used);
  return out;
}

// The locale's character set, or nothing when it is UTF-8 or plain ASCII (the C locale), which
// Qt and Lanvik both treat as UTF-8.
const char* LocaleCharsetOrNull() {
  static const QByteArray charset = [] {
    const char* name = nl_langinfo(CODESET);
    QByteArray upper = QByteArray(name ? name : "").toUpper();
    if (upper.isEmpty() || upper == "UTF-8" || upper == "UTF8" || upper == "ANSI_X3.4-1968" ||
        upper == "ASCII" || upper == "US-ASCII")
      return QByteArray();
    return QByteArray(name);
  }();
  return charset.isEmpty() ? nullptr : charset.constData();
}

}  // namespace

// Eight bytes at a time: a file of 200 KB is looked at in microseconds.
bool IsAscii(QByteArrayView bytes) {
  const char* p = bytes.data();
  qsizetype n = bytes.size();
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if (word & 0x8080808080808080ULL) return false;
  }
  for (; n > 0; ++p, --n) {
    if (static_cast<unsigned char>(*p) >= 0x80) return false;
  }
  return true;
}

bool ValidInLocale(QByteArrayView bytes) {
  // ASCII is valid in every character set a locale can have.
  if (IsAscii(bytes)) return true;
  const char* charset = LocaleCharsetOrNull();
  return charset ? Iconv("UTF-8", charset, bytes).has_value() : bytes.isValidUtf8();
}

FileEncoding DetectEncoding(QByteArrayView bytes) {
  if (bytes.startsWith(kUtf8Bom)) return FileEncoding::Utf8WithBom;
  if (ValidInLocale(bytes)) return FileEncoding::Locale;
  if (Iconv("UTF-8", "CP932", bytes)) return FileEncoding::Cp932;
  return FileEncoding::Locale;
}

QString Decode(QByteArrayView bytes, FileEncoding encoding) {
  const char* charset = encoding == FileEncoding::Cp932    ? "CP932"
                        : encoding == FileEncoding::Locale ? LocaleCharsetOrNull()
                                                           : nullptr;
  if (charset) {
    if (auto utf8 = Iconv("UTF-8", charset, bytes, Invalid::Replace))
      return QString::fromUtf8(*utf8);
  }
  return QString::fromUtf8(bytes);
}

std::optional<QByteArray> Encode(QStringView text, FileEncoding encoding) {
  const char* charset = encoding == FileEncoding::Cp932    ? "CP932"
                        : encoding == FileEncoding::Locale ? LocaleCharsetOrNull()
                                                           : nullptr;
  if (!text.isValidUtf16()) return std::nullopt;  // a lone surrogate has no UTF-8 form
  const QByteArray utf8 = text.toUtf8();
  if (!charset) return utf8;
  return Iconv(charset, "UTF-8", utf8);
}

bool LocaleIsUtf8() {
  return LocaleCharsetOrNull() == nullptr;
}

QByteArray EncodePath(const QString& path) {
  return QFile::encodeName(path);
}

}  // namespace lanvik::platform
