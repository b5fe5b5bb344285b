#pragma once
// Colours in the viewers' settings: hexadecimal digits of a 0xBBGGRR value
// without the "$"; an empty or invalid string gives the default.

#include <QColor>
#include <QFont>
#include <QString>

class ProfileFile;

QColor ReadSettingColor(const ProfileFile& ini, const QString& section, const QString& key, const QColor& def);

// "FontName", "FontSize" (points) and "FontStyle" (1 bold, 2 italic,
// 4 underline, 8 strike-out) of a section.
QFont ReadSettingFont(const ProfileFile& ini, const QString& section, const QString& defaultName, int defaultSize);
// Writes the three font keys together.
void WriteSettingFont(ProfileFile& ini, const QString& section, const QFont& font);
