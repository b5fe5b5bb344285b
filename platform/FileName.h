#pragma once
// File names are bytes; the program carries them as QString. Valid UTF-8
// decodes as usual, and every byte that is not part of valid UTF-8 becomes
// the lone surrogate U+DC80..U+DCFF, which valid text never contains, so
// Encode(Decode(bytes)) == bytes for every name. Qt's own conversion
// (QFile::encodeName, QFileInfo, QUrl::fromLocalFile) turns those into
// U+FFFD and so names another file: paths reach the system only through
// Encode. Any thread.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

class FileName {
public:
  static QString Decode(QByteArrayView bytes);
  static QByteArray Encode(QStringView name);
  // True when name holds bytes that are not UTF-8.
  static bool HasRawBytes(QStringView name);
  // The name as shown: each raw byte as "\xFF".
  static QString Display(QStringView name);
  // The inverse of Display for an edited name: "\x80" to "\xFF" become raw bytes again.
  static QString FromDisplay(QStringView text);
  // A file URL with every byte of the path kept ("file:///a%FF.txt").
  static QByteArray FileUrl(QStringView path);
  // What QFileInfo::exists (links included, dangling ones too) and isDir
  // tell, asked with the name's own bytes.
  static bool Exists(QStringView path);
  static bool IsFolder(QStringView path);
};
