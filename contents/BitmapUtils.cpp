/*
 * Turns, scales, recolours, reduces and encodes QImage bitmaps. Pixel loops run over tables of row
 * pointers, which hold only while the image keeps its buffer, so format conversion has to come
 * before the table is built. FitInto and ScaleBy work out a size, replace dest and hand over to
 * Resample, which chooses between a QPainter stretch and an average of sampled source pixels. The
 * savers go through the encoders, and an empty byte array is how an encoder tells SaveBytes that
 * there is nothing to write.
 */
#include "contents/BitmapUtils.h"

#include "contents/JpegCodec.h"
#include "contents/PngCodec.h"
#include "platform/CheckedFileWriter.h"
#include "platform/KvError.h"

#include <QBuffer>
#include <QPainter>

#include <libimagequant.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// Afterwards pixel x starts at byte 3 * x of its row, in the order blue, green, red; the averaging
// and effect loops index on that basis.
void MakeBgr(QImage& image) {
  if (image.format() != QImage::Format_BGR888)
    image = image.convertToFormat(QImage::Format_BGR888);
}

// One row pointer per row, fetched once.
std::vector<uchar*> RowTable(QImage& image) {
  std::vector<uchar*> rows(image.height());
  // The first scanLine call detaches a shared QImage, so the pointers lead to this image's own
  // pixels. They go stale as soon as the image is assigned or converted.
  for (int y = 0; y < image.height(); ++y)
    rows[y] = image.scanLine(y);
  return rows;
}

// constScanLine does not detach, so the source can stay shared with other QImage copies. The image
// has to outlive the table.
std::vector<const uchar*> ConstRowTable(const QImage& image) {
  std::vector<const uchar*> rows(image.height());
  for (int y = 0; y < image.height(); ++y)
    rows[y] = image.constScanLine(y);
  return rows;
}

// Hands change a pointer to the blue byte of each pixel in turn; the padding at the end of a row
// is not visited. A null bitmap has no rows and passes through.
template <typename F>
void ForEachBgr(QImage& bitmap, F change) {
  MakeBgr(bitmap);
  const int w = bitmap.width();
  for (uchar* row : RowTable(bitmap)) {
    for (int x = 0; x < w; ++x)
      change(row + 3 * x);
  }
}

// Maps a grey level to one colour channel, with f as a weight in 128ths. The lower half rises in
// proportion to f; the upper half fades that share out while a share of 255 comes in. For f = 157,
// level 127 gives 155, level 128 gives 155 + 0, and level 255 gives 0 + 253.
std::array<uchar, 256> SepiaTable(int f) {
  std::array<uchar, 256> t{};
  for (int v = 0; v < 128; ++v)
    t[v] = static_cast<uchar>((v * f) >> 7);
  for (int i = 0; i < 128; ++i)
    t[128 + i] = static_cast<uchar>((((127 - i) * f) >> 7) + ((i * 255) >> 7));
  return t;
}

// One axis of the bounded area average: where each destination pixel's
// samples start, how many extra samples it takes (0..3) and their spacing.
struct Span {
  int start;
  int extra;
  int step;
};

// Cuts sLen source pixels into dLen runs by stepping a float position and truncating it. With s0 =
// 0, sLen = 10 and dLen = 4 the step is 2.5 and the runs are 0-1, 2-4, 5-6 and 7-9, so extra is 1,
// 2, 1, 2. limit is the image size on this axis and must be at least 1 for the clamp.
std::vector<Span> SampleSpans(int s0, int sLen, int dLen, int limit) {
  std::vector<Span> spans(dLen);
  const float step = static_cast<float>(sLen) / static_cast<float>(dLen);
  float acc = static_cast<float>(s0);
  int prev = s0;
  for (int i = 0; i < dLen; ++i) {
    acc += step;
    const int next = static_cast<int>(acc);
    int k = next - prev - 1;
    int stride = 1;
    // When this axis is enlarged, next can equal prev; the pixel then takes the single sample at
    // prev.
    if (k < 0)
      k = 0;
    // Long runs are thinned to four samples: 20 source pixels give k = 19, a stride of 4 and
    // samples at offsets 0, 4, 8 and 12. Four per axis is what bounds a pixel to 16 samples.
    if (k > 3) {
      stride = k / 4;
      k = 3;
    }
    // Keep the samples inside the image even when the rectangle is not.
    int start = std::clamp(prev, 0, limit - 1);
    // Extras beyond the last source pixel are dropped. start is already clamped, so one sample is
    // left even when k falls to 0.
    while (k > 0 && start + k * stride > limit - 1)
      --k;
    spans[i] = Span{start, k, stride};
    prev = next;
  }
  return spans;
}

