#include "modules/archivers/support/LibarchiveReader.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <vector>

#include "modules/archivers/support/CodePage.h"
#include "modules/archivers/support/Extractor.h"
#include "modules/archivers/support/GzipStream.h"
#include "modules/archivers/support/Handles.h"
#include "modules/archivers/support/Utf8Locale.h"
#include "modules/archivers/support/NameFilter.h"
#include "modules/archivers/support/PaxNames.h"

namespace arc {

namespace {

// A libarchive reader; for a gzip file of the tar family, over the
// checking inflater instead of libarchive's own gzip filter.
struct Reader {
  std::unique_ptr<GzipStream> gzip;
  ArchiveReadPtr a;  // after gzip, so that it is freed while its input still exists

  archive* get() const { return a.get(); }
  explicit operator bool() const { return a != nullptr; }
  // The whole stream read cleanly up to the archive's end and past it.
  bool Finish() const { return !gzip || gzip->Finish(); }
  const char* Error() const {
    if (gzip && !gzip->error().empty())
      return gzip->error().c_str();
    return archive_error_string(a.get());
  }
};

enum class Inflater { Checking, Libarchive };

Reader OpenReader(const std::string& file, LibarchiveKind kind, Inflater inflater = Inflater::Checking) {
  Reader reader;
  reader.a.reset(archive_read_new());
  archive* a = reader.get();
  if (!a)
    return {};
  switch (kind) {
    case LibarchiveKind::Tar:
      archive_read_support_format_tar(a);
      archive_read_support_format_gnutar(a);
      archive_read_support_format_raw(a);
      archive_read_support_filter_gzip(a);
      archive_read_support_filter_bzip2(a);
      archive_read_support_filter_compress(a);
      archive_read_support_filter_xz(a);
      break;
    case LibarchiveKind::Rar:
      archive_read_support_format_rar(a);
      archive_read_support_format_rar5(a);
      break;
    case LibarchiveKind::Zip:
      archive_read_support_format_zip_seekable(a);
      // Names without the UTF-8 mark come from Japanese Windows archivers.
      archive_read_set_format_option(a, "zip", "hdrcharset", "CP932");
      break;
  }
  if (kind == LibarchiveKind::Tar && inflater == Inflater::Checking && GzipStream::Starts(file)) {
    reader.gzip = std::make_unique<GzipStream>(file);
    if (reader.gzip->Open(a) != ARCHIVE_OK)
      return {};
    return reader;
  }
  if (archive_read_open_filename(a, file.c_str(), 64 * 1024) != ARCHIVE_OK)
    return {};
  return reader;
}

// A raw "archive" is only accepted when a compression filter was found:
// otherwise any file at all would pass as one.
bool AcceptRaw(const Reader& reader) {
  return archive_format(reader.get()) != ARCHIVE_FORMAT_RAW || archive_filter_count(reader.get()) > 1 || reader.gzip;
}

// A single compressed file lists under the name and time its gzip header
// keeps.
void NameRawEntry(const Reader& reader, ArchiveEntry& entry) {
  if (!reader.gzip || archive_format(reader.get()) != ARCHIVE_FORMAT_RAW)
    return;
  if (!reader.gzip->name().empty())
    entry.path = LegacyNameToSystem(reader.gzip->name());
  if (reader.gzip->modified())
    entry.modified = reader.gzip->modified();
}

ArchiveEntry FromLibarchive(archive* a, archive_entry* e) {
  ArchiveEntry entry;
  // The name in the thread's UTF-8 locale; bytes that are not UTF-8 (old
  // ustar archives) come through unchanged and are read as CP932.
  if (const char* name = archive_entry_pathname(e)) {
    entry.path = LegacyNameToSystem(name);
  } else if (const char* utf8 = archive_entry_pathname_utf8(e)) {
    entry.path = utf8;
  }
  if (archive_format(a) == ARCHIVE_FORMAT_RAW && (entry.path.empty() || entry.path == "data"))
    entry.path = "data";
  for (char& c : entry.path)
    if (c == '\\' && archive_format(a) == ARCHIVE_FORMAT_ZIP)
      c = '/';
  const mode_t type = archive_entry_filetype(e);
  entry.isDirectory = type == AE_IFDIR;
  if (entry.isDirectory)
    entry.path = NormalizeEntryName(entry.path);
  entry.isSymlink = type == AE_IFLNK;
  if (entry.isSymlink) {
    const char* target = archive_entry_symlink_utf8(e);
    if (!target)
      target = archive_entry_symlink(e);
    if (target)
      entry.linkTarget = target;
  }
  if (const char* hard = archive_entry_hardlink_utf8(e) ? archive_entry_hardlink_utf8(e) : archive_entry_hardlink(e)) {
    entry.isHardlink = true;
    entry.linkTarget = hard;
  }
  entry.sizeKnown = archive_entry_size_is_set(e) && archive_format(a) != ARCHIVE_FORMAT_RAW;
  entry.size = entry.sizeKnown && archive_entry_size(e) > 0 ? static_cast<uint64_t>(archive_entry_size(e)) : 0;
  entry.compressedSize = entry.size;
  entry.modified = archive_entry_mtime(e);
  entry.unixMode = archive_entry_perm(e);
  entry.attributes = DefaultAttributes(entry);
  switch (archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_TAR: entry.method = "tar"; break;
    case ARCHIVE_FORMAT_RAR: entry.method = "rar"; break;
    case ARCHIVE_FORMAT_RAR_V5: entry.method = "rar5"; break;
    case ARCHIVE_FORMAT_ZIP: entry.method = "zip"; break;
    default: entry.method = "raw"; break;
  }
  return entry;
}

// Names that libarchive cut at a NUL byte, put back as stored so that the
// entry is refused by name. Looked for only once a pax header shows up.
class PaxRestorer {
public:
  PaxRestorer(const std::string& file, LibarchiveKind kind) : file_(file), kind_(kind) {}
  void Restore(archive* a, size_t index, ArchiveEntry& entry) {
    if (kind_ != LibarchiveKind::Tar)
      return;
    if (!scanned_) {
      const int format = archive_format(a);
      if (format != ARCHIVE_FORMAT_TAR_PAX_INTERCHANGE && format != ARCHIVE_FORMAT_TAR_PAX_RESTRICTED)
        return;
      names_ = PaxNamesWithNul(file_);
      scanned_ = true;
    }
    const auto found = names_.find(index);
    if (found == names_.end())
      return;
    // The cut name must be what libarchive gave, or the walk lost count.
    const auto cut = [](const std::string& stored) { return stored.substr(0, stored.find('\0')); };
    if (!found->second.path.empty() && cut(found->second.path) == entry.path)
      entry.path = found->second.path;
    if (!found->second.linkPath.empty() && cut(found->second.linkPath) == entry.linkTarget)
      entry.linkTarget = found->second.linkPath;
  }

private:
  std::string file_;
  LibarchiveKind kind_;
  bool scanned_ = false;
  std::map<size_t, PaxName> names_;
};

}  // namespace

Listing ListWithLibarchive(const std::string& file, LibarchiveKind kind) {
  Utf8Locale utf8;
  Listing listing;
  const Reader a = OpenReader(file, kind);
  if (!a)
    return listing;
  // A pax name cut at a NUL lists the same either way (the record holds a
  // C string), so only extraction pays for the walk that restores it.
  archive_entry* e = nullptr;
  int r;
  while ((r = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
    if (!AcceptRaw(a))
      return listing;
    listing.entries.push_back(FromLibarchive(a.get(), e));
    NameRawEntry(a, listing.entries.back());
    // Skipping the data runs the decoder, so a broken stream shows here.
    if (archive_read_data_skip(a.get()) != ARCHIVE_OK)
      return listing;
  }
  listing.complete = r == ARCHIVE_EOF && a.Finish();
  return listing;
}

int ExtractWithLibarchive(const std::string& file, LibarchiveKind kind, Extractor& extractor,
                          const std::vector<ArchiveEntry>* names) {
  Utf8Locale utf8;
  const Reader a = OpenReader(file, kind);
  if (!a)
    return ARC_ERROR_NOT_ARCHIVE;
  PaxRestorer pax(file, kind);
  archive_entry* e = nullptr;
  std::vector<char> buffer(256 * 1024);
  size_t index = 0;
  int r;
  while ((r = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
    if (!AcceptRaw(a))
      return ARC_ERROR_NOT_ARCHIVE;
    ArchiveEntry entry = FromLibarchive(a.get(), e);
    NameRawEntry(a, entry);
    pax.Restore(a.get(), index, entry);
    if (names && index < names->size()) {
      const ArchiveEntry& listed = (*names)[index];
      if (listed.isDirectory == entry.isDirectory && (!entry.sizeKnown || listed.size == entry.size)) {
        entry.path = listed.path;
        entry.attributes = listed.attributes;
      }
    }
    ++index;
    if (!extractor.Begin(entry)) {
      if (extractor.Cancelled())
        break;
      continue;
    }
    bool ok = true;
    while (true) {
      const la_ssize_t n = archive_read_data(a.get(), buffer.data(), buffer.size());
      if (n < 0) {
        extractor.Note(a.Error() ? a.Error() : "read error");
        ok = false;
        break;
      }
      if (n == 0)
        break;
      if (!extractor.Write(buffer.data(), static_cast<size_t>(n))) {
        ok = false;
        break;
      }
    }
    extractor.End(ok);
    if (extractor.Cancelled())
      break;
  }
  // A damaged stream after the last entry (a cut or a wrong CRC in the
  // trailer) fails the command too.
  if (!extractor.Cancelled() && (r == ARCHIVE_EOF ? !a.Finish() : r != ARCHIVE_OK && r != ARCHIVE_WARN)) {
    extractor.Note(a.Error() ? a.Error() : "damaged archive");
    extractor.Fail(ARC_ERROR_BROKEN);
  }
  return extractor.Result();
}

int TarArchiveType(const std::string& file) {
  // The type is told from the first header, which is read before any check
  // could come to bear; libarchive's own filter names the compression.
  const Reader a = OpenReader(file, LibarchiveKind::Tar, Inflater::Libarchive);
  if (!a)
    return ARC_TAR_TYPE_NONE;
  archive_entry* e = nullptr;
  const int r = archive_read_next_header(a.get(), &e);
  if (r != ARCHIVE_OK && r != ARCHIVE_WARN && r != ARCHIVE_EOF)
    return ARC_TAR_TYPE_NONE;
  const bool raw = archive_format(a.get()) == ARCHIVE_FORMAT_RAW;
  switch (archive_filter_code(a.get(), 0)) {
    case ARCHIVE_FILTER_NONE: return raw ? ARC_TAR_TYPE_NONE : ARC_TAR_TYPE_TAR;
    case ARCHIVE_FILTER_GZIP: return raw ? ARC_TAR_TYPE_GZIP_FILE : ARC_TAR_TYPE_GZIP;
    case ARCHIVE_FILTER_BZIP2: return raw ? ARC_TAR_TYPE_BZIP2_FILE : ARC_TAR_TYPE_BZIP2;
    case ARCHIVE_FILTER_COMPRESS: return ARC_TAR_TYPE_COMPRESS;
    default: return ARC_TAR_TYPE_NONE;
  }
}

}  // namespace arc
