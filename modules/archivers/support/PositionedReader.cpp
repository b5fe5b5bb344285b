/*
 * Serves small reads from a buffered stretch of the file and refills it at the requested offset
 * when a request does not lie wholly inside.
 */
#include "modules/archivers/support/PositionedReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace arc {

namespace {
constexpr size_t kWindow = 64 * 1024;
}  // namespace

PositionedReader::PositionedReader(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
  struct stat st {};
  if (fd_.ok() && fstat(fd_.get(), &st) == 0)
    size_ = static_cast<uint64_t>(st.st_size);
}

// Loads the window from offset on. It ends up shorter than kWindow near the end of the file, and
// empty beyond it.
bool PositionedReader::Fill(uint64_t offset) {
  window_.resize(kWindow);
  size_t have = 0;
  while (have < kWindow) {
    const ssize_t n = pread(fd_.get(), window_.data() + have, kWindow - have, static_cast<off_t>(offset + have));
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      // The buffer may be partly overwritten; emptying it keeps later reads from taking it for
      // valid bytes.
      window_.clear();
      return false;
    }
    if (n == 0)
      break;
    have += static_cast<size_t>(n);
  }
  window_.resize(have);
  windowStart_ = offset;
  return true;
}

ssize_t PositionedReader::ReadSome(uint64_t offset, void* buffer, size_t size) {
  if (!fd_.ok())
    return -1;
  if (size >= kWindow) {
    ssize_t n;
    do
      n = pread(fd_.get(), buffer, size, static_cast<off_t>(offset));
    while (n < 0 && errno == EINTR);
    return n;
  }
  // With a window over 0-65535, 30 bytes at 65530 reach past its end, so the window is loaded
  // again from 65530.
  const bool inside = offset >= windowStart_ && offset + size <= windowStart_ + window_.size();
  if (!inside && !Fill(offset))
    return -1;
  // Still outside after a refill means that the offset is at or past the end of the file.
  if (offset < windowStart_ || offset - windowStart_ >= window_.size())
    return 0;
  const size_t n = std::min<uint64_t>(size, windowStart_ + window_.size() - offset);
  std::memcpy(buffer, window_.data() + (offset - windowStart_), n);
  return static_cast<ssize_t>(n);
}

bool PositionedReader::Read(uint64_t offset, void* buffer, size_t size) {
  auto* out = static_cast<uint8_t*>(buffer);
  while (size > 0) {
    const ssize_t n = ReadSome(offset, out, size);
    // The end of the file counts as failure here, although ReadSome reports it as 0.
    if (n <= 0)
      return false;
    out += n;
    offset += static_cast<uint64_t>(n);
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace arc
