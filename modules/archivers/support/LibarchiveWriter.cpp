/*
 * Builds the new state of an archive in a replacement file and commits it as the last step, so an
 * earlier return skips the commit. Tar archives are decoded and written again through one
 * libarchive writer: surviving old entries first, then the additions. ZIP takes another path,
 * where libarchive writes just the additions to a file of their own and MergeZipArchives joins
 * them with the old entries marked to stay. Both paths first settle which names are added,
 * replaced or deleted, then announce the additions, then open their output. Old names are
 * normalized before they are compared.
 */
#include "modules/archivers/support/LogText.h"
#include "modules/archivers/support/LibarchiveWriter.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <set>

#include "modules/archivers/support/CodePage.h"
#include "modules/archivers/support/Handles.h"
#include "modules/archivers/support/Progress.h"
#include "modules/archivers/support/ReplacementFile.h"
#include "modules/archivers/support/Utf8Locale.h"
#include "modules/archivers/support/ZipDirectory.h"
#include "modules/archivers/support/ZipMerge.h"

namespace arc {

namespace {

// Lets unique_ptr free the entries created here. The entry that archive_read_next_header hands out
// is different: it belongs to its reader and must not be freed.
struct EntryCloser {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Returns a writer open on fd, or null when the open fails. Format, filter and options have to be
// set before the open call. The descriptor stays the caller's; libarchive does not close it.
ArchiveWritePtr OpenWriter(const WriteFormat& format, int fd) {
  ArchiveWritePtr a(archive_write_new());
  // Clamped to 1-9 for the compressors: 0 becomes 1 and 12 becomes 9. The ZIP branch tests the
  // unclamped level, so 0 can still mean storing there, while a gzip tar asked for level 0 is
  // compressed at 1.
  const std::string level = std::to_string(format.level < 1 ? 1 : (format.level > 9 ? 9 : format.level));
  if (format.kind == WriteFormat::Kind::Zip) {
    archive_write_set_format_zip(a.get());
    if (format.level == 0) {
      archive_write_set_format_option(a.get(), "zip", "compression", "store");
    } else {
      archive_write_set_format_option(a.get(), "zip", "compression", "deflate");
      archive_write_set_format_option(a.get(), "zip", "compression-level", level.c_str());
    }
    archive_write_set_format_option(a.get(), "zip", "hdrcharset", "UTF-8");
  } else {
    if (format.gnuTar)
      archive_write_set_format_gnutar(a.get());
    else
      archive_write_set_format_pax_restricted(a.get());
    if (format.filter == WriteFormat::Filter::Gzip) {
      archive_write_add_filter_gzip(a.get());
      archive_write_set_filter_option(a.get(), "gzip", "compression-level", level.c_str());
    } else if (format.filter == WriteFormat::Filter::Bzip2) {
      archive_write_add_filter_bzip2(a.get());
      archive_write_set_filter_option(a.get(), "bzip2", "compression-level", level.c_str());
    }
  }
  // Ends the file at its last real byte; otherwise libarchive may pad the final block to its full
  // size.
  archive_write_set_bytes_in_last_block(a.get(), 1);
  if (archive_write_open_fd(a.get(), fd) != ARCHIVE_OK)
    return nullptr;
  return a;
}

ArchiveReadPtr OpenOld(const RewriteRequest& request) {
  ArchiveReadPtr a(archive_read_new());
  if (request.format.kind == WriteFormat::Kind::Zip) {
    archive_read_support_format_zip_seekable(a.get());
    archive_read_set_format_option(a.get(), "zip", "hdrcharset", "CP932");
  } else {
    // The reading side accepts whatever filter the old file uses, so its compression need not be
    // the one requested for the new file.
    archive_read_support_format_tar(a.get());
    archive_read_support_format_gnutar(a.get());
    archive_read_support_filter_all(a.get());
  }
  if (archive_read_open_filename(a.get(), request.archive.c_str(), 64 * 1024) != ARCHIVE_OK)
    return nullptr;
  return a;
}

// Names as the reading side lists them, always valid UTF-8: libarchive's
// writer fails on names it cannot convert.
std::string EntryName(archive_entry* e) {
  // Null when the name has no form in the current locale. The UTF-8 form is tried next, and an
  // entry with neither gets an empty name.
  const char* name = archive_entry_pathname(e);
  if (!name)
    name = archive_entry_pathname_utf8(e);
  return NormalizeEntryName(LegacyNameToSystem(name ? name : ""));
}

// Converted but not normalized, unlike an entry name: a leading "./" or a trailing slash stays
// part of the link target.
std::string LinkName(const char* raw) { return raw ? LegacyNameToSystem(raw) : std::string(); }

// One object runs one command: additions_ and replaced_ start empty, are filled while the old
// names are compared, and then steer the copying. The request and the log are held by reference
// and must outlive the object.
class Rewriter {
public:
  Rewriter(const RewriteRequest& request, Progress* progress, std::string& log)
      : request_(request), progress_(progress), log_(log) {}

