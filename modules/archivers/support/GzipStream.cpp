#include "modules/archivers/support/GzipStream.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

namespace arc {

namespace {

constexpr size_t kBlock = 64 * 1024;
constexpr unsigned char kMagic[] = {0x1f, 0x8b, 0x08};

}  // namespace

bool GzipStream::Starts(const std::string& file) {
  const Descriptor fd(open(file.c_str(), O_RDONLY | O_CLOEXEC));
  unsigned char head[sizeof kMagic];
  return fd.ok() && pread(fd.get(), head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
         std::memcmp(head, kMagic, sizeof head) == 0;
}

GzipStream::GzipStream(const std::string& file)
    : fd_(open(file.c_str(), O_RDONLY | O_CLOEXEC)), nameBuffer_(1024, 0), input_(kBlock), output_(kBlock) {
  // 16 + 15: a gzip wrapper around the largest window; zlib checks the
  // trailer's CRC and length itself.
  started_ = fd_.ok() && inflateInit2(&zip_, 16 + 15) == Z_OK;
  if (started_) {
    header_.name = nameBuffer_.data();
    header_.name_max = static_cast<uInt>(nameBuffer_.size() - 1);
    inflateGetHeader(&zip_, &header_);
  }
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

time_t GzipStream::modified() const { return header_.done == 1 ? static_cast<time_t>(header_.time) : 0; }

std::string GzipStream::name() const {
  return header_.done == 1 && header_.name ? std::string(reinterpret_cast<const char*>(nameBuffer_.data())) : "";
}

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

long GzipStream::Inflate() {
  if (!error_.empty())
    return -1;
  zip_.next_out = output_.data();
  zip_.avail_out = static_cast<uInt>(output_.size());
  while (zip_.avail_out > 0 && !ended_) {
    if (zip_.avail_in == 0 && !FillInput())
      break;
    const int r = inflate(&zip_, Z_NO_FLUSH);
    if (r == Z_STREAM_END) {
      // Another member may follow; other bytes after a member are ignored,
      // as libarchive does.
      if (zip_.avail_in < 2 && !FillInput())
        break;
      if (zip_.avail_in >= 2 && zip_.next_in[0] == kMagic[0] && zip_.next_in[1] == kMagic[1])
        inflateReset(&zip_);
      else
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
  return produced > 0 || error_.empty() ? produced : -1;
}

}  // namespace arc
