/*
 * Builds a new ZIP archive from the kept entries of existing ones. For each source, ReadRecords
 * turns the central directory into Record values that pair a directory record with the byte range
 * of its local record, and the merge copies the wanted ranges through one shared buffer. The
 * directory records, patched with their new offsets, wait in memory until the last source is done,
 * because the central directory has to follow the entry data. An end record then closes the file.
 * The byte count kept by Output supplies the offsets.
 */
#include "modules/archivers/support/ZipMerge.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "modules/archivers/support/ByteOrder.h"
#include "modules/archivers/support/ZipDirectory.h"

namespace arc {

namespace {

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;

class Input {
public:
  explicit Input(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~Input() {
    if (fd_ >= 0)
      close(fd_);
  }
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  bool ok() const { return fd_ >= 0; }
  // Loops because pread may deliver fewer bytes than asked for. End of file counts as failure just
  // like an error, so true means that the whole buffer is filled.
  bool Read(uint64_t offset, unsigned char* buffer, size_t length) const {
    while (length > 0) {
      const ssize_t n = pread(fd_, buffer, length, static_cast<off_t>(offset));
      if (n <= 0)
        return false;
      buffer += n;
      offset += static_cast<uint64_t>(n);
      length -= static_cast<size_t>(n);
    }
    return true;
  }

private:
  int fd_;
};

class Output {
public:
  explicit Output(int fd) : fd_(fd) {}
  bool Write(const unsigned char* data, size_t length) {
    while (length > 0) {
      const ssize_t n = write(fd_, data, length);
      if (n <= 0)
        return false;
      data += n;
      length -= static_cast<size_t>(n);
      written_ += static_cast<uint64_t>(n);
    }
    return true;
  }
  uint64_t written() const { return written_; }

private:
  int fd_;
  // Counts the bytes sent through this object, not the descriptor's position. The offsets taken
  // from it are right only if fd stands at the start of the new file.
  uint64_t written_ = 0;
};

struct Record {
  std::vector<unsigned char> central;  // the central directory record
  uint64_t start = 0;                  // the local record's extent in the file
  uint64_t end = 0;
};

// Fills records in directory order, which is the order the keep flags refer to. The later sort by
// file position therefore moves indexes, not the records themselves.
bool ReadRecords(const std::string& path, const Input& input, std::vector<Record>& records, std::string& error) {
  ZipDirectoryInfo info;
  if (!FindZipDirectory(path, info)) {
    error = "not a ZIP archive: " + path;
    return false;
  }
  if (info.zip64) {
    error = "ZIP64 archives cannot be changed: " + path;
    return false;
  }
  std::vector<unsigned char> directory(info.directorySize);
  if (!input.Read(info.directoryOffset, directory.data(), directory.size())) {
    error = "cannot read the central directory of " + path;
    return false;
  }
  size_t pos = 0;
  while (pos < directory.size()) {
    if (directory.size() - pos < 46 || Get32(&directory[pos]) != kCentralSignature) {
      error = "damaged central directory in " + path;
      return false;
    }
    // A directory record is 46 fixed bytes plus name, extra field and comment: lengths of 8, 24
    // and 0 give 78.
    const size_t length = 46 + Get16(&directory[pos + 28]) + Get16(&directory[pos + 30]) + Get16(&directory[pos + 32]);
    if (length > directory.size() - pos) {
      error = "damaged central directory in " + path;
      return false;
    }
    Record record;
    record.central.assign(directory.begin() + static_cast<long>(pos),
                          directory.begin() + static_cast<long>(pos + length));
    // All bits set in the offset or in one of the two sizes means that the real value sits in a
    // ZIP64 extra field, which is not decoded here.
    const uint32_t local = Get32(&record.central[42]);
    if (local == 0xffffffffu || Get32(&record.central[20]) == 0xffffffffu ||
        Get32(&record.central[24]) == 0xffffffffu) {
      error = "ZIP64 entries cannot be copied: " + path;
      return false;
    }
    // Stored offsets count from the archive proper, so an offset of 100 behind a 4096-byte stub is
    // byte 4196 of the file.
    record.start = local + info.prefixSize;
    records.push_back(std::move(record));
    pos += length;
  }
  // A local record reaches up to the next one (or the central directory),
  // which takes in data descriptors of any form.
  std::vector<size_t> order(records.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return records[a].start < records[b].start; });
  for (size_t k = 0; k < order.size(); ++k) {
    Record& record = records[order[k]];
    // With local records at 0 and 500 and the directory at 900, the ranges are 0 to 500 and 500 to
    // 900.
    record.end = k + 1 < order.size() ? records[order[k + 1]].start : info.directoryOffset;
    unsigned char header[30];
    // Header, name and packed data must fit into the range. The local extra field is left out, as
    // its length may differ from the directory's. Two directory records with the same offset fail
    // here, because the first of them gets an empty range.
    const uint64_t minimum = 30 + static_cast<uint64_t>(Get16(&record.central[28])) + Get32(&record.central[20]);
    if (record.end < record.start || record.end - record.start < minimum || !input.Read(record.start, header, 30) ||
        Get32(header) != kLocalSignature) {
      error = "damaged entry in " + path;
      return false;
    }
  }
  return true;
}

}  // namespace

bool MergeZipArchives(const std::vector<ZipMergeSource>& sources, int fd, std::string& error) {
  Output output(fd);
  std::vector<std::vector<unsigned char>> directory;
  std::vector<unsigned char> buffer(1 << 20);
  for (const auto& source : sources) {
    Input input(source.path);
    if (!input.ok()) {
      error = "cannot read " + source.path;
      return false;
    }
    std::vector<Record> records;
    if (!ReadRecords(source.path, input, records, error))
      return false;
    // There is one flag per directory record; with a different count the flags would be applied to
    // the wrong entries.
    if (records.size() != source.keep.size()) {
      error = "the archive changed while it was read: " + source.path;
      return false;
    }
    for (size_t i = 0; i < records.size(); ++i) {
      if (!source.keep[i])
        continue;
      Record& record = records[i];
      if (output.written() >= 0xffffffffu) {
        error = "the archive would need ZIP64 records";
        return false;
      }
      // Must happen before the copy, while written() is still the position at which this entry's
      // local record will begin.
      Put32(&record.central[42], static_cast<uint32_t>(output.written()));
      Put16(&record.central[34], 0);  // every entry is on the one disk
      for (uint64_t at = record.start; at < record.end;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), record.end - at));
        if (!input.Read(at, buffer.data(), n) || !output.Write(buffer.data(), n)) {
          error = "cannot copy an entry of " + source.path;
          return false;
        }
        at += n;
      }
      directory.push_back(std::move(record.central));
    }
  }
  const uint64_t directoryOffset = output.written();
  for (const auto& record : directory)
    if (!output.Write(record.data(), record.size())) {
      error = "cannot write the central directory";
      return false;
    }
  const uint64_t directorySize = output.written() - directoryOffset;
  if (directory.size() > 0xffff || directoryOffset > 0xffffffffu || directorySize > 0xffffffffu) {
    error = "the archive would need ZIP64 records";
    return false;
  }
  // Disk numbers and comment length stay zero. With no entry kept, these 22 bytes are the whole
  // output.
  unsigned char end[22] = {};
  Put32(end, kEndSignature);
  Put16(end + 8, static_cast<uint32_t>(directory.size()));
  Put16(end + 10, static_cast<uint32_t>(directory.size()));
  Put32(end + 12, static_cast<uint32_t>(directorySize));
  Put32(end + 16, static_cast<uint32_t>(directoryOffset));
  if (!output.Write(end, sizeof end)) {
    error = "cannot write the end record";
    return false;
  }
  return true;
}

}  // namespace arc
