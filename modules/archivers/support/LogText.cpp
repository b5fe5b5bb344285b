/*
 * Turns text from entry names and system errors into single log lines, escaping byte by byte so
 * that other UTF-8 sequences pass through unchanged.
 */
#include "modules/archivers/support/LogText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace arc {

std::string EscapeControls(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  char code[8];
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) {
      std::snprintf(code, sizeof code, "\\x%02X", c);
      out += code;
    } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned char>(text[i + 1]));
      out += code;
      // Skips the second byte of the pair, which the escape already covers.
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void AppendLogLine(std::string& log, const std::string& line) {
  log += EscapeControls(line);
  log += '\n';
}

std::string SystemErrorText(int error) {
  if (error == ENOSPC || error == EDQUOT)
    return "ディスクの空き容量が不足しています";
  char buffer[256];
  // Relies on the GNU strerror_r, whose returned pointer need not point into buffer.
  return strerror_r(error, buffer, sizeof buffer);
}

}  // namespace arc
