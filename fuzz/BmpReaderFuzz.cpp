// BMP files arrive from anywhere; the reader must refuse what it cannot show.

#include "contents/BmpReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QImage bitmap;
  if (BmpReader::Decode(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), bitmap) &&
      (bitmap.isNull() || qint64(bitmap.width()) * bitmap.height() > BmpReader::MaxPixels))
    __builtin_trap();
  return 0;
}
