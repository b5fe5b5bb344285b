#pragma once
// Reads BMP files: Windows headers of every version and OS/2 headers,
// 1/2/4/8-bit palette pictures (uncompressed or RLE), 16/24/32-bit pictures
// (uncompressed or with bit-field masks), bottom-up and top-down. Pixel data
// that cannot cover the picture (short data, runs outside the picture) is
// refused before the picture is allocated; since raw and run-length rows
// are as dense as these files get, a cut-off BMP is refused (see
// PictureOutcome). Stateless; safe on any thread.

#include "contents/PictureOutcome.h"

#include <QByteArray>
#include <QImage>

class BmpReader {
public:
  static constexpr qint64 MaxPixels = qint64(1) << 26;  // 64 megapixels

  // Palette pictures become Format_Indexed8, 16- and 24-bit ones
  // Format_BGR888, 32-bit ones Format_RGB32 (Format_ARGB32 with an alpha mask).
  static PictureOutcome Decode(const QByteArray& file, QImage& bitmap);
};
