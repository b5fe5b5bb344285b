// Small picture plug-ins that show how the loader treats plug-ins that
// behave and ones that do not. One source; PLUGIN_KIND picks the behaviour:
//   1 jpeg     claims "*.jpg" and answers a 3 x 2 picture for any data that
//              starts like a JPEG (even a damaged one), reporting progress
//   2 star     reports "*" as its first pattern
//   3 oldapi   reports a foreign API version
//   4 hostile  claims "*.hst" and answers a header far larger than its pixels
//   5 noentry  lacks GetPicture

#include "modules/susie/SusiePlugin.h"

#include <algorithm>
#include <cstring>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

#if PLUGIN_KIND == 1
const char* const Info[] = {"00IN", "test: any JPEG start", "*.jpg", "JPEG (test)"};
#elif PLUGIN_KIND == 2
const char* const Info[] = {"00IN", "test: star pattern", "*", "everything", "*.star", "star"};
#elif PLUGIN_KIND == 3
const char* const Info[] = {"00AM", "test: archive interface", "*.jpg", "JPEG"};
#elif PLUGIN_KIND == 4
const char* const Info[] = {"00IN", "test: lies about its size", "*.hst", "hostile"};
#else
const char* const Info[] = {"00IN", "test: no GetPicture", "*.noe", "no entry"};
#endif

}  // namespace

EXPORT int GetPluginInfo(int infoNumber, char* buffer, int bufferLength) {
  const int count = static_cast<int>(sizeof Info / sizeof Info[0]);
  if (infoNumber < 0 || infoNumber >= count || bufferLength <= 0)
    return 0;
  const size_t n = std::min(std::strlen(Info[infoNumber]), static_cast<size_t>(bufferLength - 1));
  std::memcpy(buffer, Info[infoNumber], n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

EXPORT int IsSupported(const char*, void* data) {
  const auto* p = static_cast<const unsigned char*>(data);
#if PLUGIN_KIND == 4
  return std::memcmp(p, "HST", 3) == 0;
#else
  return p[0] == 0xFF && p[1] == 0xD8;
#endif
}

#if PLUGIN_KIND != 5
EXPORT int GetPicture(const char*, intptr_t, unsigned int flag, HLOCAL* bitmapInfo, HLOCAL* pixels,
                      SusieProgress progress, intptr_t userData) {
  if ((flag & 7) != SPI_INPUT_MEMORY)
    return SPI_NOT_IMPLEMENTED;
  HLOCAL info = LocalAlloc(LHND, sizeof(SusieBitmapInfoHeader));
  auto* h = static_cast<SusieBitmapInfoHeader*>(LocalLock(info));
  h->biSize = sizeof(SusieBitmapInfoHeader);
  h->biPlanes = 1;
  h->biBitCount = 24;
#if PLUGIN_KIND == 4
  h->biWidth = 30000;
  h->biHeight = 30000;
  HLOCAL bits = LocalAlloc(LHND, 16);
#else
  // 3 x 2, bottom-up rows of 12 bytes (9 used): bottom row blue, top row red.
  h->biWidth = 3;
  h->biHeight = 2;
  HLOCAL bits = LocalAlloc(LHND, 24);
  auto* p = static_cast<unsigned char*>(LocalLock(bits));
  for (int x = 0; x < 3; ++x) {
    p[3 * x] = 255;           // bottom row: B
    p[12 + 3 * x + 2] = 255;  // top row: R
  }
  LocalUnlock(bits);
  if (progress)
    progress(1, 2, userData);
#endif
  LocalUnlock(info);
  *bitmapInfo = info;
  *pixels = bits;
  return SPI_SUCCESS;
}
#endif
