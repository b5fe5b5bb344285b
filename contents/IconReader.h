#pragma once
// Reads the built-in icon formats: ICO files, and CUR / ANI cursors (an ANI
// file shows its first frame). Stateless; safe on any thread.

#include <QByteArray>
#include <QImage>

class IconReader {
public:
  // The file's first icon on a white 24-bit bitmap of the icon's size.
  static bool ReadIcon(const QByteArray& data, QImage& bitmap);
  // The cursor's first image on a white 24-bit 32 x 32 bitmap; ani says the
  // data is an animated cursor (a RIFF "ACON" file).
  static bool ReadCursor(const QByteArray& data, bool ani, QImage& bitmap);
  // The first "icon" chunk of a RIFF "ACON" file; empty if there is none.
  static QByteArray FirstAniFrame(const QByteArray& data);
};
