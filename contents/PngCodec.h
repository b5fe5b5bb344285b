#pragma once
// PNG decoding and encoding through libpng. Decoding gives a 24-bit bitmap,
// or 32-bit with alpha (Format_ARGB32) when the file has transparency, and
// refuses pictures above MaxPixels. A file cut off after its header shows
// the rows that are there (see PictureOutcome). 16-bit samples without a
// gAMA or sRGB chunk are taken as sRGB, as every other reader does.
// Encoding keeps palette and grey bitmaps as such. Stateless; safe on any
// thread.

#include "contents/PictureOutcome.h"

#include <QByteArray>
#include <QImage>

class PngCodec {
public:
  static constexpr qint64 MaxPixels = qint64(1) << 26;  // 64 megapixels

  static PictureOutcome Decode(const QByteArray& data, QImage& bitmap);
  // zlib compression level 0..9; empty on failure.
  static QByteArray Encode(const QImage& bitmap, int level);
};
