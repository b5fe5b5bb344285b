// Icons, cursors and animated cursors: every input is read as all three.

#include "contents/IconReader.h"
#include "fuzz/OffscreenApp.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
  StartOffscreenApp((*argv)[0]);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QImage bitmap;
  IconReader::ReadIcon(file, bitmap);
  IconReader::ReadCursor(file, false, bitmap);
  if (IconReader::ReadCursor(file, true, bitmap) && bitmap.size() != QSize(32, 32))
    __builtin_trap();
  const QByteArray frame = IconReader::FirstAniFrame(file);
  // The frame is a part of the file, never more.
  if (frame.size() > file.size() - 20 && !frame.isEmpty())
    __builtin_trap();
  return 0;
}
