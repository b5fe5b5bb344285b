#include "contents/PngCodec.h"

#include <png.h>

#include <csetjmp>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Frees the simplified-API reader's state on every path.
struct PngImageReader {
  png_image image{};
  PngImageReader() { image.version = PNG_IMAGE_VERSION; }
  ~PngImageReader() { png_image_free(&image); }
};

// Owns a libpng write structure and its info structure.
struct PngWriteHandle {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngWriteHandle() {
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png)
      info = png_create_info_struct(png);
  }
  ~PngWriteHandle() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

extern "C" void WriteToBytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<QByteArray*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
}

extern "C" void FlushNothing(png_structp) {}

struct PngLayout {
  int colorType;
  int bitDepth;
};

// Only plain data lives between setjmp and libpng's longjmp.
bool WriteRows(PngWriteHandle& h, const PngLayout& layout, png_uint_32 w, png_uint_32 hgt, const png_color* palette,
               int paletteSize, png_bytep* rows, QByteArray* out, int level) {
  if (setjmp(png_jmpbuf(h.png)))
    return false;
  png_set_write_fn(h.png, out, WriteToBytes, FlushNothing);
  png_set_compression_level(h.png, level);
  png_set_IHDR(h.png, h.info, w, hgt, layout.bitDepth, layout.colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (paletteSize > 0)
    png_set_PLTE(h.png, h.info, palette, paletteSize);
  png_write_info(h.png, h.info);
  png_write_image(h.png, rows);
  png_write_end(h.png, h.info);
  return true;
}

int SampleCount(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
  }
}

// Whether a file of fileBytes can hold the picture at deflate's densest
// (1032 to 1), so that a small file claiming a huge picture is refused
// before anything is allocated.
bool CanCover(qint64 fileBytes, png_uint_32 width, png_uint_32 height, int bitsPerPixel) {
  const qint64 rowBytes = 1 + (qint64(width) * bitsPerPixel + 7) / 8;
  return rowBytes * height <= fileBytes * 1032;
}

// Hands libpng the bytes of one file. libpng asks for a compressed chunk in
// large pieces: the piece that the file's end cuts short is handed over with
// zeros behind it, so that the rows its real bytes hold still come out
// before inflate meets the zeros. Reading wholly past the end is an error.
struct MemorySource {
  const uchar* data;
  size_t size;
  size_t at = 0;
};

extern "C" void ReadFromBytes(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
  if (source->at >= source->size)
    png_error(png, "cut off");
  const size_t available = std::min(length, source->size - source->at);
  std::memcpy(out, source->data + source->at, available);
  std::memset(out + available, 0, length - available);
  source->at += length;
}

extern "C" void IgnoreWarning(png_structp, png_const_charp) {}

// A damaged file is an expected outcome, not something to print.
extern "C" void QuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Owns a libpng read structure and its info structure.
struct PngReadHandle {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngReadHandle() {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, IgnoreWarning);
    if (png)
      info = png_create_info_struct(png);
  }
  ~PngReadHandle() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

struct RowProgress {
  int rows = 0;  // rows handed over, over all passes
  bool complete = false;
};

// The transforms that give what the simplified reader gives: 8-bit BGR(A),
// palettes and low bit depths expanded, the file's gamma taken to sRGB.
// Only plain data lives between setjmp and libpng's longjmp.
bool StartRows(PngReadHandle& h, MemorySource& source, int& passes, size_t& rowBytes) {
  if (setjmp(png_jmpbuf(h.png)))
    return false;
  png_set_read_fn(h.png, &source, ReadFromBytes);
  png_read_info(h.png, h.info);
  png_set_expand(h.png);
  png_set_scale_16(h.png);
  png_set_gray_to_rgb(h.png);
  double gamma = 0;
  if (!png_get_valid(h.png, h.info, PNG_INFO_sRGB) && png_get_gAMA(h.png, h.info, &gamma) && gamma > 0)
    png_set_gamma(h.png, PNG_DEFAULT_sRGB, gamma);
  png_set_bgr(h.png);
  passes = png_set_interlace_handling(h.png);
  png_read_update_info(h.png, h.info);
  rowBytes = png_get_rowbytes(h.png, h.info);
  return true;
}

void ReadPasses(PngReadHandle& h, int passes, uchar* bits, qsizetype stride, int height, RowProgress& progress) {
  if (setjmp(png_jmpbuf(h.png)))
    return;
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < height; ++y) {
      png_read_row(h.png, bits + stride * y, nullptr);
      ++progress.rows;
    }
  progress.complete = true;
}

