#pragma once
// Reads a file at given offsets through a window of its bytes, so that a
// walk over thousands of small headers costs one system call per window
// instead of a seek and a read per header. Reads larger than the window go
// straight to the file.
// One object is used by one thread at a time.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "modules/archivers/support/Handles.h"

namespace arc {

class PositionedReader {
public:
  explicit PositionedReader(const std::string& path);

  bool ok() const { return fd_.ok(); }
  uint64_t size() const { return size_; }
  // False unless all of size bytes at offset were read.
  bool Read(uint64_t offset, void* buffer, size_t size);
  // Up to size bytes at offset: how many were read (0 at the end), -1 on an error.
  ssize_t ReadSome(uint64_t offset, void* buffer, size_t size);

private:
  bool Fill(uint64_t offset);

  Descriptor fd_;
  uint64_t size_ = 0;
  std::vector<uint8_t> window_;
  uint64_t windowStart_ = 0;
};

}  // namespace arc
