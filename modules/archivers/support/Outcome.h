#pragma once
// What an operation of our own ARJ reader or LZH writer came to: a status
// plus a message for the command's log.

#include <string>

namespace arc {

enum class Status {
  Ok,
  Cancelled,        // the progress callback asked to stop
  ReadError,        // a source file or the archive could not be opened or read
  WriteError,       // the output refused the data, or a file could not be written
  NotArchive,       // no header of the format was found
  BrokenHeader,     // a header is truncated, damaged or fails its check
  BrokenData,       // the data does not decode, or is cut short
  CrcMismatch,      // decoded data has another checksum than the header says
  Unsupported,      // encrypted entry, unknown method, part of a volume set
  NotFound,         // nothing matched (delete of an absent entry, missing source)
  TooLarge,         // a file of 4 GiB or more
  InvalidArgument,  // an unusable stored name or option
};

struct Outcome {
  Status status = Status::Ok;
  std::string message;
  bool Ok() const { return status == Status::Ok; }
};

}  // namespace arc
