#pragma once
// Expands the names of an add command (relative to a base folder, with
// wildcards in their last part) into the files and folders to store, with
// the path each gets inside the archive. Stateless apart from its options.

#include <sys/stat.h>

#include <string>
#include <vector>

namespace arc {

struct SourceFile {
  std::string diskPath;
  std::string storedName;  // '/' separators, no trailing '/'
  bool isDirectory = false;
  struct stat info {};
};

struct CollectOptions {
  std::string base;           // folder the names are relative to; empty: the working folder
  bool keepPaths = true;      // store paths relative to base; else the last part only
  bool recurse = false;       // descend into named folders
  bool includeHidden = true;  // dot-files found by wildcards and recursion
  bool folderEntries = true;  // store folders as entries of their own
};

// False with error set when a name without wildcards does not exist or a
// folder cannot be read. Duplicated stored names keep the first.
bool CollectFiles(const std::vector<std::string>& names, const CollectOptions& options, std::vector<SourceFile>& files,
                  std::string& error);

// The files an add command stores: 0, or the command's error code with the
// reason appended to log (missing base folder, unreadable names, nothing found).
int CollectAdditions(const std::vector<std::string>& names, const CollectOptions& options,
                     std::vector<SourceFile>& files, std::string& log);

}  // namespace arc
