// Windows metafiles: our record check in front of libwmf, then Qt SVG.

#include "contents/MetafileReader.h"
#include "fuzz/OffscreenApp.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
  StartOffscreenApp((*argv)[0]);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QImage bitmap;
  if (MetafileReader::ReadWmf(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), bitmap) &&
      qint64(bitmap.width()) * bitmap.height() > MetafileReader::MaxPixels)
    __builtin_trap();
  return 0;
}
