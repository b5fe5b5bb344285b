#pragma once
// What an LZH archive operation should do, as the archiver's switches say.

#include <cstdint>

namespace lzh {

enum class LzhMethod {
  Lh0,  // stored
  Lh1,  // written as lh5: no current reader needs the old adaptive method
  Lh5,  // 8 KiB dictionary
  Lh6,  // 32 KiB dictionary
  Lh7,  // 64 KiB dictionary
};

struct LzhOptions {
  LzhMethod method = LzhMethod::Lh5;
  int headerLevel = 2;  // only level 2 is written; others are refused
  // Replace an entry of the same name only when the new file is newer;
  // false replaces it whatever its time.
  bool replaceOnlyNewer = true;
  // Set the archive's modification time to that of its newest entry.
  bool adjustArchiveTime = false;
  // Adding a folder with AddTree also adds hidden (dot) files below it.
  bool includeHidden = true;
  // Matcher effort; higher searches longer hash chains (1..9).
  int level = 7;
};

}  // namespace lzh
