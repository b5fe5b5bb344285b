#include "platform/KvError.h"
#include "thumbnails/CatalogItems.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TCatalogItems items;
  try {
    items.LoadFromStream(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  } catch (const KvError&) {
  }
  // What was read before any damage is used as it is: decoded and saved again.
  QImage bitmap;
  for (int i = 0; i < items.Count() && i < 4; ++i)
    items.Item(i).DecodeTo(bitmap);
  items.SaveToStream();
  return 0;
}
