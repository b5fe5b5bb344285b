#pragma once
// One file, folder or label of an ARJ archive as its local header says.

#include <cstdint>
#include <string>

namespace arj {

enum class ArjFileType : uint8_t {
  Binary = 0,
  Text = 1,
  Comment = 2,
  Folder = 3,
  VolumeLabel = 4,
  ChapterLabel = 5,
};

struct ArjEntry {
  std::string name;     // "/"-separated, converted to UTF-8
  std::string rawName;  // the bytes as stored (MS-DOS code page)
  std::string comment;  // as stored
  uint32_t compressedSize = 0;
  uint32_t originalSize = 0;
  uint32_t timeStamp = 0;   // MS-DOS date in the high word and time in the low; Unix seconds from Unix hosts
  uint32_t crc32 = 0;       // CRC-32 of the original data
  uint16_t attributes = 0;  // MS-DOS attributes; the Unix mode when hostOs is 2
  uint8_t method = 0;       // 0 stored, 1-3 compressed, 4 fastest
  uint8_t hostOs = 0;       // 0 MS-DOS, 2 Unix, 10/11 Windows ...
  uint8_t flags = 0;        // header flags; 0x01 encrypted, 0x04/0x08 split across volumes
  ArjFileType fileType = ArjFileType::Binary;
  uint64_t dataOffset = 0;  // where the compressed data starts in the archive

  bool IsFolder() const { return fileType == ArjFileType::Folder; }
  bool IsEncrypted() const { return (flags & 0x01) != 0; }
  // arj on Unix stores the time as Unix seconds and the file mode as the
  // attributes, whatever the fields' names say.
  bool HasUnixTime() const { return hostOs == 2; }
  // Seconds since the Unix epoch; MS-DOS times are local times.
  int64_t ModifiedTime() const;
};

}  // namespace arj
