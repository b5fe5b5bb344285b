// Text files come from anywhere; the text viewer must write back exactly the
// bytes it read, whatever they are, in the encoding it detected.

#include "platform/TextCodec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  TextFormat format = TextCodec::Detect(bytes);
  const QString text = TextCodec::Decode(bytes, format);
  QByteArray back;
  if (!TextCodec::Encode(text, format, back) || back != bytes)
    __builtin_trap();
  return 0;
}
