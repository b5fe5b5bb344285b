#include "contents/PngCodec.h"

#include <png.h>

#include <csetjmp>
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
    if (png) info = png_create_info_struct(png);
  }
  ~PngWriteHandle() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

extern "C" void WriteToBytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data),
                                                        static_cast<qsizetype>(length));
}

extern "C" void FlushNothing(png_structp) {}

struct PngLayout {
  int colorType;
  int bitDepth;
};

// Only plain data lives between setjmp and libpng's longjmp.
bool WriteRows(PngWriteHandle& h, const PngLayout& layout, png_uint_32 w, png_uint_32 hgt,
               const png_color* palette, int paletteSize, png_bytep* rows, QByteArray* out, int level) {
  if (setjmp(png_jmpbuf(h.png))) return false;
  png_set_write_fn(h.png, out, WriteToBytes, FlushNothing);
  png_set_compression_level(h.png, level);
  png_set_IHDR(h.png, h.info, w, hgt, layout.bitDepth, layout.colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (paletteSize > 0) png_set_PLTE(h.png, h.info, palette, paletteSize);
  png_write_info(h.png, h.info);
  png_write_image(h.png, rows);
  png_write_end(h.png, h.info);
  return true;
}

}  // namespace

bool PngCodec::Decode(const QByteArray& data, QImage& bitmap) {
  if (data.isEmpty()) return false;
  PngImageReader reader;
  if (!png_image_begin_read_from_memory(&reader.image, data.constData(), static_cast<size_t>(data.size())))
    return false;
  const qint64 pixels = qint64(reader.image.width) * reader.image.height;
  if (pixels == 0 || pixels > MaxPixels) return false;
  const bool alpha = reader.image.format & PNG_FORMAT_FLAG_ALPHA;
  reader.image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
  QImage image(static_cast<int>(reader.image.width), static_cast<int>(reader.image.height),
               alpha ? QImage::Format_ARGB32 : QImage::Format_BGR888);
  if (image.isNull()) return false;
  if (!png_image_finish_read(&reader.image, nullptr, image.bits(), static_cast<png_int_32>(image.bytesPerLine()),
                             nullptr))
    return false;
  bitmap = image;
  return true;
}

QByteArray PngCodec::Encode(const QImage& bitmap, int level) {
  if (bitmap.isNull()) return {};
  QImage source;
  PngLayout layout{PNG_COLOR_TYPE_RGB, 8};
  std::vector<png_color> palette;
  if (bitmap.format() == QImage::Format_Mono || bitmap.format() == QImage::Format_MonoLSB ||
      bitmap.format() == QImage::Format_Indexed8) {
    source = bitmap.format() == QImage::Format_MonoLSB ? bitmap.convertToFormat(QImage::Format_Mono) : bitmap;
    layout = {PNG_COLOR_TYPE_PALETTE, source.depth()};
    for (QRgb c : source.colorTable())
      palette.push_back(png_color{static_cast<png_byte>(qRed(c)), static_cast<png_byte>(qGreen(c)),
                                  static_cast<png_byte>(qBlue(c))});
    if (palette.empty() || palette.size() > 256) return {};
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
  for (int y = 0; y < source.height(); ++y) rows[y] = const_cast<png_bytep>(source.constScanLine(y));

  PngWriteHandle handle;
  if (!handle.png || !handle.info) return {};
  QByteArray bytes;
  if (!WriteRows(handle, layout, static_cast<png_uint_32>(source.width()), static_cast<png_uint_32>(source.height()),
                 palette.data(), static_cast<int>(palette.size()), rows.data(), &bytes, level))
    return {};
  return bytes;
}
