#pragma once
// The system code page: the locale's encoding (UTF-8 here). Byte formats
// (settings file, list files, catalog strings) go through it, and code that
// cuts byte strings steps over whole multi-byte characters.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class SystemCodec {
public:
  static QByteArray Encode(const QString& text);
  static QString Decode(QByteArrayView bytes);

  // Length in bytes of the character that starts at bytes[pos] (1 for a
  // stray or single byte, never past the end).
  static int CharLength(QByteArrayView bytes, qsizetype pos);
  // True when bytes[pos] continues a multi-byte character (a "trail byte").
  static bool IsTrailByte(QByteArrayView bytes, qsizetype pos);
  // The longest prefix of at most maxBytes bytes that ends on a character boundary.
  static QByteArray CutToBytes(QByteArrayView bytes, qsizetype maxBytes);
};
