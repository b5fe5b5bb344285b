#pragma once
// Inflates a gzip file as the input of a libarchive reader, checking every
// member's CRC and length, which libarchive's own gzip filter leaves
// unchecked, and reading on past the archive's end to the last member's
// trailer, so that damage anywhere in the stream shows.
// One reader at a time; not thread-safe.

#include <zlib.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "modules/archivers/support/Handles.h"

namespace arc {

class GzipStream {
public:
  // Whether the file starts with a gzip header.
  static bool Starts(const std::string& file);

  explicit GzipStream(const std::string& file);
  ~GzipStream();
  GzipStream(const GzipStream&) = delete;
  GzipStream& operator=(const GzipStream&) = delete;

  // Makes the stream the input of a; ARCHIVE_OK or libarchive's error.
  int Open(archive* a);
  // Reads what is left after the archive's end; true when the whole stream
  // inflated cleanly, else error() says why.
  bool Finish();
  const std::string& error() const { return error_; }
  // The original file name and time the first member's header keeps, or
  // "" and 0.
  const std::string& name() const { return name_; }
  time_t modified() const { return modified_; }

private:
  static la_ssize_t ReadCallback(archive* a, void* self, const void** buffer);
  // Fills the output with the next inflated bytes: their count, 0 at the
  // end of the last member, -1 on damage.
  long Inflate();
  bool FillInput();
  // The next input byte; false at the end of the file or on a read error.
  bool NextByte(unsigned char& byte);
  bool HeaderByte(unsigned char& byte);
  bool ReadHeader();
  bool ReadTrailer();

  Descriptor fd_;
  z_stream zip_{};
  bool started_ = false;
  std::vector<unsigned char> input_;
  std::vector<unsigned char> output_;
  std::vector<unsigned char> header_;  // the current member's header so far
  bool inMember_ = false;
  bool firstMember_ = true;
  uint32_t crc_ = 0;
  uint32_t length_ = 0;
  std::string name_;
  time_t modified_ = 0;
  bool inputEnded_ = false;
  bool ended_ = false;
  std::string error_;
};

}  // namespace arc
