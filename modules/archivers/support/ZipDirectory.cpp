#include "modules/archivers/support/ZipDirectory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "modules/archivers/support/ByteOrder.h"
#include "modules/archivers/support/CodePage.h"
#include "modules/archivers/support/NameFilter.h"

namespace arc {

namespace {

constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kEnd64Signature = 0x06064b50;
constexpr uint32_t kEnd64LocatorSignature = 0x07064b50;

class File {
public:
  explicit File(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat st {};
    if (fd_ >= 0 && fstat(fd_, &st) == 0)
      size_ = static_cast<uint64_t>(st.st_size);
  }
  ~File() {
    if (fd_ >= 0)
      close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  bool ok() const { return fd_ >= 0; }
  uint64_t size() const { return size_; }
  bool Read(uint64_t offset, void* buffer, size_t length) const {
    if (offset > size_ || length > size_ - offset)
      return false;
    auto* p = static_cast<char*>(buffer);
    while (length > 0) {
      const ssize_t n = pread(fd_, p, length, static_cast<off_t>(offset));
      if (n <= 0)
        return false;
      p += n;
      offset += static_cast<uint64_t>(n);
      length -= static_cast<size_t>(n);
    }
    return true;
  }

private:
  int fd_;
  uint64_t size_ = 0;
};

bool Locate(const File& file, ZipDirectoryInfo& info) {
  const uint64_t tail = file.size() < 65557 ? file.size() : 65557;
  if (tail < 22)
    return false;
  std::vector<unsigned char> buffer(tail);
  if (!file.Read(file.size() - tail, buffer.data(), tail))
    return false;
  for (size_t i = tail - 22 + 1; i-- > 0;) {
    if (Get32(&buffer[i]) != kEndSignature)
      continue;
    const unsigned char* end = &buffer[i];
    const uint64_t endOffset = file.size() - tail + i;
    uint64_t size = Get32(end + 12);
    uint64_t offset = Get32(end + 16);
    info.entryCount = Get16(end + 10);
    info.zip64 = false;
    if ((size == 0xffffffffu || offset == 0xffffffffu) && endOffset >= 20) {
      unsigned char locator[20];
      if (file.Read(endOffset - 20, locator, 20) && Get32(locator) == kEnd64LocatorSignature) {
        unsigned char end64[56];
        const uint64_t end64Offset = Get64(locator + 8);
        if (file.Read(end64Offset, end64, 56) && Get32(end64) == kEnd64Signature) {
          size = Get64(end64 + 40);
          offset = Get64(end64 + 48);
          info.entryCount = Get64(end64 + 32);
          info.zip64 = true;
        }
      }
    }
    if (size > endOffset)
      continue;
    // Offsets count from the archive's start, which a prefix moves.
    const uint64_t actualStart = endOffset - size;
    if (info.zip64) {
      info.prefixSize = 0;
    } else if (actualStart >= offset) {
      info.prefixSize = actualStart - offset;
    } else {
      continue;
    }
    info.directoryOffset = offset + info.prefixSize;
    info.directorySize = size;
    info.endRecordOffset = endOffset;
    return true;
  }
  return false;
}

std::string MethodName(uint16_t method, bool encrypted) {
  if (encrypted)
    return "crypt";
  switch (method) {
    case 0: return "stored";
    case 1: return "shrunk";
    case 6: return "implode";
    case 8: return "deflate";
    case 9: return "deflt64";
    case 12: return "bzip2";
    case 14: return "lzma";
    case 93: return "zstd";
    case 95: return "xz";
    case 98: return "ppmd";
    case 99: return "aes";
    default: return "m" + std::to_string(method);
  }
}

// The Unicode path extra field (0x7075) when present and valid.
bool UnicodePath(const unsigned char* extra, size_t length, std::string& name) {
  size_t i = 0;
  while (i + 4 <= length) {
    const uint16_t id = Get16(extra + i);
    const uint16_t size = Get16(extra + i + 2);
    if (i + 4 + size > length)
      return false;
    if (id == 0x7075 && size > 5 && extra[i + 4] == 1) {
      name.assign(reinterpret_cast<const char*>(extra + i + 9), size - 5);
      return IsValidUtf8(name);
    }
    i += 4 + size;
  }
  return false;
}

void Zip64Sizes(const unsigned char* extra, size_t length, ArchiveEntry& entry, uint32_t rawSize, uint32_t rawComp,
                uint32_t rawOffset) {
  size_t i = 0;
  while (i + 4 <= length) {
    const uint16_t id = Get16(extra + i);
    const uint16_t size = Get16(extra + i + 2);
    if (i + 4 + size > length)
      return;
    if (id == 0x0001) {
      size_t k = i + 4;
      const size_t end = k + size;
      if (rawSize == 0xffffffffu && k + 8 <= end) {
        entry.size = Get64(extra + k);
        k += 8;
      }
      if (rawComp == 0xffffffffu && k + 8 <= end) {
        entry.compressedSize = Get64(extra + k);
        k += 8;
      }
      if (rawOffset == 0xffffffffu && k + 8 <= end)
        entry.headerOffset = Get64(extra + k);
      return;
    }
    i += 4 + size;
  }
}

// Decodes one central-directory header whose lengths the index has checked.
void DecodeEntry(const unsigned char* h, ArchiveEntry& entry) {
  // Only the fields a central header leaves unset are cleared, and the
  // strings keep their buffers for the next entry decoded into this one.
  entry.path.clear();
  entry.linkTarget.clear();
  entry.isHardlink = false;
  entry.sizeKnown = true;
  entry.modified = 0;
  const uint16_t madeBy = Get16(h + 4);
  const uint16_t flags = Get16(h + 8);
  const uint16_t method = Get16(h + 10);
  const uint16_t nameLength = Get16(h + 28);
  const uint16_t extraLength = Get16(h + 30);
  const uint32_t external = Get32(h + 38);
  const unsigned char* name = h + 46;
  const unsigned char* extra = name + nameLength;
  const std::string_view raw(reinterpret_cast<const char*>(name), nameLength);
  if (!(flags & 0x0800) && UnicodePath(extra, extraLength, entry.path)) {
    // The Unicode path field names the entry.
  } else if (IsValidUtf8(raw)) {
    entry.path.assign(raw);
  } else {
    entry.path = LegacyNameToSystem(std::string(raw));
  }
  entry.crc = Get32(h + 16);
  entry.headerOffset = Get32(h + 42);
  const uint32_t rawComp = Get32(h + 20);
  const uint32_t rawSize = Get32(h + 24);
  entry.compressedSize = rawComp;
  entry.size = rawSize;
  const uint32_t rawOffset = Get32(h + 42);
  if (rawComp == 0xffffffffu || rawSize == 0xffffffffu || rawOffset == 0xffffffffu)
    Zip64Sizes(extra, extraLength, entry, rawSize, rawComp, rawOffset);
  entry.hasDosTime = true;
  entry.dosTime = Get16(h + 12);
  entry.dosDate = Get16(h + 14);
  entry.osType = madeBy >> 8;
  entry.method = MethodName(method, flags & 1);
  const unsigned host = madeBy >> 8;
  const uint32_t unixMode = host == 3 ? (external >> 16) : 0;
  const bool slash = !entry.path.empty() && (entry.path.back() == '/' || entry.path.back() == '\\');
  entry.isDirectory = slash || (external & ARC_ATTRIBUTE_DIRECTORY) || ((unixMode & 0170000) == 0040000);
  entry.isSymlink = (unixMode & 0170000) == 0120000;
  if (entry.isDirectory) {
    while (!entry.path.empty() && (entry.path.back() == '/' || entry.path.back() == '\\'))
      entry.path.pop_back();
  }
  entry.unixMode = unixMode & 07777;
  if (host == 3) {
    entry.attributes = DefaultAttributes(entry) | (external & (ARC_ATTRIBUTE_HIDDEN | ARC_ATTRIBUTE_SYSTEM));
  } else {
    entry.attributes = external & 0x37;
    if (entry.isDirectory)
      entry.attributes |= ARC_ATTRIBUTE_DIRECTORY;
  }
}

// The central directory held as read, decoded an entry at a time: a listing
// of 50,000 entries costs their bytes, not 50,000 entry values.
class CentralDirectory : public EntrySource {
public:
  CentralDirectory(std::unique_ptr<unsigned char[]> bytes, std::vector<size_t> offsets)
      : bytes_(std::move(bytes)), offsets_(std::move(offsets)) {}
  size_t Count() const override { return offsets_.size(); }
  void Decode(size_t index, ArchiveEntry& entry) const override { DecodeEntry(&bytes_[offsets_[index]], entry); }

private:
  std::unique_ptr<unsigned char[]> bytes_;
  std::vector<size_t> offsets_;
};

}  // namespace

bool FindZipDirectory(const std::string& path, ZipDirectoryInfo& info) {
  File file(path);
  return file.ok() && Locate(file, info);
}

Listing ListZipDirectory(const std::string& path) {
  Listing listing;
  File file(path);
  ZipDirectoryInfo info;
  if (!file.ok() || !Locate(file, info))
    return listing;
  // Left unset: the read fills it, and megabytes of zeros first cost as much again.
  const size_t total = info.directorySize;
  std::unique_ptr<unsigned char[]> directory(new unsigned char[total > 0 ? total : 1]);
  if (!file.Read(info.directoryOffset, directory.get(), total))
    return listing;
  std::vector<size_t> offsets;
  // Every entry takes at least 46 bytes of the directory.
  offsets.reserve(std::min<uint64_t>(info.entryCount, total / 46));
  size_t pos = 0;
  listing.complete = true;
  while (pos < total) {
    const unsigned char* h = &directory[pos];
    if (total - pos < 46 || Get32(h) != kCentralSignature ||
        total - pos - 46 < static_cast<size_t>(Get16(h + 28)) + Get16(h + 30) + Get16(h + 32)) {
      listing.complete = false;
      break;
    }
    offsets.push_back(pos);
    pos += 46 + static_cast<size_t>(Get16(h + 28)) + Get16(h + 30) + Get16(h + 32);
  }
  listing.source = std::make_shared<const CentralDirectory>(std::move(directory), std::move(offsets));
  return listing;
}

Listing ReadZipDirectory(const std::string& path) {
  Listing listing = ListZipDirectory(path);
  if (!listing.source)
    return listing;
  listing.entries.resize(listing.source->Count());
  for (size_t i = 0; i < listing.entries.size(); ++i)
    listing.source->Decode(i, listing.entries[i]);
  listing.source.reset();
  return listing;
}

bool WriteZipWithPrefix(const std::string& stub, const std::string& archivePath, int targetFd) {
  File stubFile(stub);
  File archive(archivePath);
  ZipDirectoryInfo info;
  if (!stubFile.ok() || !archive.ok() || !Locate(archive, info) || info.zip64 || info.prefixSize != 0)
    return false;
  const uint64_t shift = stubFile.size();
  auto emit = [&](const unsigned char* p, size_t left) -> bool {
    while (left > 0) {
      const ssize_t n = write(targetFd, p, left);
      if (n <= 0)
        return false;
      p += n;
      left -= static_cast<size_t>(n);
    }
    return true;
  };
  auto copy = [&](const File& from, uint64_t offset, uint64_t length) -> bool {
    std::vector<unsigned char> buffer(1 << 20);
    while (length > 0) {
      const size_t n = length < buffer.size() ? static_cast<size_t>(length) : buffer.size();
      if (!from.Read(offset, buffer.data(), n) || !emit(buffer.data(), n))
        return false;
      offset += n;
      length -= n;
    }
    return true;
  };
  // The central directory and the end record, with every offset moved.
  std::vector<unsigned char> tail(archive.size() - info.directoryOffset);
  if (!archive.Read(info.directoryOffset, tail.data(), tail.size()))
    return false;
  size_t pos = 0;
  while (pos + 46 <= info.directorySize && Get32(&tail[pos]) == kCentralSignature) {
    const uint64_t local = Get32(&tail[pos + 42]) + shift;
    if (local >= 0xffffffffu)
      return false;
    Put32(&tail[pos + 42], static_cast<uint32_t>(local));
    pos += 46 + Get16(&tail[pos + 28]) + Get16(&tail[pos + 30]) + Get16(&tail[pos + 32]);
  }
  const size_t end = static_cast<size_t>(info.endRecordOffset - info.directoryOffset);
  const uint64_t directory = Get32(&tail[end + 16]) + shift;
  if (directory >= 0xffffffffu)
    return false;
  Put32(&tail[end + 16], static_cast<uint32_t>(directory));
  return copy(stubFile, 0, stubFile.size()) && copy(archive, 0, info.directoryOffset) && emit(tail.data(), tail.size());
}

}  // namespace arc
