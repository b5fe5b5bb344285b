/*
 * Walks a tar file block by block, with libarchive used just to undo the compression. Values from
 * a pax header wait in a pending record until the header of the entry they describe arrives, and
 * are stored under that entry's number if they hold a NUL. The walk has to stay aligned to
 * 512-byte blocks and must count entries as libarchive does, or names would land on the wrong
 * entry. Damage ends the walk, and what was found so far is returned.
 */
#include "modules/archivers/support/PaxNames.h"

#include <archive.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "modules/archivers/support/Handles.h"

namespace arc {

namespace {

constexpr size_t kBlock = 512;
// Larger extended headers hold no names worth reading; they are skipped.
constexpr uint64_t kMaxExtendedHeader = 1 << 20;

// The decompressed bytes of a tar file, read in order.
class Stream {
public:
  explicit Stream(archive* a) : a_(a) {}
  // Fills the whole request or fails; archive_read_data may deliver less per call, so it is
  // repeated. The end of the stream counts as failure.
  bool Read(void* out, size_t size) {
    auto* p = static_cast<char*>(out);
    while (size > 0) {
      const la_ssize_t n = archive_read_data(a_, p, size);
      if (n <= 0)
        return false;
      p += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }
  bool Skip(uint64_t size) {
    char buffer[64 * 1024];
    while (size > 0) {
      const size_t n = size < sizeof buffer ? static_cast<size_t>(size) : sizeof buffer;
      if (!Read(buffer, n))
        return false;
      size -= n;
    }
    return true;
  }

private:
  archive* a_;
};

// Reads the 12-byte size field, either octal text or binary. The text "00000001750" gives 1000.
bool ParseSize(const unsigned char* field, uint64_t& size) {
  size = 0;
  if (field[0] & 0x80) {  // base-256
    for (int i = 1; i < 12; ++i)
      size = (size << 8) | field[i];
    // The next bit is the sign in this form; a negative size is refused.
    return (field[0] & 0x40) == 0;
  }
  for (int i = 0; i < 12 && field[i] != 0 && field[i] != ' '; ++i) {
    if (field[i] < '0' || field[i] > '7')
      return false;
    size = size * 8 + static_cast<uint64_t>(field[i] - '0');
  }
  return true;
}

// Records of "length key=value\n"; values that hold a NUL are kept, and
// the data size, which overrides the header's.
void ParseRecords(const std::string& data, PaxName& name, uint64_t& size, bool& sized) {
  size_t at = 0;
  while (at < data.size()) {
    size_t space = at;
    uint64_t length = 0;
    // Stops taking digits once length reaches the data size, so a long run of digits cannot
    // overflow. The check below then rejects the record.
    while (space < data.size() && data[space] >= '0' && data[space] <= '9' && length < data.size())
      length = length * 10 + static_cast<uint64_t>(data[space++] - '0');
    if (space >= data.size() || data[space] != ' ' || length == 0 || at + length > data.size())
      return;
    // Cuts out "key=value" without the line feed. In "12 path=a\0b\n", with \0 as one byte, the
    // space is at 2 and the eight bytes from 3 are taken.
    const std::string record = data.substr(space + 1, at + length - space - 2);
    at += length;
    const auto equals = record.find('=');
    if (equals == std::string::npos)
      continue;
    const std::string key = record.substr(0, equals), value = record.substr(equals + 1);
    if (key == "size") {
      char* end = nullptr;
      size = std::strtoull(value.c_str(), &end, 10);
      sized = end && *end == '\0' && !value.empty();
    }
    if (value.find('\0') == std::string::npos)
      continue;
    if (key == "path")
      name.path = value;
    if (key == "linkpath")
      name.linkPath = value;
  }
}

}  // namespace

std::map<size_t, PaxName> PaxNamesWithNul(const std::string& file) {
  std::map<size_t, PaxName> found;
  ArchiveReadPtr a(archive_read_new());
  if (!a)
    return found;
  archive_read_support_filter_all(a.get());
  // The raw format presents the decompressed file as one entry, which leaves the tar headers
  // visible to this walk.
  archive_read_support_format_raw(a.get());
  archive_entry* e = nullptr;
  if (archive_read_open_filename(a.get(), file.c_str(), 64 * 1024) != ARCHIVE_OK ||
      archive_read_next_header(a.get(), &e) != ARCHIVE_OK)
    return found;
  Stream in(a.get());
  size_t entry = 0;
  PaxName pending;
  uint64_t paxSize = 0;
  bool sized = false;
  unsigned char header[kBlock];
  while (in.Read(header, kBlock)) {
    if (header[0] == 0)
      continue;  // the end blocks
    uint64_t size = 0;
    if (!ParseSize(header + 124, size))
      break;
    const char type = static_cast<char>(header[156]);
    // The size override belongs to the entry that follows, not to another extended header in
    // between.
    if (sized && type != 'x' && type != 'g')
      size = paxSize;
    // Data fills whole blocks: 700 bytes take up 1024.
    const uint64_t padded = (size + kBlock - 1) / kBlock * kBlock;
    if (type == 'x' && size <= kMaxExtendedHeader) {
      std::string data(static_cast<size_t>(padded), '\0');
      if (!in.Read(data.data(), data.size()))
        break;
      data.resize(static_cast<size_t>(size));
      ParseRecords(data, pending, paxSize, sized);
      continue;
    }
    if (!in.Skip(padded))
      break;
    // Global headers, GNU long names and volume labels are no entries.
    if (type == 'x' || type == 'g' || type == 'L' || type == 'K' || type == 'V')
      continue;
    if (!pending.path.empty() || !pending.linkPath.empty())
      found[entry] = pending;
    // Pax values apply to one entry, so they are cleared even when nothing was stored.
    pending = PaxName();
    sized = false;
    ++entry;
  }
  return found;
}

}  // namespace arc
