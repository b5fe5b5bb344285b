#pragma once
// The file list's name colours: one colour per group of extensions, and
// the colours for folders and for system, read-only and hidden files.
// Colour values are $00BBGGRR, or $800000nn for system colour nn.
// Pure logic; UI thread.

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>

class ProfileFile;

class TKvExtColor {
public:
  enum AttrKind { akNormal = 0, akSystem = 1, akReadOnly = 2, akHidden = 3, akFolder = 4 };

  void LoadFrom(const ProfileFile& ini);
  quint32 ColorOf(const QString& fileName) const;
  quint32 AttrColor(int kind) const;
  // The colour an item is drawn in: its group colour, a folder's or the
  // first attribute's colour over it; $FF0000 is drawn as $FE0000.
  quint32 ItemColor(const QString& path, bool isFolder, bool system, bool readOnly, bool hidden) const;
  // As ItemColor, with the attributes of the file on disk: hidden is a
  // leading dot, read-only is not writable by the user, system is a
  // device, socket or pipe.
  quint32 ItemColor(const QString& path) const;

  // A colour value as the screen shows it (system colours from the palette).
  static QColor ToQColor(quint32 value);

  QList<QPair<QString, QString>> Exts;  // colour key, extension list
  quint32 Normal = 0x80000008;
  quint32 System = 0x008000;
  quint32 ReadOnly = 0x0000FF;
  quint32 Hidden = 0x808080;
  quint32 Folder = 0xFF0000;
};
