#ifndef KIVO_SUSIEPLUGIN_H
#define KIVO_SUSIEPLUGIN_H
/* The C interface of picture plug-ins (".spi" shared objects), shared by the
 * picture loader and the plug-ins in this folder. Strings are single-byte.
 * GetPicture hands back two blocks allocated with LocalAlloc: the 40-byte
 * little-endian bitmap information header followed by its masks or palette,
 * and the pixel rows, bottom-up, each padded to 4 bytes. */

#include <stdint.h>

#include "modules/alloc/LocalAlloc.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*SusieProgress)(int num, int denom, intptr_t userData);

typedef int (*SusieGetPluginInfo)(int infoNumber, char* buffer, int bufferLength);
typedef int (*SusieIsSupported)(const char* fileName, void* data);
typedef int (*SusieGetPicture)(const char* data, intptr_t length, unsigned int flag, HLOCAL* bitmapInfo, HLOCAL* pixels,
                               SusieProgress progress, intptr_t userData);

/* Result codes. */
enum {
  SPI_SUCCESS = 0,
  SPI_NOT_IMPLEMENTED = -1,
  SPI_ABORTED = 1,
  SPI_UNKNOWN_FORMAT = 2,
  SPI_BROKEN_DATA = 3,
  SPI_NO_MEMORY = 4,
  SPI_MEMORY_ERROR = 5,
  SPI_FILE_READ_ERROR = 6,
  SPI_INTERNAL_ERROR = 8
};

/* flag: the low bits say where the input is. */
enum { SPI_INPUT_FILE = 0, SPI_INPUT_MEMORY = 1 };

/* The header block's fixed part (BITMAPINFOHEADER), little-endian. */
#pragma pack(push, 2)
typedef struct {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
} SusieBitmapInfoHeader;
#pragma pack(pop)

#ifdef __cplusplus
}
#endif

#endif
