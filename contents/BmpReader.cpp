/*
 * Decodes a BMP held in memory. Decode reads the file front to back, moving the offset at past
 * header, masks and palette, and checks each block against the file size before touching it. It
 * then proves that the pixel data covers the picture, and only after that allocates the image.
 * Run-length data goes through WalkRle twice, first to check and then to expand. bitmap is
 * assigned at the very end, so a refused file leaves it unchanged.
 */
#include "contents/BmpReader.h"

#include <QtEndian>

#include <bit>
#include <cstring>
#include <vector>

namespace {

enum : quint32 { BiRgb = 0, BiRle8 = 1, BiRle4 = 2, BiBitfields = 3, BiAlphaBitfields = 6 };

// These reads have no bounds check; the caller has to know that the bytes lie inside the file.
quint16 U16(const uchar* p) { return qFromLittleEndian<quint16>(p); }
quint32 U32(const uchar* p) { return qFromLittleEndian<quint32>(p); }

// One colour channel described by a bit mask.
struct Channel {
  quint32 mask = 0;
  int shift = 0;
  quint32 max = 0;
  explicit Channel(quint32 m = 0) : mask(m) {
    // A zero mask leaves max at 0, and Of then returns 0 instead of dividing by it. For mask
    // 0x7C00 the shift is 10 and max 31, so a field value of 16 becomes 16 * 255 / 31 = 131.
    if (!m)
      return;
    shift = std::countr_zero(m);
    max = m >> shift;
  }
  // 64-bit arithmetic: a mask wider than 24 bits would overflow the product.
  uchar Of(quint32 v) const { return max ? static_cast<uchar>(quint64((v & mask) >> shift) * 255 / max) : 0; }
};

// Shifted down, an unbroken mask is one less than a power of two: 0x03E0 becomes 0x1F, and 0x1F &
// 0x20 is 0. A mask with a gap such as 5 fails, since 5 & 6 is 4. Of depends on this, because it
// takes the shifted mask as the largest value.
bool Contiguous(quint32 mask) {
  if (!mask)
    return true;
  const quint32 m = mask >> std::countr_zero(mask);
  return (m & (m + 1)) == 0;
}

// Walks RLE8 / RLE4 data. With out null it only checks that the data covers
// the whole picture (runs, line ends, deltas, or an end-of-picture mark that
// leaves the rest blank), so nothing is allocated for data that cannot;
// with out it expands the indexes, one byte per pixel, rows bottom-up.
bool WalkRle(const uchar* p, qsizetype size, bool four, int w, int h, uchar* out) {
  qint64 x = 0, y = 0;
  qsizetype i = 0;
  auto run = [&](int n, auto index) {
    // A run may not cross the right edge or start above the last row. This keeps every write
    // inside the w * h bytes of out.
    if (x + n > w || y >= h)
      return false;
    if (out)
      for (int k = 0; k < n; ++k)
        out[size_t(y) * w + size_t(x) + k] = index(k);
    x += n;
    return true;
  };
  while (i + 1 < size) {
    const int count = p[i];
    const uchar value = p[i + 1];
    i += 2;
    if (count > 0) {
      // A 4-bit run alternates the two halves of value, high half first: 0x3A yields 3, 10, 3, 10.
      if (!run(count, [&](int k) -> uchar { return four ? ((k & 1) ? value & 0x0F : value >> 4) : value; }))
        return false;
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
      // The line end after the last row completes the picture, even if no end-of-picture mark
      // follows.
      if (y >= h)
        return true;
    } else if (value == 1) {  // end of picture
      return true;
    } else if (value == 2) {  // delta
      if (i + 1 >= size)
        return false;
      x += p[i];
      y += p[i + 1];
      i += 2;
      // x may equal w here, as it does after a full row; the next run is refused unless a line end
      // comes first.
      if (x > w || y > h)
        return false;
      if (y == h)
        return x == 0;
    } else {  // absolute run, padded to a 16-bit boundary
      const int n = value;
      const qsizetype bytes = four ? (n + 1) / 2 : n;
      if (i + bytes > size)
        return false;
      const uchar* b = p + i;
      if (!run(n, [&](int k) -> uchar { return four ? ((k & 1) ? b[k / 2] & 0x0F : b[k / 2] >> 4) : b[k]; }))
        return false;
      // Four-bit runs round up to whole bytes and then to an even count: 5 pixels take 3 bytes
      // plus 1 of padding.
      i += bytes + (bytes & 1);
    }
  }
  // Data that stops before the picture is complete is cut short.
  return false;
}

}  // namespace

