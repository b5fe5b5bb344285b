/*
 * Presents a file as an editable list of pieces, each naming a run of bytes in the opened file or
 * in FAdded, the buffer of inserted bytes. Load makes one piece of the whole file; Replace, Insert
 * and Remove go through Splice, and Rebuild then sets the start offsets and the size. Edits only
 * append to FAdded, so Undo can bring back an old piece list without having saved any bytes. The
 * file is not written here: WriteTo hands the content to a callback.
 */
#include "platform/widgets/HexDocument.h"

#include "platform/FileName.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 ChunkSize = 1 << 20;

inline char Fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; }

}  // namespace

std::shared_ptr<HexSource> HexSource::Open(const QString& path) {
  if (path.isEmpty())
    return nullptr;
  // O_NONBLOCK keeps the open from hanging on a FIFO without a writer. fstat checks the opened
  // descriptor, so the check and later reads concern the same file.
  const int fd = ::open(FileName::Encode(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::shared_ptr<HexSource>(new HexSource(fd, st.st_size));
}

HexSource::~HexSource() { ::close(FFd); }

qint64 HexSource::Read(qint64 offset, char* out, qint64 length) const {
  qint64 done = 0;
  while (done < length) {
    const ssize_t n = ::pread(FFd, out + done, size_t(length - done), off_t(offset + done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    done += n;
  }
  return done;
}

// Gives FPieces.size() when no piece covers offset. With starts 0, 10 and 15, offset 12 makes
// upper_bound stop at index 2, so the answer is 1.
size_t HexSnapshot::PieceAt(qint64 offset) const {
  // The last piece whose start is at or before offset.
  auto it = std::upper_bound(FStarts.begin(), FStarts.end(), offset);
  if (it == FStarts.begin())
    return FPieces.size();
  const size_t index = size_t(it - FStarts.begin()) - 1;
  return offset < FStarts[index] + FPieces[index].length ? index : FPieces.size();
}

// The range is cut to the document, so out may be shorter than length. False means that some
// source bytes could not be read; zeros take their place.
bool HexSnapshot::Read(qint64 offset, qint64 length, QByteArray& out) const {
  out.clear();
  if (offset < 0 || offset >= FSize || length <= 0)
    return true;
  length = std::min(length, FSize - offset);
  out.resize(length);
  bool complete = true;
  qint64 done = 0;
  for (size_t i = PieceAt(offset); i < FPieces.size() && done < length; ++i) {
    const HexPiece& piece = FPieces[i];
    // Only the first piece can have a skip: 4 bytes at offset 8 over pieces of 10 and 5 take 2
    // with skip 8, then 2 with skip 0.
    const qint64 skip = offset + done - FStarts[i];
    const qint64 take = std::min(piece.length - skip, length - done);
    char* target = out.data() + done;
    if (piece.added) {
      std::memcpy(target, FAdded.constData() + piece.start + skip, size_t(take));
    } else {
      const qint64 got = FSource ? FSource->Read(piece.start + skip, target, take) : 0;
      if (got < take) {
        std::memset(target + got, 0, size_t(take - got));
        complete = false;
      }
    }
    done += take;
  }
  return complete;
}

// The offset to is the last one a match may cover, not one past it. A cancelled search gives -1
// just like no match.
qint64 HexSnapshot::Find(const QByteArray& pattern, qint64 from, qint64 to, bool ignoreCase,
                         const std::atomic<bool>* cancel, const std::function<void(qint64 done)>& progress) const {
  const qint64 length = pattern.size();
  to = std::min(to, FSize - 1);
  if (length == 0 || from < 0 || from + length - 1 > to)
    return -1;
  QByteArray needle = pattern;
  if (ignoreCase)
    std::transform(needle.begin(), needle.end(), needle.begin(), Fold);
  const char first = needle[0];

  QByteArray chunk;
  for (qint64 start = from; start + length - 1 <= to; start += ChunkSize) {
    if (cancel && cancel->load())
      return -1;
    if (progress)
      progress(start - from);
    // Each chunk overlaps the next by the pattern's length less one.
    const qint64 end = std::min(to + 1, start + ChunkSize + length - 1);
    // For a 4-byte pattern a full chunk holds 1048579 bytes: from 0, a match at 1048575 is found
    // in this round, one at 1048576 in the next.
    Read(start, end - start, chunk);
    if (ignoreCase)
      std::transform(chunk.begin(), chunk.end(), chunk.begin(), Fold);
    const char* data = chunk.constData();
    const qint64 last = chunk.size() - length;
    for (qint64 i = 0; i <= last;) {
      const void* hit = std::memchr(data + i, first, size_t(last - i + 1));
      if (!hit)
        break;
      i = static_cast<const char*>(hit) - data;
      if (std::memcmp(data + i, needle.constData(), size_t(length)) == 0)
        return start + i;
      ++i;
    }
  }
  return -1;
}

// Stops at an incomplete read, so the zeros Read fills in never reach write. Earlier chunks may
// already have been handed over by then.
bool HexSnapshot::WriteTo(const std::function<bool(const QByteArray& chunk)>& write) const {
  QByteArray chunk;
  for (qint64 offset = 0; offset < FSize; offset += ChunkSize) {
    if (!Read(offset, ChunkSize, chunk) || !write(chunk))
      return false;
  }
  return true;
}

bool HexDocument::Load(const QString& path) {
  // Cleared first, so a failed load leaves an empty document, though with FPath set.
  Clear();
  FPath = path;
  FData.FSource = HexSource::Open(path);
  if (!FData.FSource)
    return false;
  std::vector<HexPiece> pieces;
  if (FData.FSource->Size() > 0)
    pieces.push_back({false, false, 0, FData.FSource->Size()});
  Rebuild(std::move(pieces));
  return true;
}

void HexDocument::Clear() {
  FPath.clear();
  FData = HexSnapshot();
  FUndo.clear();
  FModified = false;
}

QByteArray HexDocument::Read(qint64 offset, qint64 length) const {
  QByteArray out;
  FData.Read(offset, length, out);
  return out;
}

bool HexDocument::IsChanged(qint64 offset) const {
  const size_t i = FData.PieceAt(offset);
  return i < FData.FPieces.size() && FData.FPieces[i].marked;
}

void HexDocument::Rebuild(std::vector<HexPiece> pieces) {
  // Neighbours that continue each other in the same source become one piece,
  // so a run of typed bytes stays one piece.
  std::vector<HexPiece> merged;
  merged.reserve(pieces.size());
  for (const HexPiece& piece : pieces) {
    if (piece.length <= 0)
      continue;
    if (!merged.empty()) {
      HexPiece& last = merged.back();
      // Typing at 5 and then at 6 adds bytes 0 and 1 of FAdded, which join into one piece of
      // length 2. Different marks keep pieces apart for IsChanged.
      if (last.added == piece.added && last.marked == piece.marked && last.start + last.length == piece.start) {
        last.length += piece.length;
        continue;
      }
    }
    merged.push_back(piece);
  }
  FData.FPieces = std::move(merged);
  FData.FStarts.resize(FData.FPieces.size());
  qint64 offset = 0;
  for (size_t i = 0; i < FData.FPieces.size(); ++i) {
    FData.FStarts[i] = offset;
    offset += FData.FPieces[i].length;
  }
  FData.FSize = offset;
}

void HexDocument::SaveUndo() {
  FUndo.push_back(FData.FPieces);
  FModified = true;
}

// Callers limit the range to the document first. Replacing 2 bytes at 4 in one 10-byte piece gives
// source bytes 0 to 3, the added piece and source bytes 6 to 9.
void HexDocument::Splice(qint64 offset, qint64 removed, const QByteArray& inserted) {
  std::vector<HexPiece> pieces;
  pieces.reserve(FData.FPieces.size() + 2);
  const qint64 end = offset + removed;
  bool placed = false;
  HexPiece added{true, true, FData.FAdded.size(), inserted.size()};
  FData.FAdded.append(inserted);
  for (size_t i = 0; i < FData.FPieces.size(); ++i) {
    const HexPiece& piece = FData.FPieces[i];
    const qint64 pieceStart = FData.FStarts[i];
    const qint64 pieceEnd = pieceStart + piece.length;
    // Pieces wholly outside the range are kept. For an insertion end equals offset, so on a
    // boundary the new piece goes before the one starting there.
    if (pieceEnd <= offset || pieceStart >= end) {
      if (!placed && pieceStart >= end && pieceStart >= offset) {
        pieces.push_back(added);
        placed = true;
      }
      pieces.push_back(piece);
      continue;
    }
    if (pieceStart < offset)
      pieces.push_back({piece.added, piece.marked, piece.start, offset - pieceStart});
    if (!placed) {
      pieces.push_back(added);
      placed = true;
    }
    if (pieceEnd > end)
      pieces.push_back({piece.added, piece.marked, piece.start + (end - pieceStart), pieceEnd - end});
  }
  if (!placed)
    pieces.push_back(added);
  Rebuild(std::move(pieces));
}

// With joinUndo one Undo takes back this change together with the step before. An empty undo list
// still gets a step, or FModified would stay false.
void HexDocument::Replace(qint64 offset, const QByteArray& bytes, bool joinUndo) {
  if (offset < 0 || offset >= Size() || bytes.isEmpty())
    return;
  if (!joinUndo || FUndo.empty())
    SaveUndo();
  const QByteArray fitting = bytes.left(Size() - offset);
  Splice(offset, fitting.size(), fitting);
}

void HexDocument::Insert(qint64 offset, const QByteArray& bytes) {
  if (offset < 0 || offset > Size() || bytes.isEmpty() || !FData.FSource)
    return;
  SaveUndo();
  Splice(offset, 0, bytes);
}

void HexDocument::Remove(qint64 offset, qint64 length) {
  if (offset < 0 || offset >= Size() || length <= 0)
    return;
  SaveUndo();
  Splice(offset, std::min(length, Size() - offset), QByteArray());
}

// False makes the present content the new baseline: the undo steps go, because Undo takes an empty
// list as unmodified, and the marks are cleared.
void HexDocument::SetModified(bool modified) {
  FModified = modified;
  if (modified)
    return;
  FUndo.clear();
  std::vector<HexPiece> pieces = FData.FPieces;
  for (HexPiece& piece : pieces)
    piece.marked = false;
  Rebuild(std::move(pieces));
}

void HexDocument::Undo() {
  if (FUndo.empty())
    return;
  // The saved list carries its marks, so IsChanged goes back along with the content.
  Rebuild(std::move(FUndo.back()));
  FUndo.pop_back();
  // An empty undo buffer is the state last saved or loaded.
  FModified = !FUndo.empty();
}
