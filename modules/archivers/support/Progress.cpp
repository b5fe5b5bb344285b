/*
 * Passes progress to one registered callback and turns its answer into go on (true) or stop
 * (false).
 */
#include "modules/archivers/support/Progress.h"

#include <cstring>

namespace arc {

void Progress::Register(HWND window, TArcCallback callback) {
  window_ = window;
  callback_ = callback;
}

void Progress::Remove(HWND window) {
  // A null window removes the callback whoever registered it; another window's call changes
  // nothing.
  if (window == window_ || window == nullptr) {
    window_ = nullptr;
    callback_ = nullptr;
  }
}

bool Progress::Report(unsigned state, uint64_t size, uint64_t done, const std::string& source,
                      const std::string& destination) {
  if (!callback_)
    return true;
  TArcProgressInfo info;
  std::memset(&info, 0, sizeof info);
  // The fields have 32 bits, so a 5 GiB file is reported as 4294967295 instead of wrapping to 1
  // GiB.
  info.dwFileSize = size > 0xffffffffu ? 0xffffffffu : static_cast<uint32_t>(size);
  info.dwWriteSize = done > 0xffffffffu ? 0xffffffffu : static_cast<uint32_t>(done);
  // strncpy writes no NUL when it cuts a long path; the zeroed last byte ends the string.
  std::strncpy(info.szSourceFileName, source.c_str(), sizeof info.szSourceFileName - 1);
  std::strncpy(info.szDestFileName, destination.c_str(), sizeof info.szDestFileName - 1);
  const int answer = callback_(window_, ARC_PROGRESS_MESSAGE, state, &info);
  return inverted_ ? answer == 0 : answer != 0;
}

}  // namespace arc
