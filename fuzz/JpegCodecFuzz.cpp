// JPEG files through the header probe and the decoder at full and reduced size.

#include "contents/JpegCodec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QSize full;
  const bool known = JpegCodec::ReadSize(file, full);
  for (int scale : {0, 3}) {
    QImage bitmap;
    if (!JpegCodec::Decode(file, bitmap, scale))
      continue;
    // A picture that decodes has a header that the probe reads.
    if (!known || bitmap.isNull() || bitmap.width() > full.width() || bitmap.height() > full.height())
      __builtin_trap();
  }
  return 0;
}