PictureOutcome ReadRows(const QByteArray& data, QImage& image, bool alpha) {
  PngReadHandle h;
  if (!h.png || !h.info)
    return PictureStatus::Broken;
  MemorySource source{reinterpret_cast<const uchar*>(data.constData()), static_cast<size_t>(data.size())};
  int passes = 1;
  size_t rowBytes = 0;
  if (!StartRows(h, source, passes, rowBytes))
    return PictureStatus::Broken;
  if (rowBytes != size_t(image.width()) * (alpha ? 4 : 3))
    return PictureStatus::Broken;
  RowProgress progress;
  ReadPasses(h, passes, image.bits(), image.bytesPerLine(), image.height(), progress);
  if (progress.complete)
    return PictureStatus::Shown;
  return progress.rows > 0 ? PictureStatus::CutOff : PictureStatus::Broken;
}

}  // namespace

PictureOutcome PngCodec::Decode(const QByteArray& data, QImage& bitmap) {
  if (data.size() < 33)
    return PictureStatus::Broken;
  PngImageReader reader;
  if (!png_image_begin_read_from_memory(&reader.image, data.constData(), static_cast<size_t>(data.size())))
    return PictureStatus::Broken;
  const qint64 pixels = qint64(reader.image.width) * reader.image.height;
  if (pixels == 0)
    return PictureStatus::Broken;
  if (pixels > MaxPixels)
    return PictureStatus::TooLarge;
  // The header has been read, so IHDR sits at its fixed place.
  const auto* ihdr = reinterpret_cast<const uchar*>(data.constData()) + 16;
  const int bitDepth = ihdr[8];
  const bool interlaced = ihdr[12] != 0;
  if (!CanCover(data.size(), reader.image.width, reader.image.height, bitDepth * SampleCount(ihdr[9])))
    return PictureStatus::Broken;

  const bool alpha = reader.image.format & PNG_FORMAT_FLAG_ALPHA;
  QImage image(static_cast<int>(reader.image.width), static_cast<int>(reader.image.height),
               alpha ? QImage::Format_ARGB32 : QImage::Format_BGR888);
  if (image.isNull())
    return PictureStatus::TooLarge;
  // libpng's simplified reader puts the rows of interlaced 16-bit files in
  // the wrong places; the row reader gets them right.
  if (!(bitDepth == 16 && interlaced)) {
    reader.image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    reader.image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    if (png_image_finish_read(&reader.image, nullptr, image.bits(), static_cast<png_int_32>(image.bytesPerLine()),
                              nullptr)) {
      bitmap = image;
      return PictureStatus::Shown;
    }
  }
  // Cut off or damaged after the header: the row reader keeps what it got.
  image.fill(0);
  const PictureOutcome rows = ReadRows(data, image, alpha);
  if (rows)
    bitmap = image;
  return rows;
}

QByteArray PngCodec::Encode(const QImage& bitmap, int level) {
  if (bitmap.isNull())
    return {};
  QImage source;
  PngLayout layout{PNG_COLOR_TYPE_RGB, 8};
  std::vector<png_color> palette;
  if (bitmap.format() == QImage::Format_Mono || bitmap.format() == QImage::Format_MonoLSB ||
      bitmap.format() == QImage::Format_Indexed8) {
    source = bitmap.format() == QImage::Format_MonoLSB ? bitmap.convertToFormat(QImage::Format_Mono) : bitmap;
    layout = {PNG_COLOR_TYPE_PALETTE, source.depth()};
    for (QRgb c : source.colorTable())
      palette.push_back(
          png_color{static_cast<png_byte>(qRed(c)), static_cast<png_byte>(qGreen(c)), static_cast<png_byte>(qBlue(c))});
    if (palette.empty() || palette.size() > 256)
      return {};
  } else if (bitmap.format() == QImage::Format_Grayscale8) {
    source = bitmap;
    layout = {PNG_COLOR_TYPE_GRAY, 8};
  } else if (bitmap.hasAlphaChannel()) {
    source = bitmap.convertToFormat(QImage::Format_RGBA8888);
    layout = {PNG_COLOR_TYPE_RGB_ALPHA, 8};
  } else {
    source = bitmap.convertToFormat(QImage::Format_RGB888);
  }
  std::vector<png_bytep> rows(source.height());
  for (int y = 0; y < source.height(); ++y)
    rows[y] = const_cast<png_bytep>(source.constScanLine(y));

  PngWriteHandle handle;
  if (!handle.png || !handle.info)
    return {};
  QByteArray bytes;
  if (!WriteRows(handle, layout, static_cast<png_uint_32>(source.width()), static_cast<png_uint_32>(source.height()),
                 palette.data(), static_cast<int>(palette.size()), rows.data(), &bytes, level))
    return {};
  return bytes;
}
