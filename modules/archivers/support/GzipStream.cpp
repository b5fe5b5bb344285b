/*
 * Decodes a gzip file into blocks that libarchive pulls through ReadCallback. Inflate drives the
 * work: for each member it parses the header, inflates the raw deflate data and compares the
 * trailer, then looks for a further member. These steps consume the same input window in zip_, so
 * each starts exactly where the last one stopped. The first problem is kept in error_, which ends
 * the stream for good. After the reader is done, Finish pulls the remainder through the same
 * checks.
 */
#include "modules/archivers/support/GzipStream.h"

#include <fcntl.h>
#include <libdeflate.h>

#include <cerrno>
#include <cstring>

namespace arc {

namespace {

constexpr size_t kInputBlock = 128 * 1024;
// Large pieces: fewer calls into libarchive and to the CRC.
constexpr size_t kOutputBlock = 256 * 1024;
// Starts compares all three bytes, but the search for a further member looks at just the first
// two, so ReadHeader checks the third itself.
constexpr unsigned char kMagic[] = {0x1f, 0x8b, 0x08};
constexpr size_t kNameMax = 1023;

enum HeaderFlag : unsigned char {
  kHeaderCrc = 0x02,
  kExtra = 0x04,
  kName = 0x08,
  kComment = 0x10,
  kReserved = 0xe0,
};

// Assembled byte by byte, so host byte order does not matter: 10 27 00 00 gives 0x2710, or 10000.
uint32_t Little32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

bool GzipStream::Starts(const std::string& file) {
  const Descriptor fd(open(file.c_str(), O_RDONLY | O_CLOEXEC));
  unsigned char head[sizeof kMagic];
  return fd.ok() && pread(fd.get(), head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
         std::memcmp(head, kMagic, sizeof head) == 0;
}

GzipStream::GzipStream(const std::string& file)
    : fd_(open(file.c_str(), O_RDONLY | O_CLOEXEC)), input_(kInputBlock), output_(kOutputBlock) {
  // Raw deflate: the gzip header and trailer are read here, and the CRC is
  // taken with libdeflate's, several times faster than zlib's and otherwise
  // the largest cost of a listing.
  started_ = fd_.ok() && inflateInit2(&zip_, -15) == Z_OK;
}

GzipStream::~GzipStream() {
  if (started_)
    inflateEnd(&zip_);
}

int GzipStream::Open(archive* a) {
  if (!started_) {
    archive_set_error(a, EIO, "cannot read the gzip file");
    return ARCHIVE_FATAL;
  }
  // No close callback is given, so this object stays the caller's and must outlive the reader.
  return archive_read_open(a, this, nullptr, ReadCallback, nullptr);
}

la_ssize_t GzipStream::ReadCallback(archive* a, void* self, const void** buffer) {
  auto* stream = static_cast<GzipStream*>(self);
  const long n = stream->Inflate();
  if (n < 0) {
    archive_set_error(a, EILSEQ, "%s", stream->error_.c_str());
    return ARCHIVE_FATAL;
  }
  *buffer = stream->output_.data();
  return n;
}

bool GzipStream::Finish() {
  while (Inflate() > 0) {
  }
  return error_.empty();
}

// True does not promise new bytes: at the end of the file avail_in is left as it was, so callers
// test it again. Unread bytes move to the front first, which keeps them contiguous with the new
// ones. The buffer must have room left, since a read of 0 bytes would be taken for the end of the
// file.
bool GzipStream::FillInput() {
  if (inputEnded_)
    return true;
  const size_t kept = zip_.avail_in;
  if (kept)
    std::memmove(input_.data(), zip_.next_in, kept);
  const ssize_t n = read(fd_.get(), input_.data() + kept, input_.size() - kept);
  if (n < 0) {
    error_ = std::string("gzip read error: ") + std::strerror(errno);
    return false;
  }
  inputEnded_ = n == 0;
  zip_.next_in = input_.data();
  zip_.avail_in = static_cast<uInt>(kept + static_cast<size_t>(n));
  return true;
}

bool GzipStream::NextByte(unsigned char& byte) {
  if (zip_.avail_in == 0 && (!FillInput() || zip_.avail_in == 0)) {
    if (error_.empty())
      error_ = "truncated gzip input";
    return false;
  }
  byte = *zip_.next_in++;
  --zip_.avail_in;
  return true;
}

bool GzipStream::HeaderByte(unsigned char& byte) {
  if (!NextByte(byte))
    return false;
  header_.push_back(byte);
  return true;
}

// The caller has seen the magic bytes.
bool GzipStream::ReadHeader() {
  header_.clear();
  unsigned char fixed[10];
  for (auto& byte : fixed)
    if (!HeaderByte(byte))
      return false;
  const unsigned char flags = fixed[3];
  if (fixed[2] != kMagic[2] || (flags & kReserved)) {
    error_ = fixed[2] != kMagic[2] ? "damaged gzip data: unknown compression method"
                                   : "damaged gzip data: unknown header flags set";
    return false;
  }
  unsigned char byte = 0;
  if (flags & kExtra) {
    unsigned char size[2];
    if (!HeaderByte(size[0]) || !HeaderByte(size[1]))
      return false;
    for (unsigned left = size[0] | size[1] << 8; left > 0; --left)
      if (!HeaderByte(byte))
        return false;
  }
  std::string name;
  if (flags & kName) {
    // A name beyond kNameMax is cut, but its bytes are still read up to the zero, or the next
    // field would start in the wrong place. The loop also ends when input fails, which error_
    // tells apart.
    while (HeaderByte(byte) && byte != 0)
      if (name.size() < kNameMax)
        name.push_back(static_cast<char>(byte));
    if (!error_.empty())
      return false;
  }
  if (flags & kComment) {
    while (HeaderByte(byte) && byte != 0) {
    }
    if (!error_.empty())
      return false;
  }
  if (flags & kHeaderCrc) {
    // Taken before the two CRC bytes are read, and those go through NextByte, so that they stay
    // out of header_.
    const uint32_t expected = libdeflate_crc32(0, header_.data(), header_.size()) & 0xffff;
    unsigned char crc[2];
    if (!NextByte(crc[0]) || !NextByte(crc[1]))
      return false;
    if (static_cast<uint32_t>(crc[0] | crc[1] << 8) != expected) {
      error_ = "damaged gzip data: header crc mismatch";
      return false;
    }
  }
  if (firstMember_) {
    name_ = name;
    modified_ = static_cast<time_t>(Little32(fixed + 4));
    firstMember_ = false;
  }
  // Readies the inflater for this member without touching next_in, which already points at its
  // deflate data.
  inflateReset(&zip_);
  crc_ = 0;
  length_ = 0;
  return true;
}

// length_ wraps at 32 bits just as the stored length does: a member of 5 GiB counts as 1073741824
// on both sides.
bool GzipStream::ReadTrailer() {
  unsigned char trailer[8];
  for (auto& byte : trailer)
    if (!NextByte(byte))
      return false;
  if (Little32(trailer) != crc_)
    error_ = "damaged gzip data: incorrect data check";
  else if (Little32(trailer + 4) != length_)
    error_ = "damaged gzip data: incorrect length check";
  return error_.empty();
}

long GzipStream::Inflate() {
  if (!error_.empty())
    return -1;
  zip_.next_out = output_.data();
  zip_.avail_out = static_cast<uInt>(output_.size());
  while (zip_.avail_out > 0 && !ended_) {
    if (!inMember_) {
      if (!ReadHeader())
        break;
      inMember_ = true;
    }
    if (zip_.avail_in == 0 && !FillInput())
      break;
    unsigned char* const from = zip_.next_out;
    const int r = inflate(&zip_, Z_NO_FLUSH);
    const size_t produced = static_cast<size_t>(zip_.next_out - from);
    crc_ = libdeflate_crc32(crc_, from, produced);
    length_ += static_cast<uint32_t>(produced);
    if (r == Z_STREAM_END) {
      inMember_ = false;
      if (!ReadTrailer())
        break;
      // Another member may follow; other bytes after a member are ignored,
      // as libarchive does.
      if (zip_.avail_in < 2 && !FillInput())
        break;
      if (zip_.avail_in < 2 || zip_.next_in[0] != kMagic[0] || zip_.next_in[1] != kMagic[1])
        ended_ = true;
    } else if (r == Z_BUF_ERROR && zip_.avail_in == 0 && inputEnded_) {
      error_ = "truncated gzip input";
      break;
    } else if (r != Z_OK && r != Z_BUF_ERROR) {
      error_ = std::string("damaged gzip data: ") + (zip_.msg ? zip_.msg : "inflate error");
      break;
    }
  }
  // What was inflated before the damage is handed out first, so that the
  // entries in it still list; the next call reports the damage.
  const long produced = static_cast<long>(output_.size() - zip_.avail_out);
  // The loop leaves with nothing produced only at the end or on an error, so 0 tells libarchive
  // the stream is over. If 100000 bytes came out before the damage, they are returned now and the
  // next call gives -1.
  return produced > 0 || error_.empty() ? produced : -1;
}

}  // namespace arc
