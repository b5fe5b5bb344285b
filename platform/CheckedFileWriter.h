#pragma once
// The one way the program writes a file: the content goes to a temporary file
// beside the target, every write, the sync and the close are checked, and only
// when all of them succeeded is the temporary renamed over the target (and
// the folder synced). On any failure the temporary is removed and the old
// file stays byte for byte as it was; the result and error() say why.
// A symbolic link is written through to the file it names. Any thread; one
// object per write.

#include <QByteArray>
#include <QString>

#include <sys/types.h>

class CheckedFileWriter {
public:
  enum class Existing { Replace, Keep };

  // path in the file system's own bytes; Keep fails with EEXIST where the
  // target already exists instead of replacing it (claims the name atomically).
  explicit CheckedFileWriter(QByteArray nativePath, Existing existing = Existing::Replace);
  explicit CheckedFileWriter(const QString& path, Existing existing = Existing::Replace);
  ~CheckedFileWriter();
  CheckedFileWriter(const CheckedFileWriter&) = delete;
  CheckedFileWriter& operator=(const CheckedFileWriter&) = delete;

  // New files get mode (less the umask); a replaced file keeps its own mode.
  bool Open(mode_t mode = 0666);
  bool Write(const char* data, qsizetype size);
  bool Write(const QByteArray& bytes) { return Write(bytes.constData(), bytes.size()); }
  bool Commit();
  // Drops what was written; the target is untouched.
  void Discard();

  // errno of the first failure, 0 when none.
  int error() const { return error_; }
  QString errorString() const;

  // Open, Write and Commit in one call.
  static bool Save(const QString& path, const QByteArray& bytes, int* error = nullptr);

private:
  bool Fail(int error);

  QByteArray path_;
  QByteArray target_;
  QByteArray temporary_;
  Existing existing_;
  int fd_ = -1;
  int error_ = 0;
  mode_t keepMode_ = 0;
  bool hasKeepMode_ = false;
};
