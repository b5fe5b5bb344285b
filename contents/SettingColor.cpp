/*
 * Converts colours and fonts between Qt's types and the text and numbers of a settings file.
 * Reading falls back to the caller's default where a colour or a font size is unusable.
 */
#include "contents/SettingColor.h"

#include "platform/ProfileFile.h"

QColor ReadSettingColor(const ProfileFile& ini, const QString& section, const QString& key, const QColor& def) {
  const QString text = ini.ReadString(section, key, QString());
  int value = 0;
  // The stored digits lack the "$" that the parser is given here. Any bit above the lowest 24
  // makes the value invalid.
  if (text.isEmpty() || !ProfileFile::ParseInteger(QLatin1Char('$') + text, &value) || (value & 0xFF000000))
    return def;
  // Red is the lowest byte: "FF8000" gives red 0, green 128 and blue 255.
  return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QFont ReadSettingFont(const ProfileFile& ini, const QString& section, const QString& defaultName, int defaultSize) {
  QFont font(ini.ReadString(section, QStringLiteral("FontName"), defaultName));
  const int size = ini.ReadInteger(section, QStringLiteral("FontSize"), defaultSize);
  font.setPointSize(size > 0 ? size : defaultSize);
  const int style = ini.ReadInteger(section, QStringLiteral("FontStyle"), 0);
  font.setBold(style & 1);
  font.setItalic(style & 2);
  font.setUnderline(style & 4);
  font.setStrikeOut(style & 8);
  return font;
}

void WriteSettingFont(ProfileFile& ini, const QString& section, const QFont& font) {
  const int style =
      (font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0) | (font.strikeOut() ? 8 : 0);
  ProfileUpdate update(ini);
  ini.WriteString(section, QStringLiteral("FontName"), font.family());
  // pointSize() is -1 for a font sized in pixels; ReadSettingFont replaces such a value with its
  // default size.
  ini.WriteInteger(section, QStringLiteral("FontSize"), font.pointSize());
  ini.WriteInteger(section, QStringLiteral("FontStyle"), style);
}
