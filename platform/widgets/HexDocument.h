#pragma once
// The bytes a hex grid shows and edits: a piece table over a file opened
// read-only plus an append-only buffer of typed bytes, so a file of any size
// opens at once and memory grows only with the edits. The file is read with
// positioned reads, never mapped: a file cut short by another program gives
// short reads (shown as zero bytes, and a save then fails) instead of the
// SIGBUS a shrunk mapping raises.
//
// Threading: a HexDocument belongs to one thread. Snapshot() hands out an
// immutable copy that another thread may read and search while the owner
// keeps editing.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// A regular file held open for positioned reads (thread-safe).
class HexSource {
public:
  // Opens only regular files, without blocking on FIFOs or devices.
  static std::shared_ptr<HexSource> Open(const QString& path);
  ~HexSource();
  HexSource(const HexSource&) = delete;
  HexSource& operator=(const HexSource&) = delete;

  qint64 Size() const { return FSize; }
  // Reads up to length bytes at offset; the count read (short past the end).
  qint64 Read(qint64 offset, char* out, qint64 length) const;

private:
  HexSource(int fd, qint64 size) : FFd(fd), FSize(size) {}
  int FFd;
  qint64 FSize;
};

struct HexPiece {
  bool added;    // from the typed-bytes buffer, else from the file
  bool marked;   // shown as changed
  qint64 start;  // offset in its source
  qint64 length;
};

// What a reader needs of a document: the pieces and both sources.
class HexSnapshot {
public:
  qint64 Size() const { return FSize; }
  // Fills out with the bytes at [offset, offset + length) (cut at the end);
  // false when the file gave fewer bytes than it held when opened.
  bool Read(qint64 offset, qint64 length, QByteArray& out) const;
  // Forward search: the first offset in [from, to] where pattern starts and
  // fits wholly before to + 1, or -1. ignoreCase folds ASCII letters on both
  // sides. Reads in chunks; a set cancel flag ends it with -1.
  qint64 Find(const QByteArray& pattern, qint64 from, qint64 to, bool ignoreCase,
              const std::atomic<bool>* cancel = nullptr, const std::function<void(qint64 done)>& progress = {}) const;
  // Streams every byte, a chunk at a time, to write; false on a short read
  // or when write says false.
  bool WriteTo(const std::function<bool(const QByteArray& chunk)>& write) const;

private:
  friend class HexDocument;
  std::vector<HexPiece> FPieces;
  std::vector<qint64> FStarts;  // document offset of each piece
  QByteArray FAdded;
  std::shared_ptr<HexSource> FSource;
  qint64 FSize = 0;
  // The piece holding offset (FPieces.size() at the end).
  size_t PieceAt(qint64 offset) const;
};

class HexDocument {
public:
  // Shows path; false when it cannot be opened as a regular file. The
  // document is then empty.
  bool Load(const QString& path);
  QString Path() const { return FPath; }

  qint64 Size() const { return FData.FSize; }
  QByteArray Read(qint64 offset, qint64 length) const;
  // Whether the byte at offset was changed since the last SetModified(false).
  bool IsChanged(qint64 offset) const;

  // With joinUndo the change undoes together with the one before it.
  void Replace(qint64 offset, const QByteArray& bytes, bool joinUndo = false);
  void Insert(qint64 offset, const QByteArray& bytes);
  void Remove(qint64 offset, qint64 length);

  bool Modified() const { return FModified; }
  // Setting false also empties the undo buffer and clears the change marks.
  void SetModified(bool modified);
  bool CanUndo() const { return !FUndo.empty(); }
  void Undo();

  const HexSnapshot& Data() const { return FData; }
  std::shared_ptr<const HexSnapshot> Snapshot() const { return std::make_shared<HexSnapshot>(FData); }

private:
  void Clear();
  void SaveUndo();
  void Splice(qint64 offset, qint64 removed, const QByteArray& inserted);
  void Rebuild(std::vector<HexPiece> pieces);

  QString FPath;
  HexSnapshot FData;
  std::vector<std::vector<HexPiece>> FUndo;
  bool FModified = false;
};
