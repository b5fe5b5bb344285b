// PNG files through libpng and our row handling.

#include "contents/PngCodec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QImage bitmap;
  if (PngCodec::Decode(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), bitmap) &&
      (bitmap.isNull() || qint64(bitmap.width()) * bitmap.height() > PngCodec::MaxPixels))
    __builtin_trap();
  return 0;
}
