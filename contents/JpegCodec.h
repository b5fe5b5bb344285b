#pragma once
// JPEG decoding and encoding through libjpeg-turbo: 24-bit bitmaps, DCT
// scaling by 1/2, 1/4 or 1/8 for previews and thumbnails. Decoding refuses
// pictures above MaxPixels and files that end before the picture does.
// Stateless; safe on any thread.

#include <QByteArray>
#include <QImage>
#include <QSize>

class JpegCodec {
public:
  static constexpr qint64 MaxPixels = qint64(1) << 26;  // 64 megapixels

  // Reads the picture's full size from the header; false if it is no JPEG.
  static bool ReadSize(const QByteArray& data, QSize& size);
  // Decodes at 1 / 2^scale (scale 0..3) into a 24-bit bitmap.
  static bool Decode(const QByteArray& data, QImage& bitmap, int scale = 0);
  // The largest reduction 0..3 (1, 1/2, 1/4, 1/8) that keeps both axes of an
  // imageWidth x imageHeight picture at least as large as the box.
  static int ChooseScale(int imageWidth, int imageHeight, int boxWidth, int boxHeight);
  // Encodes a bitmap at quality 0..100; empty on failure.
  static QByteArray Encode(const QImage& bitmap, int quality);
};
