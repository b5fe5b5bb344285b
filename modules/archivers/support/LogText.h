#pragma once
// The lines a command writes into its output buffer. Entry names may hold
// any byte; control characters in them would break a line or forge one, so
// every line is escaped on its way in. Stateless; safe from any thread.

#include <string>

namespace arc {

// Control characters (C0, DEL and the C1 range in UTF-8) as "\xNN" or "\u00NN".
std::string EscapeControls(const std::string& text);

// Appends the escaped line and its line break.
void AppendLogLine(std::string& log, const std::string& line);

// What the user is told about a failed system call: the disk-full case in
// the program's own words, everything else as the system words it.
std::string SystemErrorText(int error);

}  // namespace arc
