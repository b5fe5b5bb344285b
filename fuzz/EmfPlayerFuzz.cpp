// Enhanced metafiles are played record by record by our own player.

#include "contents/EmfPlayer.h"
#include "fuzz/OffscreenApp.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
  StartOffscreenApp((*argv)[0]);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QSize pictureSize;
  const bool sized = EmfPlayer::PictureSize(file, pictureSize);
  QImage bitmap;
  // The two entry points must agree: a picture that renders although PictureSize found no size, or
  // that comes out at a different size, stops the run as a failure.
  if (EmfPlayer::Render(file, bitmap) && (!sized || bitmap.size() != pictureSize))
    __builtin_trap();
  return 0;
}
