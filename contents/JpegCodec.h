#pragma once
// JPEG decoding and encoding through libjpeg-turbo: 24-bit bitmaps, DCT
// scaling by 1/2, 1/4 or 1/8 for previews and thumbnails. Decoding refuses
// pictures above MaxPixels; a file that ends early shows the part that is
// there (see PictureOutcome). Stateless; safe on any thread.

#include "contents/PictureOutcome.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <functional>

class JpegCodec {
public:
  static constexpr qint64 MaxPixels = qint64(1) << 26;  // 64 megapixels

  // Reads the picture's full size from the header; false if it is no JPEG.
  static bool ReadSize(const QByteArray& data, QSize& size);
  // Decodes at 1 / 2^scale (scale 0..3) into a 24-bit bitmap. stop is asked
  // before every row; when it answers true the decode ends unfinished.
  static PictureOutcome Decode(const QByteArray& data, QImage& bitmap, int scale = 0,
                               const std::function<bool()>& stop = {});
  // The EXIF orientation 1..8 (1 = upright, also when there is none).
  static int ReadOrientation(const QByteArray& data);
  // The largest reduction 0..3 (1, 1/2, 1/4, 1/8) that keeps both axes of an
  // imageWidth x imageHeight picture at least as large as the box.
  static int ChooseScale(int imageWidth, int imageHeight, int boxWidth, int boxHeight);
  // Encodes a bitmap at quality 0..100; empty on failure.
  static QByteArray Encode(const QImage& bitmap, int quality);
};