// trunc(sum / n + 0.5) for the 1..16 samples of one pixel, by multiplying
// with a reciprocal instead of dividing; the table is proven exact for
// every sum of n bytes when it is built.
constexpr int ReciprocalShift = 24;

// Entry n is 2^24 / (2n) rounded up, for example 2796203 for n = 3. Entry 0 stays 0 and is not a
// usable divisor.
constexpr std::array<quint64, 17> MeanReciprocals() {
  std::array<quint64, 17> m{};
  for (quint64 n = 1; n <= 16; ++n)
    m[n] = ((quint64(1) << ReciprocalShift) + 2 * n - 1) / (2 * n);
  return m;
}

constexpr std::array<quint64, 17> Reciprocals = MeanReciprocals();

constexpr bool ReciprocalsExact() {
  for (quint64 n = 1; n <= 16; ++n)
    for (quint64 sum = 0; sum <= 255 * n; ++sum)
      if (((2 * sum + n) * Reciprocals[n]) >> ReciprocalShift != (2 * sum + n) / (2 * n))
        return false;
  return true;
}
// A changed shift or rounding rule that gives one wrong mean stops the build. Counts above 16 lie
// outside both the table and this check.
static_assert(ReciprocalsExact());

// Computes (2 * sum + n) / (2n), which rounds halves up: sum 5 with n 2 gives 12 * 4194304 >> 24 =
// 3. n must be 1..16.
inline uchar RoundedMean(int sum, int n) {
  return static_cast<uchar>(((2 * quint64(sum) + n) * Reciprocals[n]) >> ReciprocalShift);
}

// QPainter cannot paint on an Indexed8 image, and a 1-bit target would lose the colours, so
// palette targets become 24-bit before the painter is opened.
void StretchCopy(QImage& dest, const QRect& to, const QImage& src, const QRect& from) {
  if (dest.format() == QImage::Format_Mono || dest.format() == QImage::Format_MonoLSB ||
      dest.format() == QImage::Format_Indexed8)
    MakeBgr(dest);
  QPainter painter(&dest);
  // Source mode replaces pixels instead of blending. FitInto and ScaleBy pass a newly allocated
  // dest that was not filled, so blending would mix in whatever its memory held.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(to, src, from);
}

// An opaque copy for formats without alpha: transparent parts show on
// white, as the viewers show them.
QImage OnWhite(const QImage& bitmap) {
  if (!bitmap.hasAlphaChannel())
    return bitmap.convertToFormat(QImage::Format_RGB32);
  QImage flat(bitmap.size(), QImage::Format_RGB32);
  flat.fill(Qt::white);
  // The temporary painter ends with this statement, so flat is complete before it is returned.
  QPainter(&flat).drawImage(0, 0, bitmap);
  return flat;
}

// Empty bytes mean that encoding failed; returning here keeps an existing file from being replaced
// by an empty one.
bool SaveBytes(const QString& path, const QByteArray& bytes) {
  if (bytes.isEmpty())
    return false;
  return CheckedFileWriter::Save(path, bytes);
}

}  // namespace

