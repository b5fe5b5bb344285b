/*
 * Builds a one-pixel bitmap in memory and decodes it, to check how colour masks of different
 * widths are scaled to eight-bit channels. The helper lays out the headers, the three masks and
 * the pixel, and the test reads that pixel back as a colour.
 */
#include "contents/BmpReader.h"

#include <gtest/gtest.h>

#include <QtEndian>

namespace {

// A 1 x 1, 32-bit bit-field picture with the given masks and pixel value.
QByteArray BitFieldBmp(quint32 red, quint32 green, quint32 blue, quint32 pixel) {
  QByteArray file(14 + 40 + 12 + 4, '\0');
  auto* p = reinterpret_cast<uchar*>(file.data());
  p[0] = 'B';
  p[1] = 'M';
  qToLittleEndian<quint32>(file.size(), p + 2);
  qToLittleEndian<quint32>(14 + 40 + 12, p + 10);
  qToLittleEndian<quint32>(40, p + 14);
  qToLittleEndian<qint32>(1, p + 18);
  qToLittleEndian<qint32>(1, p + 22);
  qToLittleEndian<quint16>(1, p + 26);
  qToLittleEndian<quint16>(32, p + 28);
  qToLittleEndian<quint32>(3, p + 30);  // bit fields
  qToLittleEndian<quint32>(4, p + 34);
  qToLittleEndian<quint32>(red, p + 54);
  qToLittleEndian<quint32>(green, p + 58);
  qToLittleEndian<quint32>(blue, p + 62);
  qToLittleEndian<quint32>(pixel, p + 66);
  return file;
}

TEST(BmpReader, WideBitFieldChannelsReachFullIntensity) {
  QImage image;
  // The red mask is 26 bits wide, so scaling its full value by 255 overflows 32-bit arithmetic,
  // yet red must still come out as 255.
  ASSERT_TRUE(BmpReader::Decode(BitFieldBmp(0x03FFFFFF, 0x0C000000, 0x30000000, 0x03FFFFFF), image));
  EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 0, 0));
  ASSERT_TRUE(BmpReader::Decode(BitFieldBmp(0x000000FF, 0x0000FF00, 0x00FF0000, 0x00804020), image));
  EXPECT_EQ(image.pixelColor(0, 0), QColor(0x20, 0x40, 0x80));
}

}  // namespace
