#include "modules/archivers/arj/ArjReader.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <filesystem>

#include "modules/archivers/arj/ArjDecoder.h"
#include "modules/archivers/arj/Crc32.h"

namespace arj {

namespace fs = std::filesystem;

namespace {

constexpr uint8_t kMark0 = 0x60;
constexpr uint8_t kMark1 = 0xEA;
constexpr uint16_t kMaxBasicHeader = 2600;
constexpr size_t kFirstHeaderMin = 30;
// How far into a file (a self-extracting stub) the main header is looked for.
constexpr uint64_t kMaxPrefix = 1 << 20;
constexpr uint8_t kHostUnix = 2;
constexpr uint8_t kFlagVolume = 0x04;     // continues in the next volume
constexpr uint8_t kFlagContinued = 0x08;  // began in the previous volume

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) { return Get16(p) | (static_cast<uint32_t>(Get16(p + 2)) << 16); }

bool ReadAt(std::FILE* f, uint64_t offset, void* buffer, size_t size) {
  return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0 && std::fread(buffer, 1, size, f) == size;
}

struct IconvCloser {
  void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

bool IsUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) return false;
    for (int k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

// Names are in the MS-DOS code page of the machine that made the archive;
// this program's users write Shift-JIS names, so that is tried first.
std::string ToUtf8(const std::string& raw) {
  if (IsUtf8(raw)) return raw;
  std::unique_ptr<void, IconvCloser> cd;
  iconv_t handle = iconv_open("UTF-8", "CP932");
  if (handle != reinterpret_cast<iconv_t>(-1)) {
    cd.reset(handle);
    std::string in = raw, out(raw.size() * 4 + 4, '\0');
    char* inPtr = in.data();
    char* outPtr = out.data();
    size_t inLeft = in.size(), outLeft = out.size();
    if (iconv(handle, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && inLeft == 0) {
      out.resize(out.size() - outLeft);
      return out;
    }
  }
  std::string latin;
  for (unsigned char c : raw) {
    if (c < 0x80) {
      latin += static_cast<char>(c);
    } else {
      latin += static_cast<char>(0xC0 | (c >> 6));
      latin += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return latin;
}

std::string CString(const uint8_t* begin, const uint8_t* end) {
  const uint8_t* nul = std::find(begin, end, 0);
  return std::string(reinterpret_cast<const char*>(begin), reinterpret_cast<const char*>(nul));
}

std::tm DosTm(uint32_t v) {
  std::tm t{};
  t.tm_sec = static_cast<int>((v & 0x1F) * 2);
  t.tm_min = static_cast<int>((v >> 5) & 0x3F);
  t.tm_hour = static_cast<int>((v >> 11) & 0x1F);
  t.tm_mday = static_cast<int>((v >> 16) & 0x1F);
  t.tm_mon = static_cast<int>((v >> 21) & 0x0F) - 1;
  t.tm_year = static_cast<int>((v >> 25) & 0x7F) + 80;
  t.tm_isdst = -1;
  return t;
}

// One header as the file holds it: basic header (with its CRC) and the
// extended headers after it.
struct RawHeader {
  std::vector<uint8_t> basic;  // empty at the end of the archive
  uint64_t end = 0;            // offset after the extended headers
};

ArjResult ReadHeader(std::FILE* f, uint64_t offset, uint64_t fileSize, RawHeader& h) {
  uint8_t lead[4];
  if (offset + 4 > fileSize || !ReadAt(f, offset, lead, 4)) return {ArjStatus::BrokenHeader, "archive cut short"};
  if (lead[0] != kMark0 || lead[1] != kMark1) return {ArjStatus::BrokenHeader, "no header mark"};
  uint16_t size = Get16(lead + 2);
  h.basic.clear();
  if (size == 0) {
    h.end = offset + 4;
    return {};
  }
  if (size > kMaxBasicHeader || size < kFirstHeaderMin || offset + 4 + size + 4 > fileSize)
    return {ArjStatus::BrokenHeader, "bad header size"};
  h.basic.resize(size + 4u);
  if (!ReadAt(f, offset + 4, h.basic.data(), h.basic.size())) return {ArjStatus::BrokenHeader, "archive cut short"};
  if (Crc32::Update(0, h.basic.data(), size) != Get32(h.basic.data() + size))
    return {ArjStatus::BrokenHeader, "header CRC mismatch"};
  h.basic.resize(size);
  uint64_t at = offset + 4 + size + 4;
  for (;;) {
    uint8_t ext[2];
    if (at + 2 > fileSize || !ReadAt(f, at, ext, 2)) return {ArjStatus::BrokenHeader, "archive cut short"};
    uint16_t extSize = Get16(ext);
    at += 2;
    if (extSize == 0) break;
    if (at + extSize + 4 > fileSize) return {ArjStatus::BrokenHeader, "archive cut short"};
    std::vector<uint8_t> extended(extSize + 4u);
    if (!ReadAt(f, at, extended.data(), extended.size())) return {ArjStatus::BrokenHeader, "archive cut short"};
    if (Crc32::Update(0, extended.data(), extSize) != Get32(extended.data() + extSize))
      return {ArjStatus::BrokenHeader, "extended header CRC mismatch"};
    at += extended.size();
  }
  h.end = at;
  return {};
}

bool FillEntry(const std::vector<uint8_t>& b, ArjEntry& e) {
  size_t first = b[0];
  if (first < kFirstHeaderMin || first >= b.size()) return false;
  e.hostOs = b[3];
  e.flags = b[4];
  e.method = b[5];
  e.fileType = static_cast<ArjFileType>(b[6]);
  e.dosDateTime = Get32(b.data() + 8);
  e.compressedSize = Get32(b.data() + 12);
  e.originalSize = Get32(b.data() + 16);
  e.crc32 = Get32(b.data() + 20);
  e.attributes = Get16(b.data() + 26);
  const uint8_t* end = b.data() + b.size();
  const uint8_t* name = b.data() + first;
  e.rawName = CString(name, end);
  const uint8_t* comment = std::min(end, name + e.rawName.size() + 1);
  e.comment = CString(comment, end);
  e.name = ToUtf8(e.rawName);
  std::replace(e.name.begin(), e.name.end(), '\\', '/');
  return true;
}

bool Within(const fs::path& path, const fs::path& root) {
  const std::string p = path.string(), r = root.string();
  return p == r || (p.size() > r.size() && p.compare(0, r.size(), r) == 0 && p[r.size()] == '/');
}

// Creates the folders of relative below root one level at a time, each
// checked before the next is made inside it: an existing link that leads
// out of root stops the walk before anything is created there.
bool MakeFolders(const fs::path& root, const fs::path& relative, fs::path& real) {
  real = root;
  for (const fs::path& part : relative) {
    if (part.empty()) continue;
    std::error_code ec;
    fs::path next = fs::weakly_canonical(real / part, ec);
    if (ec || !Within(next, root)) return false;
    if (!fs::exists(next, ec)) fs::create_directory(next, ec);
    if (ec || !fs::is_directory(next, ec)) return false;
    real = next;
  }
  return true;
}

}  // namespace

int64_t ArjEntry::ModifiedTime() const {
  std::tm t = DosTm(dosDateTime);
  return static_cast<int64_t>(std::mktime(&t));
}

ArjReader::ArjReader() = default;
ArjReader::~ArjReader() = default;

ArjResult ArjReader::Open(const std::string& archivePath) {
  entries_.clear();
  archiveName_.clear();
  archiveComment_.clear();
  file_.reset(std::fopen(archivePath.c_str(), "rb"));
  if (!file_) return {ArjStatus::OpenError, "cannot open " + archivePath};
  std::FILE* f = file_.get();
  if (fseeko(f, 0, SEEK_END) != 0) return {ArjStatus::OpenError, "cannot read " + archivePath};
  fileSize_ = static_cast<uint64_t>(ftello(f));

  // The main header is the first mark whose header checks out.
  RawHeader main;
  uint64_t offset = 0;
  bool found = false;
  {
    std::vector<uint8_t> head(static_cast<size_t>(std::min(fileSize_, kMaxPrefix)));
    if (!ReadAt(f, 0, head.data(), head.size())) return {ArjStatus::OpenError, "cannot read " + archivePath};
    for (size_t at = 0; at + 1 < head.size() && !found; ++at) {
      if (head[at] != kMark0 || head[at + 1] != kMark1) continue;
      // Cheap checks first, so a stub full of marks costs little.
      if (at + 11 > head.size() || head[at + 4] < kFirstHeaderMin ||
          head[at + 10] != static_cast<uint8_t>(ArjFileType::Comment))
        continue;
      if (ReadHeader(f, at, fileSize_, main).Ok() && !main.basic.empty() &&
          main.basic[6] == static_cast<uint8_t>(ArjFileType::Comment)) {
        offset = at;
        found = true;
      }
    }
  }
  if (!found) return {ArjStatus::NotArj, "not an ARJ archive"};
  ArjEntry mainEntry;
  if (!FillEntry(main.basic, mainEntry)) return {ArjStatus::BrokenHeader, "bad main header"};
  archiveName_ = mainEntry.name;
  archiveComment_ = mainEntry.comment;

  offset = main.end;
  for (;;) {
    RawHeader h;
    ArjResult r = ReadHeader(f, offset, fileSize_, h);
    if (!r.Ok()) return r;
    if (h.basic.empty()) break;
    ArjEntry e;
    if (!FillEntry(h.basic, e)) return {ArjStatus::BrokenHeader, "bad local header"};
    e.dataOffset = h.end;
    if (e.dataOffset + e.compressedSize > fileSize_) return {ArjStatus::BrokenHeader, "archive cut short"};
    offset = e.dataOffset + e.compressedSize;
    entries_.push_back(std::move(e));
  }
  return {};
}

ArjResult ArjReader::Extract(const ArjEntry& entry, const ArjSink& sink) {
  if (!file_) return {ArjStatus::OpenError, "no archive open"};
  if (entry.IsEncrypted()) return {ArjStatus::Unsupported, "encrypted entry: " + entry.name};
  if (entry.flags & (kFlagVolume | kFlagContinued))
    return {ArjStatus::Unsupported, "split across volumes: " + entry.name};
  if (entry.fileType != ArjFileType::Binary && entry.fileType != ArjFileType::Text)
    return entry.originalSize == 0 ? ArjResult{} : ArjResult{ArjStatus::Unsupported, "not a file: " + entry.name};
  if (entry.dataOffset + entry.compressedSize > fileSize_) return {ArjStatus::BrokenData, "archive cut short"};
  std::FILE* f = file_.get();
  if (fseeko(f, static_cast<off_t>(entry.dataOffset), SEEK_SET) != 0) return {ArjStatus::OpenError, "cannot read"};

  uint64_t left = entry.compressedSize;
  auto input = [&](uint8_t* buffer, size_t size) -> std::ptrdiff_t {
    size_t n = static_cast<size_t>(std::min<uint64_t>(size, left));
    if (n == 0) return 0;
    size_t got = std::fread(buffer, 1, n, f);
    if (got != n) return -1;
    left -= got;
    return static_cast<std::ptrdiff_t>(got);
  };
  uint32_t crc = 0;
  uint64_t written = 0;
  auto output = [&](const uint8_t* data, size_t size) {
    crc = Crc32::Update(crc, data, size);
    written += size;
    return sink(data, size);
  };

  ArjDecoder::Result r = ArjDecoder::Result::Ok;
  switch (entry.method) {
    case 0: {
      if (entry.compressedSize != entry.originalSize) return {ArjStatus::BrokenData, "stored sizes differ"};
      std::vector<uint8_t> buffer(1 << 16);
      for (;;) {
        std::ptrdiff_t n = input(buffer.data(), buffer.size());
        if (n < 0) return {ArjStatus::OpenError, "cannot read"};
        if (n == 0) break;
        if (!output(buffer.data(), static_cast<size_t>(n))) return {ArjStatus::WriteError, "output refused"};
      }
      break;
    }
    case 1:
    case 2:
    case 3:
    case 4: {
      ArjDecoder decoder(input, output, entry.originalSize);
      r = entry.method == 4 ? decoder.DecodeFast() : decoder.DecodeHuffman();
      break;
    }
    default: return {ArjStatus::Unsupported, "unknown method " + std::to_string(entry.method)};
  }
  switch (r) {
    case ArjDecoder::Result::Ok: break;
    case ArjDecoder::Result::BrokenData: return {ArjStatus::BrokenData, "damaged data: " + entry.name};
    case ArjDecoder::Result::ReadError: return {ArjStatus::OpenError, "cannot read"};
    case ArjDecoder::Result::WriteError: return {ArjStatus::WriteError, "output refused"};
  }
  if (written != entry.originalSize) return {ArjStatus::BrokenData, "data cut short: " + entry.name};
  if (crc != entry.crc32) return {ArjStatus::CrcMismatch, "CRC mismatch: " + entry.name};
  return {};
}

std::string ArjReader::SafeRelativePath(const std::string& name) {
  std::string s = name;
  std::replace(s.begin(), s.end(), '\\', '/');
  if (s.size() >= 2 && s[1] == ':') return {};
  if (!s.empty() && s.front() == '/') return {};
  std::string out;
  size_t start = 0;
  while (start <= s.size()) {
    size_t end = s.find('/', start);
    if (end == std::string::npos) end = s.size();
    std::string part = s.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return {};
    if (!out.empty()) out += '/';
    out += part;
  }
  return out;
}

ArjResult ArjReader::ExtractTo(const ArjEntry& entry, const std::string& targetFolder, bool keepFolders) {
  std::string relative = SafeRelativePath(entry.name);
  if (relative.empty()) return {ArjStatus::UnsafePath, "unsafe name: " + entry.name};
  if (!keepFolders) {
    if (entry.IsFolder()) return {};
    relative = fs::path(relative).filename().string();
  }
  std::error_code ec;
  fs::create_directories(targetFolder, ec);
  const fs::path root = fs::weakly_canonical(targetFolder, ec);
  if (ec) return {ArjStatus::WriteError, "no target folder " + targetFolder};
  const fs::path target = root / relative;
  fs::path real;
  if (!MakeFolders(root, fs::path(relative).parent_path() / (entry.IsFolder() ? fs::path(target.filename()) : fs::path()),
                   real))
    return {ArjStatus::UnsafePath, "target leaves the folder: " + entry.name};
  if (entry.IsFolder()) return {};
  if (entry.fileType != ArjFileType::Binary && entry.fileType != ArjFileType::Text) return {};

  // Created with the final mode so that the process umask applies.
  const mode_t mode = entry.hostOs == kHostUnix ? (entry.attributes & 0777) | 0400
                                                : (entry.attributes & 0x01) ? 0444 : 0666;
  static std::atomic<unsigned> counter{0};
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(::getpid()) * 7919u + counter++);
    temp = (real / ("." + target.filename().string() + suffix)).string();
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return {ArjStatus::WriteError, "cannot create a file in " + real.string()};
  std::unique_ptr<std::FILE, FileCloser> out(fdopen(fd, "wb"));
  if (!out) {
    ::close(fd);
    ::unlink(temp.c_str());
    return {ArjStatus::WriteError, "cannot write " + temp};
  }
  ArjResult r = Extract(entry, [&](const uint8_t* data, size_t size) {
    return std::fwrite(data, 1, size, out.get()) == size;
  });
  if (r.Ok() && std::fflush(out.get()) != 0) r = {ArjStatus::WriteError, "cannot write " + temp};
  bool closed = std::fclose(out.release()) == 0;
  if (r.Ok() && !closed) r = {ArjStatus::WriteError, "cannot write " + temp};
  if (r.Ok()) {
    std::tm t = DosTm(entry.dosDateTime);
    time_t when = std::mktime(&t);
    struct timespec times[2] = {{when, 0}, {when, 0}};
    utimensat(AT_FDCWD, temp.c_str(), times, 0);
    if (std::rename(temp.c_str(), (real / target.filename()).c_str()) != 0)
      r = {ArjStatus::WriteError, "cannot write " + target.string()};
  }
  if (!r.Ok()) ::unlink(temp.c_str());
  return r;
}

ArjResult ArjReader::Test() {
  for (const ArjEntry& e : entries_) {
    if (e.IsFolder()) continue;
    ArjResult r = Extract(e, [](const uint8_t*, size_t) { return true; });
    if (!r.Ok()) return r;
  }
  return {};
}

}  // namespace arj
