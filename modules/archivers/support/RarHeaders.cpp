/*
 * Finds the mark of a RAR archive near the start of a file and hops from block header to block
 * header, adding each block's data size to reach the next, so packed data is not read. FindMark
 * gives the offset at which WalkRar4 or WalkRar5 starts; the walk appends an entry for each file
 * header and returns how it ended. ReadRarHeaders keeps the entries only when the walk ended as
 * Whole.
 */
#include "modules/archivers/support/RarHeaders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "modules/archivers/support/ByteOrder.h"
#include "modules/archivers/support/Handles.h"

namespace arc {

namespace {

// The two marks share their first six bytes and differ in the seventh, so one can never match
// where the other stands.
constexpr unsigned char kRar4Mark[] = {0x52, 0x61, 0x72, 0x21, 0x1a, 0x07, 0x00};
constexpr unsigned char kRar5Mark[] = {0x52, 0x61, 0x72, 0x21, 0x1a, 0x07, 0x01, 0x00};
// How far into a file (a self-extracting stub) the mark is looked for.
constexpr uint64_t kMaxPrefix = 1 << 20;

// Cut and Unreadable both cost the caller the file list, but only Cut is reported as a shortened
// archive.
enum class Walk { Whole, Cut, Unreadable };

const char* const kMethods[] = {"stored", "fastest", "fast", "normal", "good", "best"};

class Input {
public:
  // When open or fstat fails, size_ stays 0 and FindMark finds nothing, so the constructor needs
  // no error report.
  explicit Input(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat st {};
    if (fd_.ok() && fstat(fd_.get(), &st) == 0)
      size_ = static_cast<uint64_t>(st.st_size);
  }
  uint64_t size() const { return size_; }
  // Subtracting from size_ instead of adding to offset keeps a huge offset from wrapping past the
  // check. A short read counts as failure.
  bool Read(uint64_t offset, void* buffer, size_t length) const {
    return offset <= size_ && length <= size_ - offset &&
           pread(fd_.get(), buffer, length, static_cast<off_t>(offset)) == static_cast<ssize_t>(length);
  }

private:
  Descriptor fd_;
  uint64_t size_ = 0;
};

// RAR 5 variable-length integers: 7 bits a byte, low bits first.
bool ReadVint(const std::vector<uint8_t>& data, size_t& at, uint64_t& value) {
  value = 0;
  // Shifts run from 0 to 63, so at most ten bytes are taken. Bytes 0x85 0x02 give 5 + (2 << 7) =
  // 261, and at ends two further on.
  for (int shift = 0; shift < 64 && at < data.size(); shift += 7) {
    const uint8_t byte = data[at++];
    value |= static_cast<uint64_t>(byte & 0x7f) << shift;
    if (!(byte & 0x80))
      return true;
  }
  // Either the data ran out or the tenth byte still asked for another.
  return false;
}

bool FindMark(const Input& in, const unsigned char* mark, size_t length, uint64_t& offset) {
  std::vector<uint8_t> head(static_cast<size_t>(std::min(in.size(), kMaxPrefix)));
  if (!in.Read(0, head.data(), head.size()))
    return false;
  for (size_t at = 0; at + length <= head.size(); ++at) {
    if (std::memcmp(head.data() + at, mark, length) == 0) {
      // Just past the mark, where the first block begins.
      offset = at + length;
      return true;
    }
  }
  return false;
}

Walk WalkRar4(const Input& in, uint64_t at, std::vector<RarFileHeader>& files) {
  while (at + 7 <= in.size()) {
    // Holds the 7 bytes that open a block plus 25 more, the 32-byte fixed part of a file header.
    uint8_t base[7 + 25];
    if (!in.Read(at, base, 7))
      return Walk::Unreadable;
    const uint8_t type = base[2];
    const uint16_t flags = Get16(base + 3);
    const uint16_t size = Get16(base + 5);
    // The size counts these 7 bytes too; a zero accepted here could leave the position unchanged
    // and the loop would never end.
    if (size < 7)
      return Walk::Unreadable;
    uint64_t added = 0;
    if (type == 0x73 && (flags & 0x0080))
      return Walk::Unreadable;  // headers are encrypted
    // These blocks carry data after the header, its length in bytes 7 to 10, hence the minimum of
    // 11.
    if (type == 0x74 || type == 0x7a || (flags & 0x8000)) {
      if (size < 11)
        return Walk::Unreadable;
      if (!in.Read(at, base, std::min<size_t>(size, sizeof base)))
        return Walk::Cut;
      added = Get32(base + 7);
    }
    if (type == 0x74) {
      if (size < 32)
        return Walk::Unreadable;
      // A 64-bit packed size keeps its high half at offset 32. With a low half of 16 and a high
      // half of 1, added becomes 4294967312.
      if (flags & 0x0100) {
        uint8_t high[4];
        if (size < 36)
          return Walk::Unreadable;
        if (!in.Read(at + 32, high, 4))
          return Walk::Cut;
        added |= static_cast<uint64_t>(Get32(high)) << 32;
      }
      RarFileHeader file;
      file.packedSize = added;
      file.isDirectory = (flags & 0x00e0) == 0x00e0;
      const uint8_t method = base[25];
      // 0x33 gives kMethods[3], "normal"; 0x36 is outside the table and gives "m54".
      file.method = method >= 0x30 && method <= 0x35 ? kMethods[method - 0x30] : "m" + std::to_string(method);
      files.push_back(std::move(file));
    }
    if (type == 0x7b)
      return Walk::Whole;
    // Data said to run past the end puts the position beyond the file size, which the return below
    // turns into Cut.
    at += size + added;
  }
  // Old archives may end without an end block, but not inside a block.
  return at == in.size() ? Walk::Whole : Walk::Cut;
}

Walk WalkRar5(const Input& in, uint64_t at, std::vector<RarFileHeader>& files) {
  while (at < in.size()) {
    // Four bytes stand before the header size, which may take up to three; near the end of the
    // file fewer are read.
    uint8_t lead[4 + 3];
    const size_t leadLength = static_cast<size_t>(std::min<uint64_t>(sizeof lead, in.size() - at));
    if (leadLength < 5)
      return Walk::Cut;
    if (!in.Read(at, lead, leadLength))
      return Walk::Unreadable;
    std::vector<uint8_t> sizeBytes(lead + 4, lead + leadLength);
    size_t sizeLength = 0;
    uint64_t headerSize = 0;
    if (!ReadVint(sizeBytes, sizeLength, headerSize) || headerSize == 0 || headerSize > (2u << 20))
      return Walk::Unreadable;
    // The header size counts from just after its own bytes.
    const uint64_t headerAt = at + 4 + sizeLength;
    std::vector<uint8_t> header(static_cast<size_t>(headerSize));
    if (!in.Read(headerAt, header.data(), header.size()))
      return headerAt + headerSize > in.size() ? Walk::Cut : Walk::Unreadable;
    size_t p = 0;
    uint64_t type = 0, flags = 0, extra = 0, data = 0;
    if (!ReadVint(header, p, type) || !ReadVint(header, p, flags))
      return Walk::Unreadable;
    if ((flags & 1) && !ReadVint(header, p, extra))
      return Walk::Unreadable;
    if ((flags & 2) && !ReadVint(header, p, data))
      return Walk::Unreadable;
    if (type == 4)
      return Walk::Unreadable;  // headers are encrypted
    if (type == 2) {
      uint64_t fileFlags = 0, unpacked = 0, attributes = 0, compression = 0;
      if (!ReadVint(header, p, fileFlags) || !ReadVint(header, p, unpacked) || !ReadVint(header, p, attributes))
        return Walk::Unreadable;
      if (fileFlags & 2)
        p += 4;  // modification time
      if (fileFlags & 4)
        p += 4;  // data CRC
      // The skips above do not look at the header's length, so p may already lie past its end.
      if (p > header.size() || !ReadVint(header, p, compression))
        return Walk::Unreadable;
      RarFileHeader file;
      file.packedSize = data;
      file.isDirectory = (fileFlags & 1) != 0;
      // The method sits in bits 7 to 9: 0x180 >> 7 is 3, "normal".
      const unsigned method = (compression >> 7) & 7;
      file.method = method <= 5 ? kMethods[method] : "m" + std::to_string(method);
      files.push_back(std::move(file));
    }
    if (type == 5)
      return Walk::Whole;
    const uint64_t next = headerAt + headerSize + data;
    // The data size can be any 64-bit value, so the sum may wrap; going back would repeat blocks
    // endlessly.
    if (next <= at)
      return Walk::Unreadable;
    at = next;
  }
  // Every RAR 5 archive closes with an end block.
  return Walk::Cut;
}

}  // namespace

RarHeaders ReadRarHeaders(const std::string& file) {
  RarHeaders headers;
  const Input in(file);
  uint64_t at = 0;
  // Stays so when no mark is found, giving an empty list that is not called cut.
  Walk walk = Walk::Unreadable;
  if (FindMark(in, kRar5Mark, sizeof kRar5Mark, at))
    walk = WalkRar5(in, at, headers.files);
  else if (FindMark(in, kRar4Mark, sizeof kRar4Mark, at))
    walk = WalkRar4(in, at, headers.files);
  if (walk != Walk::Whole)
    headers.files.clear();
  headers.cut = walk == Walk::Cut;
  return headers;
}

}  // namespace arc
