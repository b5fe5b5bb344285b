#include "platform/BulkAllocator.h"

#include <sys/mman.h>

#include <new>

void* BulkMemory::Map(size_t bytes) {
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED)
    throw std::bad_alloc();
    // A hint: without it the pages still come, one fault at a time.
#ifdef MADV_POPULATE_WRITE
  madvise(block, bytes, MADV_POPULATE_WRITE);
#endif
  return block;
}

void BulkMemory::Unmap(void* block, size_t bytes) { munmap(block, bytes); }
