/*
 * Finds a name's extension after dropping any folder part, so "a.d/file" gives an empty result,
 * not ".d/file".
 */
#include "platform/FileExtension.h"

QString LowerExtension(const QString& fileName) {
  const QString name = fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0)
    return {};
  QString ext = name.mid(dot);
  for (QChar& c : ext)
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
      c = QChar(c.unicode() + ('a' - 'A'));
  return ext;
}
