// Command lines of the archiver modules come from other programs. An input
// is a command line, then a NUL byte, then the content of a response file
// that the line names last.

#include "fuzz/TempInputFile.h"
#include "modules/archivers/support/CommandLine.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TempInputFile input("names.txt");
  const auto* end = data + size;
  const auto* split = std::find(data, end, uint8_t(0));
  const std::string text(reinterpret_cast<const char*>(data), static_cast<size_t>(split - data));
  input.Write(split == end ? split : split + 1, static_cast<size_t>(end - (split == end ? split : split + 1)));
  for (const char* marker : {"@", "@!"}) {
    const std::string line = text + " @" + input.Path();
    for (bool commandWord : {false, true}) {
      arc::CommandLine parsed;
      parsed.Parse(line.c_str(), commandWord, marker);
      for (const std::string& name : parsed.names())
        arc::Unquote(name);
    }
  }
  return 0;
}
