// The GIF header probe that decides whether the viewer animates a file.

#include "contents/KvExamine.h"
#include "fuzz/TempInputFile.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TempInputFile input("input.gif");
  input.Write(data, size);
  IsAnimatedGif(QString::fromStdString(input.Path()));
  return 0;
}
