#pragma once
// The progress callback a caller registered with SetOwnerWindowEx, and the
// reports a command sends through it. One per module; used from the thread
// that runs the command.

#include <cstdint>
#include <string>

#include "modules/archivers/ArchiverApi.h"

namespace arc {

class Progress {
public:
  // invertedAnswer: the callback answers nonzero to cancel (the unzip
  // module's convention) instead of nonzero to go on.
  explicit Progress(bool invertedAnswer) : inverted_(invertedAnswer) {}

  void Register(HWND window, TArcCallback callback);
  void Remove(HWND window);

  // Calls the callback, if any; false when it asked to cancel.
  bool Report(unsigned state, uint64_t size, uint64_t done, const std::string& source, const std::string& destination);

private:
  bool inverted_;
  HWND window_ = nullptr;
  TArcCallback callback_ = nullptr;
};

}  // namespace arc