void Rotate(QImage& bitmap, int rotateType) {
  if (bitmap.width() == 0 || bitmap.height() == 0)
    throw KvError(QStringLiteral("Bitmap Size Error"));
  // One-bit rows pack eight pixels into a byte, which the bytewise move below cannot address.
  // Indexed8 gives each pixel its own byte and keeps the palette.
  if (bitmap.depth() == 1) {
    bitmap = bitmap.convertToFormat(QImage::Format_Indexed8);
  } else if (bitmap.depth() != 8 && bitmap.depth() != 16 && bitmap.depth() != 24 && bitmap.depth() != 32) {
    MakeBgr(bitmap);
  }
  const int bpp = bitmap.depth() / 8;
  if (bpp != 1 && bpp != 2 && bpp != 3 && bpp != 4)
    throw KvError(QStringLiteral("Illegal Bitmap"));
  if (rotateType < 0 || rotateType > 4)
    throw KvError(QStringLiteral("Error RotateType"));

  const int W = bitmap.width();
  const int H = bitmap.height();
  // Quarter turns exchange width and height, and with them the horizontal and vertical resolution.
  const bool swap = rotateType == 0 || rotateType == 1;
  QImage result(swap ? H : W, swap ? W : H, bitmap.format());
  if (result.isNull())
    throw KvError(QStringLiteral("Bitmap Size Error"));
  // Palette indexes are moved unchanged, so the result needs the same colour table.
  result.setColorTable(bitmap.colorTable());
  result.setDotsPerMeterX(swap ? bitmap.dotsPerMeterY() : bitmap.dotsPerMeterX());
  result.setDotsPerMeterY(swap ? bitmap.dotsPerMeterX() : bitmap.dotsPerMeterY());

  const auto src = ConstRowTable(bitmap);
  const auto dst = RowTable(result);
  auto put = [bpp](uchar* to, const uchar* from) { std::memcpy(to, from, bpp); };
  for (int j = 0; j < H; ++j) {
    const uchar* row = src[j];
    for (int i = 0; i < W; ++i) {
      const uchar* p = row + i * bpp;
      // For a source 3 wide and 2 high, type 1 sends the top-left pixel to row 0, column 1 of the
      // 2 by 3 result, its top-right corner: a clockwise quarter turn. Type 0 sends it to row 2,
      // column 0, the bottom-left corner.
      switch (rotateType) {
        case 0: put(dst[W - 1 - i] + j * bpp, p); break;    // result[W-1-i][j] = source[j][i]
        case 1: put(dst[i] + (H - 1 - j) * bpp, p); break;  // result[i][H-1-j] = source[j][i]
        case 2: put(dst[H - 1 - j] + (W - 1 - i) * bpp, p); break;
        case 3: put(dst[j] + (W - 1 - i) * bpp, p); break;
        case 4: put(dst[H - 1 - j] + i * bpp, p); break;
      }
    }
  }
  bitmap = result;
}

void OrientByExif(QImage& bitmap, int orientation) {
  switch (orientation) {
    case 2: Rotate(bitmap, rtMirror); break;
    case 3: Rotate(bitmap, rt180); break;
    case 4: Rotate(bitmap, rtFlip); break;
    // A quarter turn followed by a mirror moves source[j][i] to result[i][j], a reflection about
    // the main diagonal. Orientation 7 flips instead and reflects about the other diagonal.
    case 5: Rotate(bitmap, rt90), Rotate(bitmap, rtMirror); break;
    case 6: Rotate(bitmap, rt90); break;
    case 7: Rotate(bitmap, rt90), Rotate(bitmap, rtFlip); break;
    case 8: Rotate(bitmap, rt270); break;
    default: break;
  }
}

void Resample(QImage& dest, int dx, int dy, int dw, int dh, const QImage& src, int sx, int sy, int sw, int sh) {
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || src.isNull() || dest.isNull())
    return;
  // If one axis grows and the other shrinks, the averaging path is taken; the growing axis then
  // repeats single samples.
  if (dw >= sw && dh >= sh) {
    StretchCopy(dest, QRect(dx, dy, dw, dh), src, QRect(sx, sy, sw, sh));
    return;
  }
  MakeBgr(dest);
  // The QImage copy holds a reference to the source pixels. Should dest share them, RowTable(dest)
  // detaches dest and the reads below still see the old picture.
  const QImage source = src.format() == QImage::Format_BGR888 ? src : src.convertToFormat(QImage::Format_BGR888);
  const auto srcRows = ConstRowTable(source);
  const auto dstRows = RowTable(dest);
  // Columns and rows are sampled independently, so the spans are worked out once per axis and not
  // once per pixel.
  const std::vector<Span> cols = SampleSpans(sx, sw, dw, source.width());
  const std::vector<Span> rows = SampleSpans(sy, sh, dh, source.height());

  for (int r = 0; r < dh; ++r) {
    const int ty = dy + r;
    // A destination rectangle may overhang dest; rows and columns outside it are skipped.
    if (ty < 0 || ty >= dest.height())
      continue;
    const Span& ry = rows[r];
    uchar* out = dstRows[ty];
    for (int c = 0; c < dw; ++c) {
      const int tx = dx + c;
      if (tx < 0 || tx >= dest.width())
        continue;
      const Span& cx = cols[c];
      int b = 0, g = 0, red = 0;
      for (int ky = 0; ky <= ry.extra; ++ky) {
        const uchar* line = srcRows[ry.start + ky * ry.step];
        for (int kx = 0; kx <= cx.extra; ++kx) {
          const uchar* p = line + 3 * (cx.start + kx * cx.step);
          b += p[0];
          g += p[1];
          red += p[2];
        }
      }
      // Each factor is 1..4, which keeps n inside the reciprocal table.
      const int n = (cx.extra + 1) * (ry.extra + 1);
      uchar* q = out + 3 * tx;
      q[0] = RoundedMean(b, n);
      q[1] = RoundedMean(g, n);
      q[2] = RoundedMean(red, n);
    }
  }
}