  int Run() {
    if (request_.format.kind == WriteFormat::Kind::Zip)
      return RunZip();
    // With keepExisting off, an existing file counts as absent: its entries are not read and the
    // result takes its place.
    const bool haveOld = request_.keepExisting && Exists(request_.archive);
    std::map<std::string, time_t> old;
    if (haveOld) {
      const Listing listing = request_.format.kind == WriteFormat::Kind::Zip
                                  ? ListWithLibarchive(request_.archive, LibarchiveKind::Zip)
                                  : ListWithLibarchive(request_.archive, LibarchiveKind::Tar);
      // Going on with a partial listing would check the additions and deletions against just some
      // of the old entries.
      if (!listing.complete) {
        AppendLogLine(log_, "the archive cannot be read: " + request_.archive);
        return ARC_ERROR_NOT_ARCHIVE;
      }
      for (const auto& e : listing.entries)
        old[NormalizeEntryName(e.path)] = e.modified;
    } else if (request_.deleting) {
      return ARC_ERROR_NOT_ARCHIVE;
    }
    // Decide which additions replace old entries and which stay out.
    for (const auto& file : request_.additions) {
      const auto found = old.find(file.storedName);
      // Equal times keep the old entry: with an entry at 1000, a file at 1000 stays out and one at
      // 1001 replaces it. A name the archive lacks is added whatever its time.
      if (found != old.end() && request_.replaceOnlyNewer && file.info.st_mtime <= found->second)
        continue;
      additions_.push_back(&file);
      replaced_.insert(file.storedName);
    }
    size_t deleted = 0;
    // Settled before any output is opened, so a deletion that matches nothing ends here with the
    // archive untouched.
    if (request_.deleting) {
      for (const auto& [name, time] : old)
        if (request_.deletions.Matches(name))
          ++deleted;
      if (deleted == 0) {
        log_ += "no entry matched the names to delete\n";
        return ARC_ERROR_NO_FILES;
      }
    }
    // The callback hears of all additions before the first one is written; a refusal here comes
    // before the replacement file exists.
    for (const SourceFile* file : additions_)
      if (progress_ && !progress_->Report(ARC_STATE_ANNOUNCE, file->info.st_size, 0, file->diskPath, file->storedName))
        return ARC_ERROR_CANCELLED;

    ReplacementFile output(request_.archive);
    if (!output.ok())
      return ARC_ERROR_WRITE;
    auto writer = OpenWriter(request_.format, output.fd());
    if (!writer)
      return ARC_ERROR_WRITE;
    if (haveOld) {
      // Old entries go first and CopyOld leaves out the names in replaced_, so a replaced entry
      // moves to the end of the archive with the additions.
      const int copied = CopyOld(writer.get());
      if (copied != 0)
        return copied;
    }
    for (const SourceFile* file : additions_) {
      const int added = AddFile(writer.get(), *file);
      if (added != 0)
        return added;
    }
    // Closing flushes the compressor and writes the end of the archive, so it has to succeed
    // before Commit. A write error may show up here for the first time.
    if (archive_write_close(writer.get()) != ARCHIVE_OK) {
      AppendLogLine(
          log_, std::string(archive_error_string(writer.get()) ? archive_error_string(writer.get()) : "write error"));
      return ARC_ERROR_WRITE;
    }
    return output.Commit() ? 0 : ARC_ERROR_WRITE;
  }

private:
  // ZIP entries that stay are copied as they are stored; only the new ones
  // are written (through libarchive, into a file of their own) and then
  // joined with them.
  int RunZip() {
    const bool haveOld = request_.keepExisting && Exists(request_.archive);
    Listing old;
    std::map<std::string, time_t> oldTimes;
    if (haveOld) {
      old = ReadZipDirectory(request_.archive);
      if (!old.complete) {
        AppendLogLine(log_, "the archive cannot be read: " + request_.archive);
        return ARC_ERROR_NOT_ARCHIVE;
      }
      // The directory holds DOS date and time fields; they are converted so that they compare with
      // st_mtime.
      for (const auto& e : old.entries)
        oldTimes[NormalizeEntryName(e.path)] = FromDosDateTime(e.dosDate, e.dosTime);
    } else if (request_.deleting) {
      return ARC_ERROR_NOT_ARCHIVE;
    }
    for (const auto& file : request_.additions) {
      const auto found = oldTimes.find(file.storedName);
      if (found != oldTimes.end() && request_.replaceOnlyNewer && file.info.st_mtime <= found->second)
        continue;
      additions_.push_back(&file);
      replaced_.insert(file.storedName);
    }
    ZipMergeSource kept{request_.archive, {}};
    size_t deleted = 0;
    // Adds one flag per directory entry, in listing order. Entries a, b, a with an addition named
    // a give false, true, false: duplicates of a replaced name all go.
    for (const auto& e : old.entries) {
      const std::string name = NormalizeEntryName(e.path);
      const bool drop = replaced_.count(name) || (request_.deleting && request_.deletions.Matches(name));
      // An entry dropped because an addition replaces it does not count as deleted, so it cannot
      // satisfy the check for a deletion without a match.
      if (drop && request_.deleting && !replaced_.count(name))
        ++deleted;
      kept.keep.push_back(!drop);
    }
    if (request_.deleting && deleted == 0) {
      log_ += "no entry matched the names to delete\n";
      return ARC_ERROR_NO_FILES;
    }
    for (const SourceFile* file : additions_)
      if (progress_ && !progress_->Report(ARC_STATE_ANNOUNCE, file->info.st_size, 0, file->diskPath, file->storedName))
        return ARC_ERROR_CANCELLED;
    std::vector<ZipMergeSource> sources;
    if (haveOld)
      sources.push_back(std::move(kept));
    // Holds the new entries alone and is never committed; its path serves as a merge source, so
    // the object has to stay in scope until the merge is done.
    ReplacementFile added(request_.archive);
    if (!additions_.empty()) {
      if (!added.ok())
        return ARC_ERROR_WRITE;
      auto writer = OpenWriter(request_.format, added.fd());
      if (!writer)
        return ARC_ERROR_WRITE;
      for (const SourceFile* file : additions_) {
        const int result = AddFile(writer.get(), *file);
        if (result != 0)
          return result;
      }
      // The central directory is written on close, and the merge needs it to find the new entries.
      if (archive_write_close(writer.get()) != ARCHIVE_OK)
        return WriteFailure(writer.get());
      // AddFile writes exactly one entry per addition, which is why the flags can be counted from
      // additions_.
      sources.push_back({added.path(), std::vector<bool>(additions_.size(), true)});
    }
    ReplacementFile output(request_.archive);
    if (!output.ok())
      return ARC_ERROR_WRITE;
    std::string error;
    if (!MergeZipArchives(sources, output.fd(), error)) {
      AppendLogLine(log_, error);
      return ARC_ERROR_WRITE;
    }
    return output.Commit() ? 0 : ARC_ERROR_WRITE;
  }

