/*
 * Wraps malloc and free with a table of live blocks, keyed by address and guarded by one mutex.
 * LocalAlloc adds an entry, the lock, unlock and size calls look it up, and LocalFree removes it.
 * A handle is only compared as a key, so a foreign one is not dereferenced.
 */
#include "LocalAlloc.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

struct Block {
  size_t size;
  int locks;
};

std::mutex& Guard() {
  static std::mutex m;
  return m;
}

std::unordered_map<void*, Block>& Live() {
  static auto* live = new std::unordered_map<void*, Block>;  // outlives static destructors
  return *live;
}

}  // namespace

extern "C" {

HLOCAL LocalAlloc(unsigned int flags, size_t bytes) {
  // malloc(0) may answer null or a unique pointer; a block of one byte keeps
  // the handle valid and the size honest at 0.
  void* p = (flags & LMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
  if (!p)
    return nullptr;
  std::lock_guard<std::mutex> lock(Guard());
  Live()[p] = Block{bytes, 0};
  return p;
}

void* LocalLock(HLOCAL mem) {
  std::lock_guard<std::mutex> lock(Guard());
  auto it = Live().find(mem);
  if (it == Live().end())
    return nullptr;
  ++it->second.locks;
  return mem;
}

int LocalUnlock(HLOCAL mem) {
  std::lock_guard<std::mutex> lock(Guard());
  auto it = Live().find(mem);
  // A count of 0 stays 0, so surplus unlocks cannot make it negative.
  if (it == Live().end() || it->second.locks == 0)
    return 0;
  return --it->second.locks;
}

size_t LocalSize(HLOCAL mem) {
  std::lock_guard<std::mutex> lock(Guard());
  auto it = Live().find(mem);
  return it == Live().end() ? 0 : it->second.size;
}

HLOCAL LocalFree(HLOCAL mem) {
  if (!mem)
    return nullptr;
  {
    // The entry goes first: after free, another thread's malloc could reuse the address, and a
    // late erase would drop its entry.
    std::lock_guard<std::mutex> lock(Guard());
    if (Live().erase(mem) == 0)
      return mem;
  }
  std::free(mem);
  return nullptr;
}
}
