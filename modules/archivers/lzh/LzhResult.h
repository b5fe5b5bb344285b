#pragma once
// Outcome of an LZH archive operation: a code plus a message for the log.

#include <string>

namespace lzh {

enum class LzhStatus {
  Ok,
  Cancelled,        // the progress callback asked to stop
  ReadError,        // a source file or the old archive could not be read
  WriteError,       // the new archive could not be written or renamed
  BrokenArchive,    // the old archive's headers are damaged
  NotFound,         // nothing matched (delete of an absent entry, missing source)
  TooLarge,         // a file of 4 GiB or more
  InvalidArgument,  // an unusable stored name or option
};

struct LzhResult {
  LzhStatus status = LzhStatus::Ok;
  std::string message;
  bool Ok() const { return status == LzhStatus::Ok; }
};

}  // namespace lzh
