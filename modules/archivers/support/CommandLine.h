#pragma once
// A command line of an archiver module, split into its parts: the command
// word (for dialects that have one), switches, the archive, the folder (the
// argument after the archive that ends in a separator) and the names, with
// response files ("@file", or "!file" where the dialect uses it) read in.
// Plain data; no threading concerns.

#include <string>
#include <vector>

namespace arc {

class CommandLine {
public:
  // Splits the line. commandWord: the first bare word is the command.
  // markers: the characters that introduce a response file. Returns false
  // with error set when the line cannot be read (unbalanced quote, missing
  // response file).
  bool Parse(const char* line, bool commandWord, const std::string& markers);

  const std::string& command() const { return command_; }
  const std::vector<std::string>& switches() const { return switches_; }
  const std::string& archive() const { return archive_; }
  const std::string& folder() const { return folder_; }
  const std::vector<std::string>& names() const { return names_; }
  const std::string& error() const { return error_; }

private:
  bool ReadResponseFile(const std::string& path);

  std::string command_;
  std::vector<std::string> switches_;
  std::string archive_;
  std::string folder_;
  std::vector<std::string> names_;
  std::string error_;
};

// Removes one level of double quotes ("" inside stands for one quote).
std::string Unquote(const std::string& text);

}  // namespace arc
