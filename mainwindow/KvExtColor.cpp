/*
 * Picks the colour of a name in the file list from tables read out of the settings file. ColorOf
 * matches the extension against the groups in Exts, and the longer ItemColor lets a folder or
 * attribute colour replace that result. The path-only ItemColor first works out the attributes
 * from the disk and then calls the longer one. ToQColor is the last step and turns the number into
 * something that can be painted.
 */
#include "mainwindow/KvExtColor.h"

#include "platform/FileName.h"

#include "platform/ProfileFile.h"
#include "platform/FileExtension.h"

#include <QApplication>
#include <QFileInfo>
#include <QPalette>
#include <sys/stat.h>

namespace {
const QString kDefault = QStringLiteral("ListColors.Default");

// Reads a group's key as hexadecimal by putting $ in front, so "0000FF" gives 255. On failure
// *value is left as it was.
bool ParseColor(const QString& key, quint32* value) {
  int parsed = 0;
  if (!ProfileFile::ParseInteger(QLatin1Char('$') + key, &parsed))
    return false;
  *value = static_cast<quint32>(parsed);
  return true;
}
}  // namespace

void TKvExtColor::LoadFrom(const ProfileFile& ini) {
  Exts = ini.ReadSectionValues(QStringLiteral("ListColors.Exts"));
  Normal = ini.ReadColor(kDefault, QStringLiteral("Normal"), 0x80000008);
  System = ini.ReadColor(kDefault, QStringLiteral("System"), 0x008000);
  ReadOnly = ini.ReadColor(kDefault, QStringLiteral("ReadOnly"), 0x0000FF);
  Hidden = ini.ReadColor(kDefault, QStringLiteral("Hidden"), 0x808080);
  Folder = ini.ReadColor(kDefault, QStringLiteral("Folder"), 0xFF0000);
}

quint32 TKvExtColor::ColorOf(const QString& fileName) const {
  const QString ext = LowerExtension(fileName);
  if (ext.isEmpty())
    return Normal;
  // Whole entries are compared, blanks included, so ".tar.gz" does not claim ".gz".
  for (const auto& [key, list] : Exts) {
    // The first group holding the extension decides; if its key is no number the answer is Normal,
    // and later groups are not tried.
    if (!list.toLower().split(QLatin1Char(';')).contains(ext))
      continue;
    quint32 color = Normal;
    return ParseColor(key, &color) ? color : Normal;
  }
  return Normal;
}

quint32 TKvExtColor::AttrColor(int kind) const {
  switch (kind) {
    case akSystem: return System;
    case akReadOnly: return ReadOnly;
    case akHidden: return Hidden;
    case akFolder: return Folder;
    default: return Normal;
  }
}

quint32 TKvExtColor::ItemColor(const QString& path, bool isFolder, bool system, bool readOnly, bool hidden) const {
  quint32 color = ColorOf(path);
  if (isFolder)
    color = AttrColor(akFolder);
  else if (system)
    color = AttrColor(akSystem);
  else if (readOnly)
    color = AttrColor(akReadOnly);
  else if (hidden)
    color = AttrColor(akHidden);
  return color == 0xFF0000 ? 0xFE0000 : color;
}

quint32 TKvExtColor::ItemColor(const QString& path) const {
  const QFileInfo info(path);
  struct stat st {};
  // lstat looks at a link itself, so a link to a device does not count as special, whereas isDir
  // below follows links.
  const bool special = ::lstat(FileName::Encode(path).constData(), &st) == 0 &&
                       (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISFIFO(st.st_mode));
  // Without the exists test a missing file, which is not writable either, would get the read-only
  // colour.
  return ItemColor(path, info.isDir(), special, info.exists() && !info.isWritable(),
                   info.fileName().startsWith(QLatin1Char('.')));
}

QColor TKvExtColor::ToQColor(quint32 value) {
  if ((value & 0xFF000000u) == 0x80000000u) {
    const QPalette palette = QApplication::palette();
    switch (value & 0xFF) {
      case 5: return palette.color(QPalette::Base);
      case 13: return palette.color(QPalette::Highlight);
      case 14: return palette.color(QPalette::HighlightedText);
      case 15: return palette.color(QPalette::Button);
      default: return palette.color(QPalette::Text);
    }
  }
  // The low byte is red: 0x0000FF gives pure red and 0xFF0000 pure blue.
  return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}
