#ifndef KIVO_LOCALALLOC_H
#define KIVO_LOCALALLOC_H
/* Movable-memory blocks shared by the picture loader and its plug-ins: a
 * plug-in allocates the bitmap blocks it returns, the host asks their size
 * and frees them. A handle is the block's address; the library remembers
 * the live handles, so a handle that it did not hand out is refused
 * (LocalSize answers 0, LocalLock null) instead of being trusted.
 * Thread-safe. */

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* HLOCAL;

enum {
  LMEM_FIXED = 0x0000,
  LMEM_MOVEABLE = 0x0002,
  LMEM_ZEROINIT = 0x0040,
  LHND = LMEM_MOVEABLE | LMEM_ZEROINIT,
  LPTR = LMEM_FIXED | LMEM_ZEROINIT
};

/* Null when the block cannot be allocated. */
HLOCAL LocalAlloc(unsigned int flags, size_t bytes);
void* LocalLock(HLOCAL mem);
/* Non-zero while the block stays locked; blocks are never moved. */
int LocalUnlock(HLOCAL mem);
/* The allocation size in bytes, 0 for an unknown handle. */
size_t LocalSize(HLOCAL mem);
/* Null on success, the handle back when it is unknown. */
HLOCAL LocalFree(HLOCAL mem);

#ifdef __cplusplus
}
#endif

#endif
