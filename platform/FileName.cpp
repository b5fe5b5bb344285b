/*
 * Converts file names between raw bytes and QString by carrying each undecodable byte as one lone
 * low surrogate. Decode creates these escapes, IsEscape recognises them, and Encode and Display
 * turn them back into a byte or into visible text. The file system checks and FileUrl go through
 * Encode, so they work on the name's own bytes.
 */
#include "FileName.h"

#include <sys/stat.h>

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

// A low surrogate right after a high one is half of an ordinary character pair, so only an
// unpaired one counts as a raw byte.
bool IsEscape(QStringView text, qsizetype at) {
  const char16_t c = text[at].unicode();
  return c >= 0xDC80 && c <= 0xDCFF && (at == 0 || !QChar::isHighSurrogate(text[at - 1].unicode()));
}

// Length of the valid UTF-8 sequence at bytes[at], 0 when it is not one.
int ValidSequence(QByteArrayView bytes, qsizetype at) {
  const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  int length;
  char32_t minimum;
  char32_t code;
  if (lead < 0x80)
    return 1;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, minimum = 0x80, code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, minimum = 0x800, code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, minimum = 0x10000, code = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > bytes.size())
    return 0;
  for (int i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80)
      return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  // Rejects overlong forms, values past the Unicode range and encoded surrogates: C0 80 yields
  // code 0, below the two-byte minimum 0x80, so both bytes end up as escapes.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  return length;
}

}  // namespace

QString FileName::Decode(QByteArrayView bytes) {
  qsizetype at = 0;
  while (at < bytes.size()) {
    const int length = ValidSequence(bytes, at);
    if (length == 0)
      break;
    at += length;
  }
  if (at == bytes.size())
    return QString::fromUtf8(bytes);
  QString name = QString::fromUtf8(bytes.first(at));
  while (at < bytes.size()) {
    const int length = ValidSequence(bytes, at);
    if (length == 0) {
      // Only one byte is escaped before trying again, because the next may start a valid sequence:
      // FF 41 becomes U+DCFF followed by "A".
      name.append(QChar(char16_t(kEscapeBase | static_cast<unsigned char>(bytes[at]))));
      ++at;
    } else {
      name.append(QString::fromUtf8(bytes.sliced(at, length)));
      at += length;
    }
  }
  return name;
}

bool FileName::HasRawBytes(QStringView name) {
  for (qsizetype i = 0; i < name.size(); ++i)
    if (IsEscape(name, i))
      return true;
  return false;
}

QByteArray FileName::Encode(QStringView name) {
  if (!HasRawBytes(name))
    return name.toUtf8();
  QByteArray bytes;
  qsizetype start = 0;
  for (qsizetype i = 0; i < name.size(); ++i) {
    if (!IsEscape(name, i))
      continue;
    bytes += name.sliced(start, i - start).toUtf8();
    bytes += char(name[i].unicode() & 0xFF);
    start = i + 1;
  }
  bytes += name.sliced(start).toUtf8();
  return bytes;
}

QString FileName::Display(QStringView name) {
  if (!HasRawBytes(name))
    return name.toString();
  QString shown;
  for (qsizetype i = 0; i < name.size(); ++i) {
    if (IsEscape(name, i))
      shown += QStringLiteral("\\x") + QString::number(name[i].unicode() & 0xFF, 16).toUpper();
    else
      shown += name[i];
  }
  return shown;
}

QString FileName::FromDisplay(QStringView text) {
  QString name;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // Needs two hex digits after the x and a value of at least 0x80; "\xFF" becomes U+DCFF, while
    // "\x41" stays as four typed characters.
    if (text[i] == QLatin1Char('\\') && i + 3 < text.size() && text[i + 1] == QLatin1Char('x')) {
      bool ok = false;
      const uint value = text.sliced(i + 2, 2).toUInt(&ok, 16);
      if (ok && value >= 0x80) {
        name += QChar(char16_t(kEscapeBase | value));
        i += 3;
        continue;
      }
    }
    name += text[i];
  }
  return name;
}

bool FileName::Exists(QStringView path) {
  struct stat st;
  return ::lstat(Encode(path).constData(), &st) == 0;
}

// Follows links, so a link to a folder counts as a folder and a dangling one does not.
bool FileName::IsFolder(QStringView path) {
  struct stat st;
  return ::stat(Encode(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QByteArray FileName::FileUrl(QStringView path) { return "file://" + Encode(path).toPercentEncoding("/"); }
