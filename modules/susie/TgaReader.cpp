/*
 * Reads TGA pictures, raw or run-length packed, into a QImage. Header decodes the fixed 18 bytes,
 * LooksLikeTga judges whether they make sense, and Decode relies on that verdict before using any
 * field. Walk then delivers the stored pixels one by one, while Colour turns the bytes of a pixel
 * or colour map entry into a QRgb. Walk runs twice over the same data, first as a check and then
 * to fill the image.
 */
#include "modules/susie/TgaReader.h"

#include <cstring>

namespace TgaReader {

namespace {

struct Header {
  int idLength, mapType, type, mapFirst, mapLength, mapBits, width, height, depth, descriptor;
  explicit Header(const unsigned char* h)
      : idLength(h[0]),
        mapType(h[1]),
        type(h[2]),
        mapFirst(h[3] | (h[4] << 8)),
        mapLength(h[5] | (h[6] << 8)),
        mapBits(h[7]),
        width(h[12] | (h[13] << 8)),
        height(h[14] | (h[15] << 8)),
        depth(h[16]),
        descriptor(h[17]) {}
  bool RunLength() const { return type >= 9; }
  // The run-length types are the raw ones plus 8, so the low three bits give the same kind: 10 & 7
  // is 2.
  int Kind() const { return type & 7; }  // 1 colour-mapped, 2 true colour, 3 grey
};

// Reads one, two, three or four bytes at p, depending on bits; the caller makes sure they exist.
QRgb Colour(const unsigned char* p, int bits) {
  switch (bits) {
    case 8: return qRgb(p[0], p[0], p[0]);
    case 15:
    case 16: {
      const int v = p[0] | (p[1] << 8);
      // Repeats the top bits in the low ones so that the full range is reached: 31 becomes 255 and
      // 16 becomes 132, where a plain shift would stop at 248.
      const auto five = [](int c) { return (c << 3) | (c >> 2); };
      return qRgb(five((v >> 10) & 31), five((v >> 5) & 31), five(v & 31));
    }
    case 24: return qRgb(p[2], p[1], p[0]);
    default: return qRgba(p[2], p[1], p[0], p[3]);
  }
}

// Walks the pixel data, raw or run-length, calling put(index, bytes) for
// every pixel in file order; false when the data ends before the picture.
template <typename Put>
bool Walk(const unsigned char* p, qint64 size, bool runLength, qint64 pixels, int bytes, Put put) {
  qint64 at = 0, done = 0;
  if (!runLength) {
    if (pixels * bytes > size)
      return false;
    for (; done < pixels; ++done, at += bytes)
      put(done, p + at);
    return true;
  }
  while (done < pixels) {
    if (at >= size)
      return false;
    const int header = p[at++];
    // The low seven bits hold the count minus one: 0x83 repeats one pixel four times, 0x03 is
    // followed by four separate pixels. Capping at the pixels left keeps put from getting an index
    // beyond the picture.
    const qint64 count = qMin<qint64>((header & 0x7F) + 1, pixels - done);
    if (header & 0x80) {
      if (at + bytes > size)
        return false;
      for (qint64 k = 0; k < count; ++k)
        put(done++, p + at);
      at += bytes;
    } else {
      if (at + count * bytes > size)
        return false;
      for (qint64 k = 0; k < count; ++k, at += bytes)
        put(done++, p + at);
    }
  }
  return true;
}

}  // namespace

// Needs 18 readable bytes. Besides the type, it ties the depth and map fields to the kind of
// picture, so Colour later meets only depths it handles.
bool LooksLikeTga(const unsigned char* h) {
  const Header t(h);
  const bool typeOk = t.type == 1 || t.type == 2 || t.type == 3 || t.type == 9 || t.type == 10 || t.type == 11;
  const bool depthOk = t.Kind() == 1   ? t.depth == 8
                       : t.Kind() == 3 ? t.depth == 8
                                       : t.depth == 15 || t.depth == 16 || t.depth == 24 || t.depth == 32;
  const bool mapOk = t.Kind() == 1
                         ? t.mapType == 1 && (t.mapBits == 15 || t.mapBits == 16 || t.mapBits == 24 || t.mapBits == 32)
                         : t.mapType <= 1;
  return typeOk && depthOk && mapOk && t.width > 0 && t.height > 0 && (t.descriptor & 0xC0) == 0;
}

Result Decode(const QByteArray& data, qint64 maxPixels, QImage& picture) {
  if (data.size() < 18)
    return Result::Broken;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
  if (!LooksLikeTga(bytes))
    return Result::Broken;
  const Header t(bytes);
  const qint64 pixels = qint64(t.width) * t.height;
  if (pixels > maxPixels)
    return Result::TooLarge;

  const int mapEntry = (t.mapBits + 7) / 8;
  const qint64 mapStart = 18 + t.idLength;
  // A map may be present in true colour or grey pictures too and is then skipped. With no ID, 256
  // entries of 24 bits put the pixels at 18 + 768 = 786.
  const qint64 dataStart = mapStart + (t.mapType == 1 ? qint64(t.mapLength) * mapEntry : 0);
  // This also proves that the whole colour map lies inside the data, so the loop below reads it
  // without further checks.
  if (dataStart > data.size())
    return Result::Broken;
  QList<QRgb> map;
  if (t.Kind() == 1)
    for (int i = 0; i < t.mapLength; ++i)
      map.append(Colour(bytes + mapStart + qint64(i) * mapEntry, t.mapBits));

  const int pixelBytes = (t.depth + 7) / 8;
  const unsigned char* p = bytes + dataStart;
  const qint64 size = data.size() - dataStart;
  // First without output, so that data that cannot cover the picture
  // allocates nothing.
  if (!Walk(p, size, t.RunLength(), pixels, pixelBytes, [](qint64, const unsigned char*) {}))
    return Result::Broken;

  const bool alpha = t.depth == 32 || (t.Kind() == 1 && t.mapBits == 32);
  QImage image(t.width, t.height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull())
    return Result::TooLarge;
  // Without these flags the first stored pixel is the bottom left one, so rows are flipped unless
  // topDown is set.
  const bool topDown = t.descriptor & 0x20;
  const bool rightToLeft = t.descriptor & 0x10;
  // The result can be ignored: the same walk has already succeeded with the same arguments.
  Walk(p, size, t.RunLength(), pixels, pixelBytes, [&](qint64 i, const unsigned char* px) {
    const int row = static_cast<int>(i / t.width);
    const int column = static_cast<int>(i % t.width);
    const int x = rightToLeft ? t.width - 1 - column : column;
    const int y = topDown ? row : t.height - 1 - row;
    QRgb c;
    if (t.Kind() == 1) {
      // Indexes outside the map show black.
      const int index = px[0] - t.mapFirst;
      c = index >= 0 && index < map.size() ? map[index] : qRgb(0, 0, 0);
    } else {
      c = Colour(px, t.Kind() == 3 ? 8 : t.depth);
    }
    reinterpret_cast<QRgb*>(image.scanLine(y))[x] = c;
  });
  picture = image;
  return Result::Read;
}

}  // namespace TgaReader
