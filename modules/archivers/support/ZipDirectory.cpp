#include "modules/archivers/support/ZipDirectory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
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

// What tells one state of a file from another: a walk reads the directory
// again and must find the file the listing was made from.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  timespec modified{};
  bool operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
  }
};

// Opened without waiting: what is at the path may have become a pipe since
// it was checked.
class File {
public:
  explicit File(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
    struct stat st {};
    if (fd_ >= 0 && fstat(fd_, &st) == 0) {
      size_ = static_cast<uint64_t>(st.st_size);
      identity_ = {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    }
  }
  ~File() {
    if (fd_ >= 0)
      close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  bool ok() const { return fd_ >= 0; }
  uint64_t size() const { return size_; }
  const FileIdentity& identity() const { return identity_; }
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
  FileIdentity identity_;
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

// Into name, which keeps its buffer from entry to entry.
void AssignMethodName(uint16_t method, bool encrypted, std::string& name) {
  const char* known = nullptr;
  if (encrypted)
    known = "crypt";
  else
    switch (method) {
      case 0: known = "stored"; break;
      case 1: known = "shrunk"; break;
      case 6: known = "implode"; break;
      case 8: known = "deflate"; break;
      case 9: known = "deflt64"; break;
      case 12: known = "bzip2"; break;
      case 14: known = "lzma"; break;
      case 93: known = "zstd"; break;
      case 95: known = "xz"; break;
      case 98: known = "ppmd"; break;
      case 99: known = "aes"; break;
      default: break;
    }
  if (known) {
    name.assign(known);
    return;
  }
  char text[8];
  std::snprintf(text, sizeof text, "m%u", static_cast<unsigned>(method));
  name.assign(text);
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

// Decodes one central-directory header whose lengths the reader has checked.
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
  AssignMethodName(method, flags & 1, entry.method);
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

size_t HeaderLength(const unsigned char* h) {
  return 46 + static_cast<size_t>(Get16(h + 28)) + Get16(h + 30) + Get16(h + 32);
}

// The central directory's headers read through a window that moves along
// it: a listing of 50,000 entries holds a few dozen kilobytes, read again
// for each walk from the page cache, instead of megabytes of fresh memory.
class DirectoryReader {
public:
  enum class Found { Header, Broken, Unreadable };

  DirectoryReader(const File& file, uint64_t start, uint64_t length) : file_(file), start_(start), length_(length) {}

  // The header at pos (from the directory's start) with its variable
  // parts, when one is there and lies wholly inside the directory.
  Found At(uint64_t pos, const unsigned char*& header) {
    if (length_ - pos < 46)
      return Found::Broken;
    if (!Load(pos, 46))
      return Found::Unreadable;
    const unsigned char* h = &window_[pos - windowStart_];
    if (Get32(h) != kCentralSignature || length_ - pos < HeaderLength(h))
      return Found::Broken;
    if (!Load(pos, HeaderLength(h)))
      return Found::Unreadable;
    header = &window_[pos - windowStart_];
    return Found::Header;
  }

private:
  static constexpr size_t kWindow = 64 * 1024;

  // Makes [pos, pos + length) present in the window.
  bool Load(uint64_t pos, size_t length) {
    if (pos >= windowStart_ && pos + length <= windowStart_ + windowLength_)
      return true;
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(std::max(kWindow, length), length_ - pos));
    if (window_.size() < wanted)
      window_.resize(wanted);
    windowLength_ = 0;
    if (!file_.Read(start_ + pos, window_.data(), wanted))
      return false;
    windowStart_ = pos;
    windowLength_ = wanted;
    return true;
  }

  const File& file_;
  uint64_t start_, length_;
  std::vector<unsigned char> window_;
  uint64_t windowStart_ = 0;
  size_t windowLength_ = 0;
};

// One pass over the directory, reading the archive again; it ends early
// when the file is no longer the one listed or its headers no longer hold.
class DirectoryWalk : public EntryWalk {
public:
  DirectoryWalk(const std::string& path, const FileIdentity& identity, uint64_t start, uint64_t extent)
      : path_(path), identity_(identity), start_(start), extent_(extent) {}

  bool Next(ArchiveEntry& entry) override {
    if (pos_ >= extent_)
      return Finish();
    if (!reader_) {
      file_ = std::make_unique<File>(path_);
      if (!file_->ok() || !(file_->identity() == identity_))
        return Finish();
      reader_ = std::make_unique<DirectoryReader>(*file_, start_, extent_);
    }
    const unsigned char* h = nullptr;
    if (reader_->At(pos_, h) != DirectoryReader::Found::Header)
      return Finish();
    DecodeEntry(h, entry);
    pos_ += HeaderLength(h);
    // The file is let go with the last entry, not only when the caller closes.
    if (pos_ >= extent_)
      Release();
    return true;
  }

private:
  bool Finish() {
    pos_ = extent_;
    Release();
    return false;
  }
  void Release() {
    reader_.reset();
    file_.reset();
  }

  std::string path_;
  FileIdentity identity_;
  uint64_t start_, extent_;
  uint64_t pos_ = 0;
  std::unique_ptr<File> file_;
  std::unique_ptr<DirectoryReader> reader_;
};

// The central directory as its place in the file: the headers checked when
// listed, decoded an entry at a time as a walk reads them again.
class CentralDirectory : public EntrySource {
public:
  CentralDirectory(std::string path, const FileIdentity& identity, uint64_t start, uint64_t extent, size_t count)
      : path_(std::move(path)), identity_(identity), start_(start), extent_(extent), count_(count) {}
  size_t Count() const override { return count_; }
  std::unique_ptr<EntryWalk> Walk() const override {
    return std::make_unique<DirectoryWalk>(path_, identity_, start_, extent_);
  }

private:
  std::string path_;
  FileIdentity identity_;
  uint64_t start_;
  uint64_t extent_;  // the headers found whole, up to the first broken one
  size_t count_;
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
  // A directory said to run past the file's end is no directory at all.
  if (info.directoryOffset > file.size() || info.directorySize > file.size() - info.directoryOffset)
    return listing;
  DirectoryReader reader(file, info.directoryOffset, info.directorySize);
  uint64_t pos = 0;
  size_t count = 0;
  listing.complete = true;
  while (pos < info.directorySize) {
    const unsigned char* h = nullptr;
    const DirectoryReader::Found found = reader.At(pos, h);
    if (found == DirectoryReader::Found::Unreadable)
      return Listing();
    if (found == DirectoryReader::Found::Broken) {
      listing.complete = false;
      break;
    }
    ++count;
    pos += HeaderLength(h);
  }
  listing.source = std::make_shared<const CentralDirectory>(path, file.identity(), info.directoryOffset, pos, count);
  return listing;
}

Listing ReadZipDirectory(const std::string& path) {
  Listing listing = ListZipDirectory(path);
  if (!listing.source)
    return listing;
  listing.entries.resize(listing.source->Count());
  const auto walk = listing.source->Walk();
  size_t read = 0;
  while (read < listing.entries.size() && walk->Next(listing.entries[read]))
    ++read;
  // Fewer when the archive changed since it was listed.
  if (read < listing.entries.size()) {
    listing.entries.resize(read);
    listing.complete = false;
  }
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