// The smaller of the two ratios decides: 4000 x 3000 into 160 x 160 compares 0.04 with 0.053 and
// gives 160 x 120. An empty source skips the division.
void FitInto(QImage& dest, const QImage& src, int maxWidth, int maxHeight) {
  const int w = src.width();
  const int h = src.height();
  int nw = w, nh = h;
  if (w > 0 && h > 0) {
    const double s = std::min(static_cast<double>(maxWidth) / w, static_cast<double>(maxHeight) / h);
    nw = static_cast<int>(w * s + 0.5);
    nh = static_cast<int>(h * s + 0.5);
  }
  // dest is replaced before src is read, so the two must be different objects. A side that rounds
  // to 0 makes dest a null image, which Resample leaves alone.
  dest = QImage(std::max(nw, 0), std::max(nh, 0), QImage::Format_BGR888);
  Resample(dest, 0, 0, dest.width(), dest.height(), src, 0, 0, w, h);
}

void ScaleBy(QImage& dest, const QImage& src, float percent) {
  const int w = src.width();
  const int h = src.height();
  const int nw = static_cast<int>(w * static_cast<double>(percent) / 100 + 0.5);
  const int nh = static_cast<int>(h * static_cast<double>(percent) / 100 + 0.5);
  dest = QImage(std::max(nw, 0), std::max(nh, 0), QImage::Format_BGR888);
  Resample(dest, 0, 0, dest.width(), dest.height(), src, 0, 0, w, h);
}

void Monochrome(QImage& bitmap) {
  ForEachBgr(bitmap, [](uchar* p) {
    // The threshold applies to the sum of the channels, not to their mean: grey 52 sums to 156 and
    // turns black, grey 53 sums to 159 and turns white.
    const uchar v = p[0] + p[1] + p[2] >= 157 ? 255 : 0;
    p[0] = p[1] = p[2] = v;
  });
}

void Grayscale(QImage& bitmap) {
  ForEachBgr(bitmap, [](uchar* p) { p[0] = p[1] = p[2] = static_cast<uchar>((p[0] + p[1] + p[2]) / 3); });
}

void Sepia(QImage& bitmap) {
  // The tables are built on the first call and then shared; C++ makes the initialisation of local
  // statics thread-safe. Grey 100 becomes red 122, green 91, blue 83.
  static const auto tr = SepiaTable(157);
  static const auto tg = SepiaTable(117);
  static const auto tb = SepiaTable(107);
  ForEachBgr(bitmap, [](uchar* p) {
    const int g = (p[0] + p[1] + p[2]) / 3;
    p[2] = tr[g];
    p[1] = tg[g];
    p[0] = tb[g];
  });
}

void Negative(QImage& bitmap) {
  ForEachBgr(bitmap, [](uchar* p) {
    p[0] = 255 - p[0];
    p[1] = 255 - p[1];
    p[2] = 255 - p[2];
  });
}

namespace {

// These deleters let unique_ptr free the libimagequant handles on each early return of
// ReduceColors.
struct LiqAttrDeleter {
  void operator()(liq_attr* a) const { liq_attr_destroy(a); }
};
struct LiqImageDeleter {
  void operator()(liq_image* i) const { liq_image_destroy(i); }
};
struct LiqResultDeleter {
  void operator()(liq_result* r) const { liq_result_destroy(r); }
};

}  // namespace

