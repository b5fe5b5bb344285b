#pragma once
// Joins the entries of ZIP archives into a new one without decoding them:
// each kept entry's local record (header, data and data descriptor) is
// copied byte for byte and its central directory record follows with the
// new offset. Changing an archive this way keeps the entries that are not
// touched exactly as they were, whatever their method or encryption.
// Stateless function.

#include <string>
#include <vector>

namespace arc {

struct ZipMergeSource {
  std::string path;
  std::vector<bool> keep;  // per central directory record, in directory order
};

// Writes the kept entries of every source, in order, to fd. False with error
// set for damaged sources and for results that would need ZIP64 records.
bool MergeZipArchives(const std::vector<ZipMergeSource>& sources, int fd, std::string& error);

}  // namespace arc
