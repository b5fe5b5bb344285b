#pragma once
// An allocator for the large arrays a big listing fills at once (tens of
// thousands of entries): blocks of BulkMemory::Threshold bytes and more are
// mapped with their pages made present in one go instead of a page fault
// for every 4 KiB as they are first written. Smaller blocks come from the
// ordinary heap.
// Threading: any thread.

#include <cstddef>
#include <memory>

namespace BulkMemory {
constexpr size_t Threshold = 256 * 1024;
// Throws std::bad_alloc when the system refuses the mapping.
void* Map(size_t bytes);
void Unmap(void* block, size_t bytes);
}  // namespace BulkMemory

template <typename T>
class BulkAllocator {
public:
  using value_type = T;
  BulkAllocator() = default;
  template <typename U>
  BulkAllocator(const BulkAllocator<U>&) {}

  T* allocate(size_t n) {
    if (n * sizeof(T) >= BulkMemory::Threshold)
      return static_cast<T*>(BulkMemory::Map(n * sizeof(T)));
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, size_t n) {
    if (n * sizeof(T) >= BulkMemory::Threshold)
      BulkMemory::Unmap(p, n * sizeof(T));
    else
      std::allocator<T>().deallocate(p, n);
  }
  template <typename U>
  bool operator==(const BulkAllocator<U>&) const {
    return true;
  }
};