PictureOutcome BmpReader::Decode(const QByteArray& file, QImage& bitmap) {
  const auto* data = reinterpret_cast<const uchar*>(file.constData());
  const qsizetype size = file.size();
  // 14 bytes of file header plus the smallest info header, which also covers the fixed reads just
  // below.
  if (size < 14 + 12 || data[0] != 'B' || data[1] != 'M')
    return PictureStatus::Broken;
  const quint32 offBits = U32(data + 10);
  const quint32 headerSize = U32(data + 14);
  const uchar* h = data + 14;
  if (headerSize > quint32(size - 14))
    return PictureStatus::Broken;

  // 64-bit values let the most negative 32-bit height be negated and width * height be formed
  // without overflow.
  qint64 width, height;
  int planes, bits;
  quint32 compression = BiRgb, used = 0;
  quint32 masks[4] = {0, 0, 0, 0};
  int paletteEntry = 4;
  bool os2 = false;
  // The 12-byte header has 16-bit dimensions and palette entries of three bytes instead of four.
  if (headerSize == 12) {
    width = U16(h + 4);
    height = static_cast<qint16>(U16(h + 6));
    planes = U16(h + 8);
    bits = U16(h + 10);
    paletteEntry = 3;
  } else if (headerSize == 16 || headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 64 ||
             headerSize == 108 || headerSize == 124) {
    os2 = headerSize == 16 || headerSize == 64;
    width = static_cast<qint32>(U32(h + 4));
    height = static_cast<qint32>(U32(h + 8));
    planes = U16(h + 12);
    bits = U16(h + 14);
    // The 16-byte header ends before these fields, so its pictures stay uncompressed with a full
    // palette.
    if (headerSize >= 40) {
      compression = U32(h + 16);
      used = U32(h + 32);
    }
    if (os2 && compression > BiRle4)
      return PictureStatus::Broken;  // OS/2's Huffman and RLE24 are not read
  } else {
    return PictureStatus::Broken;
  }

  const bool topDown = height < 0;
  height = qAbs(height);
  if (planes != 1 || width <= 0 || height == 0)
    return PictureStatus::Broken;
  // This limit also makes the later narrowing of width and height to int lossless.
  if (width * height > MaxPixels)
    return PictureStatus::TooLarge;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return PictureStatus::Broken;

  qsizetype at = 14 + headerSize;
  if (compression == BiBitfields || compression == BiAlphaBitfields) {
    if (bits != 16 && bits != 32)
      return PictureStatus::Broken;
    const int count = compression == BiAlphaBitfields ? 4 : 3;
    if (headerSize >= 52) {
      // From 52 bytes on, the masks are part of the header. The loop condition stops after three
      // for a 52-byte header, which has no room for the alpha mask.
      for (int i = 0; i < 4 && 40 + 4 * i + 4 <= int(headerSize); ++i)
        masks[i] = U32(h + 40 + 4 * i);
    } else {
      if (at + 4 * count > size)
        return PictureStatus::Broken;
      for (int i = 0; i < count; ++i)
        masks[i] = U32(data + at + 4 * i);
      // With a shorter header the masks follow it, so the palette or pixels begin after them.
      at += 4 * count;
    }
    if (compression == BiBitfields && headerSize < 56)
      masks[3] = 0;
  } else if (compression == BiRle8 || compression == BiRle4) {
    if (bits != (compression == BiRle8 ? 8 : 4) || topDown)
      return PictureStatus::Broken;
  } else if (compression != BiRgb) {
    return PictureStatus::Broken;
  }
  if (compression == BiRgb) {
    if (bits == 16) {
      // Without explicit masks a 16-bit pixel holds five bits per channel, red highest.
      masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else if (bits == 32) {
      masks[0] = 0x00FF0000, masks[1] = 0x0000FF00, masks[2] = 0x000000FF;
    }
  }
  for (quint32 m : masks)
    if (!Contiguous(m))
      return PictureStatus::Broken;

  QList<QRgb> palette;
  if (bits <= 8) {
    const quint32 full = 1u << bits;
    // A count of 0 stands for the full table of 2^bits colours; a larger count than that is
    // refused.
    if (used > full)
      return PictureStatus::Broken;
    const quint32 count = used ? used : full;
    if (at + qsizetype(count) * paletteEntry > size)
      return PictureStatus::Broken;
    for (quint32 i = 0; i < count; ++i) {
      const uchar* e = data + at + qsizetype(i) * paletteEntry;
      palette.append(qRgb(e[2], e[1], e[0]));
    }
    // Indexes past the palette show black.
    while (palette.size() < 256)
      palette.append(qRgb(0, 0, 0));
  }
  // The stored offset is used when it does not point back into the blocks already read; otherwise
  // the pixels are taken to follow directly.
  if (offBits != 0 && offBits >= quint32(at))
    at = offBits;
  if (at >= size)
    return PictureStatus::Broken;
  const uchar* pixels = data + at;
  const qsizetype available = size - at;
  const int w = static_cast<int>(width);
  const int ht = static_cast<int>(height);

  // Uncompressed rows cannot be denser than they are, and run-length data
  // is walked once without output: data that cannot cover the picture is
  // refused before the picture is allocated.
  const bool rle = compression == BiRle8 || compression == BiRle4;
  // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, which gives 4 * 4 = 16 bytes.
  const qsizetype stride = ((qint64(w) * bits + 31) / 32) * 4;
  if (rle ? !WalkRle(pixels, available, compression == BiRle4, w, ht, nullptr) : stride * ht > available)
    return PictureStatus::Broken;

  if (bits <= 8) {
    QImage image(w, ht, QImage::Format_Indexed8);
    if (image.isNull())
      return PictureStatus::TooLarge;
    image.setColorTable(palette);
    if (rle) {
      std::vector<uchar> indexes(size_t(w) * ht, 0);
      // The same data passed the checking walk, so the result needs no second look. Pixels skipped
      // by deltas or an early end keep index 0.
      WalkRle(pixels, available, compression == BiRle4, w, ht, indexes.data());
      for (int y = 0; y < ht; ++y)
        std::memcpy(image.scanLine(ht - 1 - y), indexes.data() + size_t(y) * w, w);
    } else {
      const int perByte = 8 / bits;
      const uchar mask = static_cast<uchar>((1 << bits) - 1);
      for (int y = 0; y < ht; ++y) {
        const uchar* row = pixels + stride * y;
        uchar* out = image.scanLine(topDown ? y : ht - 1 - y);
        if (bits == 8) {
          std::memcpy(out, row, w);
        } else {
          for (int x = 0; x < w; ++x) {
            // The leftmost pixel sits in the highest bits. With 2 bits per pixel, x = 5 is the
            // second pixel of byte 1 and is shifted down by 4.
            const int shift = 8 - bits * (x % perByte + 1);
            out[x] = (row[x / perByte] >> shift) & mask;
          }
        }
      }
    }
    bitmap = image;
    return PictureStatus::Shown;
  }

  const bool alpha = bits == 32 && masks[3] != 0;
  QImage image(w, ht, bits == 32 ? (alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32) : QImage::Format_BGR888);
  if (image.isNull())
    return PictureStatus::TooLarge;
  const Channel r(masks[0]), g(masks[1]), b(masks[2]), a(masks[3]);
  for (int y = 0; y < ht; ++y) {
    const uchar* row = pixels + stride * y;
    uchar* out = image.scanLine(topDown ? y : ht - 1 - y);
    if (bits == 24) {
      // File rows already hold blue, green, red as Format_BGR888 does, so they are copied whole,
      // without the padding.
      std::memcpy(out, row, size_t(w) * 3);
    } else if (bits == 16) {
      for (int x = 0; x < w; ++x) {
        const quint32 v = U16(row + 2 * x);
        out[3 * x] = b.Of(v);
        out[3 * x + 1] = g.Of(v);
        out[3 * x + 2] = r.Of(v);
      }
    } else {
      auto* line = reinterpret_cast<QRgb*>(out);
      for (int x = 0; x < w; ++x) {
        const quint32 v = U32(row + 4 * x);
        // Format_RGB32 expects the top byte to be 255, so that is written when there is no alpha
        // mask.
        line[x] = qRgba(r.Of(v), g.Of(v), b.Of(v), alpha ? a.Of(v) : 255);
      }
    }
  }
  bitmap = image;
  return PictureStatus::Shown;
}