  // Streams the surviving entries of the old archive into the writer, decoded and encoded again.
  // Returns 0 or an error code; after an error the output is incomplete and the caller must not
  // commit it.
  int CopyOld(archive* writer) {
    auto reader = OpenOld(request_);
    if (!reader)
      return ARC_ERROR_NOT_ARCHIVE;
    archive_entry* e = nullptr;
    std::vector<char> buffer(256 * 1024);
    int r;
    // A warning still delivers a usable header, so the entry is copied. Other results end the
    // loop, and the check after it tells the regular end from damage.
    while ((r = archive_read_next_header(reader.get(), &e)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
      const std::string name = EntryName(e);
      // No data is read for a skipped entry; libarchive passes over it when the next header is
      // requested.
      if (replaced_.count(name))
        continue;
      if (request_.deleting && request_.deletions.Matches(name))
        continue;
      const auto copy = CopyHeader(e, name);
      if (archive_write_header(writer, copy.get()) != ARCHIVE_OK)
        return WriteFailure(writer);
      while (true) {
        const la_ssize_t n = archive_read_data(reader.get(), buffer.data(), buffer.size());
        if (n < 0) {
          AppendLogLine(log_, "damaged entry in the archive: " + name);
          return ARC_ERROR_BROKEN;
        }
        if (n == 0)
          break;
        // A short write counts as a failure, since the entry would hold less data than its header
        // promises.
        if (archive_write_data(writer, buffer.data(), static_cast<size_t>(n)) != n)
          return WriteFailure(writer);
      }
    }
    if (r != ARCHIVE_EOF) {
      log_ += "the archive is damaged\n";
      return ARC_ERROR_BROKEN;
    }
    return 0;
  }

  // A new header with the fields worth keeping. A clone of a header read
  // from a damaged archive can carry strings libarchive's writer trips on.
  static std::unique_ptr<archive_entry, EntryCloser> CopyHeader(archive_entry* e, const std::string& name) {
    std::unique_ptr<archive_entry, EntryCloser> copy(archive_entry_new());
    const mode_t type = archive_entry_filetype(e);
    // EntryName has stripped the trailing slash, so a directory gets it back here.
    archive_entry_set_pathname_utf8(copy.get(), (type == AE_IFDIR ? name + "/" : name).c_str());
    archive_entry_set_filetype(copy.get(), type);
    archive_entry_set_perm(copy.get(), archive_entry_perm(e));
    // An entry whose reader gave no size is written as empty, because the tar header needs a
    // number.
    archive_entry_set_size(copy.get(), archive_entry_size_is_set(e) ? archive_entry_size(e) : 0);
    archive_entry_set_mtime(copy.get(), archive_entry_mtime(e), archive_entry_mtime_nsec(e));
    archive_entry_set_uid(copy.get(), archive_entry_uid(e));
    archive_entry_set_gid(copy.get(), archive_entry_gid(e));
    archive_entry_set_rdev(copy.get(), archive_entry_rdev(e));
    if (archive_entry_symlink(e))
      archive_entry_set_symlink_utf8(copy.get(), LinkName(archive_entry_symlink(e)).c_str());
    if (archive_entry_hardlink(e))
      archive_entry_set_hardlink_utf8(copy.get(), LinkName(archive_entry_hardlink(e)).c_str());
    return copy;
  }

  // Writes one addition: BEGIN, a PROGRESS per chunk, then END. A directory stops after BEGIN. A
  // false answer from the callback ends the command with ARC_ERROR_CANCELLED.
  int AddFile(archive* writer, const SourceFile& file) {
    AppendLogLine(log_, "added: " + file.storedName);
    std::unique_ptr<archive_entry, EntryCloser> entry(archive_entry_new());
    archive_entry_copy_stat(entry.get(), &file.info);
    archive_entry_set_pathname_utf8(entry.get(), (file.isDirectory ? file.storedName + "/" : file.storedName).c_str());
    // Owner and group go into the archive as numeric ids, without names.
    archive_entry_set_uname(entry.get(), nullptr);
    archive_entry_set_gname(entry.get(), nullptr);
    if (progress_ && !progress_->Report(ARC_STATE_BEGIN, file.info.st_size, 0, file.diskPath, file.storedName))
      return ARC_ERROR_CANCELLED;
    if (file.isDirectory) {
      // A directory's st_size describes its storage on disk, for instance 4096, and would announce
      // data that never follows.
      archive_entry_set_size(entry.get(), 0);
      return archive_write_header(writer, entry.get()) == ARCHIVE_OK ? 0 : WriteFailure(writer);
    }
    // Opened before the header is written, so an unreadable file does not leave an entry without
    // its data.
    const Descriptor fd(open(file.diskPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.ok()) {
      AppendLogLine(log_, "cannot read " + file.diskPath);
      return ARC_ERROR_NO_FILES;
    }
    if (archive_write_header(writer, entry.get()) != ARCHIVE_OK)
      return WriteFailure(writer);
    std::vector<char> buffer(256 * 1024);
    uint64_t done = 0;
    const uint64_t size = static_cast<uint64_t>(file.info.st_size);
    // Bounded by the size recorded in the header. An empty file skips the loop; a 600 KiB file
    // reports 256, 512 and 600 KiB when the reads come back full.
    while (done < size) {
      const ssize_t n = read(fd.get(), buffer.data(), buffer.size());
      if (n < 0) {
        AppendLogLine(log_, "cannot read " + file.diskPath);
        return ARC_ERROR_NO_FILES;
      }
      if (n == 0)
        break;  // the file shrank; the header's size is padded by libarchive
      if (archive_write_data(writer, buffer.data(), static_cast<size_t>(n)) != n)
        return WriteFailure(writer);
      done += static_cast<uint64_t>(n);
      if (progress_ && !progress_->Report(ARC_STATE_PROGRESS, size, done, file.diskPath, file.storedName))
        return ARC_ERROR_CANCELLED;
    }
    if (progress_ && !progress_->Report(ARC_STATE_END, size, done, file.diskPath, file.storedName))
      return ARC_ERROR_CANCELLED;
    return 0;
  }

  // Must be called before the writer is freed, as the error text belongs to it. A fixed text
  // stands in when libarchive has none.
  int WriteFailure(archive* writer) {
    AppendLogLine(log_, std::string(archive_error_string(writer) ? archive_error_string(writer) : "write error"));
    return ARC_ERROR_WRITE;
  }

  const RewriteRequest& request_;
  Progress* progress_;
  std::string& log_;
  // Points into request_.additions, so that vector must not change during the run.
  std::vector<const SourceFile*> additions_;
  std::set<std::string> replaced_;
};

}  // namespace

int RewriteArchive(const RewriteRequest& request, Progress* progress, std::string& log) {
  // Declared ahead of the Rewriter so that it covers the whole run; libarchive converts entry
  // names by the current locale.
  Utf8Locale utf8;
  return Rewriter(request, progress, log).Run();
}

}  // namespace arc