// bitmap is assigned in the last step, so a failure on the way leaves it as it was.
void ReduceColors(QImage& bitmap, int depth) {
  if (depth < 0 || depth > 2 || bitmap.isNull())
    return;
  const int colours = depth == 0 ? 2 : depth == 1 ? 16 : 256;
  const QImage rgba = bitmap.convertToFormat(QImage::Format_RGBA8888);
  const int w = rgba.width();
  const int h = rgba.height();
  // libimagequant keeps these row pointers instead of copying the pixels. rgba and rows are
  // declared before the image handle and so outlive it.
  std::vector<const uchar*> rows = ConstRowTable(rgba);

  std::unique_ptr<liq_attr, LiqAttrDeleter> attr(liq_attr_create());
  if (!attr || liq_set_max_colors(attr.get(), colours) != LIQ_OK)
    return;
  std::unique_ptr<liq_image, LiqImageDeleter> image(
      liq_image_create_rgba_rows(attr.get(), reinterpret_cast<void**>(const_cast<uchar**>(rows.data())), w, h, 0));
  if (!image)
    return;
  liq_result* raw = nullptr;
  if (liq_image_quantize(image.get(), attr.get(), &raw) != LIQ_OK)
    return;
  std::unique_ptr<liq_result, LiqResultDeleter> result(raw);

  std::vector<uchar> indexes(static_cast<size_t>(w) * h);
  if (liq_write_remapped_image(result.get(), image.get(), indexes.data(), indexes.size()) != LIQ_OK)
    return;
  const liq_palette* palette = liq_get_palette(result.get());

  QList<QRgb> table;
  for (unsigned i = 0; i < palette->count; ++i)
    table.append(qRgb(palette->entries[i].r, palette->entries[i].g, palette->entries[i].b));
  // A palette of fewer colours than the depth holds still has every entry
  // that an index can name.
  while (table.size() < (depth == 0 ? 2 : 1))
    table.append(table.isEmpty() ? qRgb(0, 0, 0) : table.last());

  // The 16-colour case is also stored with one byte per pixel; just its colour table is shorter.
  QImage out(w, h, depth == 0 ? QImage::Format_Mono : QImage::Format_Indexed8);
  if (out.isNull())
    return;
  out.setColorTable(table);
  out.setDotsPerMeterX(bitmap.dotsPerMeterX());
  out.setDotsPerMeterY(bitmap.dotsPerMeterY());
  for (int y = 0; y < h; ++y) {
    const uchar* in = indexes.data() + static_cast<size_t>(y) * w;
    uchar* line = out.scanLine(y);
    if (depth == 0) {
      // New QImage memory is not cleared, and the loop below only sets bits, so the row has to
      // start at zero. The leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1.
      std::memset(line, 0, out.bytesPerLine());
      for (int x = 0; x < w; ++x)
        if (in[x])
          line[x >> 3] |= static_cast<uchar>(0x80 >> (x & 7));
    } else {
      // Copies w bytes, because QImage pads its rows to four bytes while indexes has no padding.
      std::memcpy(line, in, w);
    }
  }
  bitmap = out;
}

QByteArray EncodeBmp(const QImage& bitmap) {
  if (bitmap.isNull())
    return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Palette bitmaps keep their palette; every other layout is written as 24-bit.
  const bool palette = bitmap.format() == QImage::Format_Indexed8 || bitmap.format() == QImage::Format_Mono ||
                       bitmap.format() == QImage::Format_MonoLSB;
  const QImage source = palette ? bitmap : OnWhite(bitmap);
  if (!source.save(&buffer, "BMP"))
    return {};
  return bytes;
}

QByteArray EncodeJpeg(const QImage& bitmap, int quality) {
  if (bitmap.isNull())
    return {};
  // JPEG has no alpha channel, so transparency is flattened onto white before the 24-bit
  // conversion. Quality outside 0..100 is pulled to the nearer end.
  return JpegCodec::Encode(OnWhite(bitmap).convertToFormat(QImage::Format_BGR888), std::clamp(quality, 0, 100));
}

QByteArray EncodePng(const QImage& bitmap) {
  if (bitmap.isNull())
    return {};
  // Unlike the BMP and JPEG encoders, this one passes the bitmap on without flattening it.
  return PngCodec::Encode(bitmap, 9);
}

bool SaveBmp(const QImage& bitmap, const QString& path) { return SaveBytes(path, EncodeBmp(bitmap)); }
bool SaveJpeg(const QImage& bitmap, const QString& path, int quality) {
  return SaveBytes(path, EncodeJpeg(bitmap, quality));
}
bool SavePng(const QImage& bitmap, const QString& path) { return SaveBytes(path, EncodePng(bitmap)); }
