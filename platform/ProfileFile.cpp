/*
 * Keeps one parsed copy of a settings file and translates between its bytes and typed values.
 * Readers go through Document(), which parses again when the file's identity has changed; the
 * numeric ones build on ReadString() and ParseInteger(). Writers end in Edit(), which changes a
 * pending document between BeginUpdate() and EndUpdate(). The cache mutex stays locked from one to
 * the other, so both must be called on the same thread, and other threads' reads wait until the
 * update ends.
 */
#include "ProfileFile.h"

#include "CheckedFileWriter.h"
#include "IniDocument.h"
#include "RegularFile.h"
#include "SystemCodec.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a file looked like when it was parsed. Replacing the file changes the inode, editing it in
// place changes the size or time, and either makes the comparison fail.
struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long long mtimeNs = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Anything but a regular file, a folder included, gives the same default identity as a missing
// file. Its empty document can thus be cached until a real file appears.
FileIdentity Identify(const QByteArray& path) {
  FileIdentity id;
  struct stat st {};
  if (::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  }
  return id;
}

// Far beyond any settings file; a settings file swapped for something endless reads as empty.
constexpr qint64 kMaxProfileBytes = qint64(256) << 20;

// Reads at most 256 MiB (268,435,456 bytes).
QByteArray ReadWhole(const QString& path) { return ReadRegularFile(path, kMaxProfileBytes).data; }

QByteArray Bytes(const QString& text) { return SystemCodec::Encode(text); }
QString Text(const QByteArray& bytes) { return SystemCodec::Decode(bytes); }

// Refuses names that would not come back as the same key: "a=b" would be read as key "a", a
// leading ";" as a comment and a leading "[" as a section header.
bool UsableKey(const QString& key) {
  return !key.trimmed().isEmpty() && !key.contains(QLatin1Char('=')) && !key.contains(QLatin1Char('\n')) &&
         !key.contains(QLatin1Char('\r')) && !key.trimmed().startsWith(QLatin1Char(';')) &&
         !key.trimmed().startsWith(QLatin1Char('['));
}

// A "]" would end the header early. An empty name is accepted.
bool UsableSection(const QString& section) {
  return !section.contains(QLatin1Char(']')) && !section.contains(QLatin1Char('\n')) &&
         !section.contains(QLatin1Char('\r'));
}

// A value cannot span lines; a line break would smuggle in keys of its own.
QString OneLine(QString value) {
  // Each break character becomes one space, so a CR LF pair leaves two.
  value.replace(QLatin1Char('\r'), QLatin1Char(' '));
  value.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return value;
}

}  // namespace

// State shared by the threads using one ProfileFile. The mutex is recursive because an open update
// holds it while its own thread reads or calls Edit(), which lock it again.
struct ProfileFile::Cache {
  std::recursive_mutex mutex;
  std::shared_ptr<const IniDocument> document;
  FileIdentity identity;
  bool valid = false;
  // Update state, owned by the thread that holds the mutex.
  int depth = 0;
  std::shared_ptr<IniDocument> pending;
  bool dirty = false;
  int lockFd = -1;
};

ProfileFile::ProfileFile(const QString& path) : path_(path), cache_(std::make_unique<Cache>()) {}

ProfileFile::~ProfileFile() {
  // Updates still open are ended here, which writes their changes and releases the lock file.
  while (cache_->depth > 0)
    EndUpdate();
}

std::shared_ptr<const IniDocument> ProfileFile::Document() const {
  std::lock_guard lock(cache_->mutex);
  // Inside an update the owning thread sees its own unsaved changes.
  if (cache_->depth > 0)
    return cache_->pending;
  // The identity is taken before the content. If the file changes in between, the stored identity
  // is the older one and the next read parses again, instead of keeping stale data under a new
  // identity.
  const FileIdentity id = Identify(QFile::encodeName(path_));
  if (!cache_->valid || !(id == cache_->identity)) {
    cache_->document = std::make_shared<IniDocument>(IniDocument::Parse(id.exists ? ReadWhole(path_) : QByteArray()));
    cache_->identity = id;
    cache_->valid = true;
  }
  return cache_->document;
}

void ProfileFile::Flush() {
  std::lock_guard lock(cache_->mutex);
  // An open update is not affected, as it works on its pending document.
  cache_->valid = false;
}

void ProfileFile::BeginUpdate() {
  cache_->mutex.lock();
  if (cache_->depth++ > 0)
    return;
  // The lock is on a file of its own, ".name.lock" beside the settings file. Saving replaces the
  // settings file, and a lock on the replaced inode would not hold back a process that opens the
  // new one.
  const QFileInfo info(path_);
  const QByteArray lockPath =
      QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".lock"));
  cache_->lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (cache_->lockFd >= 0)
    while (::flock(cache_->lockFd, LOCK_EX) != 0 && errno == EINTR) {
    }
  // Read what is on disk now, under the lock, so no other writer's key is lost.
  cache_->pending = std::make_shared<IniDocument>(IniDocument::Parse(ReadWhole(path_)));
  cache_->dirty = false;
}

bool ProfileFile::EndUpdate() {
  if (cache_->depth == 0)
    return false;
  // Inner levels only give back their mutex lock; whether the data reached the disk is known at
  // the outermost level.
  if (--cache_->depth > 0) {
    cache_->mutex.unlock();
    return true;
  }
  bool ok = true;
  if (cache_->dirty) {
    const QByteArray native = QFile::encodeName(path_);
    // A file without write bits is read-only even for root, as the attribute is.
    struct stat st {};
    const bool exists = ::stat(native.constData(), &st) == 0;
    const bool blocked =
        exists && (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 || ::access(native.constData(), W_OK) != 0);
    // Without the lock file nothing is written, since another process could be writing too.
    ok = cache_->lockFd >= 0 && !blocked;
    if (ok)
      ok = CheckedFileWriter::Save(path_, cache_->pending->Serialize());
    if (ok) {
      // The pending document becomes the cached one, which saves parsing what was just written. It
      // is not changed afterwards, because the next update parses a new one.
      cache_->document = cache_->pending;
      cache_->identity = Identify(native);
      cache_->valid = true;
    } else {
      // The failed changes are dropped: the next read takes what is on disk.
      cache_->valid = false;
    }
  }
  if (cache_->lockFd >= 0) {
    ::flock(cache_->lockFd, LOCK_UN);
    ::close(cache_->lockFd);
    cache_->lockFd = -1;
  }
  cache_->pending.reset();
  cache_->mutex.unlock();
  return ok;
}

bool ProfileFile::Edit(const std::function<void(IniDocument&)>& change) {
  BeginUpdate();
  change(*cache_->pending);
  cache_->dirty = true;
  // Has to be read before EndUpdate() lowers the depth. Within a larger update the result is true,
  // as nothing has been written yet that could fail.
  const bool outermost = cache_->depth == 1;
  const bool ok = EndUpdate();
  return outermost ? ok : true;
}

// Leaves value untouched when it returns false. The sign comes before the prefix: "-$10" gives
// -16, while "$-10" is refused.
bool ProfileFile::ParseInteger(const QString& text, int* value) {
  QString s = text.trimmed();
  bool negative = false;
  if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
    negative = s.front() == QLatin1Char('-');
    s.remove(0, 1);
  }
  bool ok = false;
  qint64 magnitude = 0;
  if (s.startsWith(QLatin1Char('$')) || s.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
    const QString digits = s.mid(s.front() == QLatin1Char('$') ? 1 : 2);
    // Hexadecimal is read as 32 bits, so "$80000008" is a valid colour.
    if (digits.isEmpty() || digits.size() > 8)
      return false;
    // "$80000008" fills the sign bit and gives a negative int; ReadColor() casts it back to the
    // same 32 bits.
    const quint32 bits = digits.toUInt(&ok, 16);
    if (!ok)
      return false;
    *value = static_cast<int>(negative ? 0u - bits : bits);
    return true;
  }
  if (s.isEmpty() || !s.front().isDigit())
    return false;
  // Parsed as 64 bits so that the range can be checked after the sign is applied: -2147483648
  // passes, 2147483648 does not.
  magnitude = s.toLongLong(&ok, 10);
  if (!ok)
    return false;
  const qint64 signedValue = negative ? -magnitude : magnitude;
  if (signedValue < INT32_MIN || signedValue > INT32_MAX)
    return false;
  *value = static_cast<int>(signedValue);
  return true;
}

QString ProfileFile::ReadString(const QString& section, const QString& key, const QString& def) const {
  QByteArray value;
  // The default takes the same path through the codec and the cut as a stored value, so a long
  // default is shortened too.
  if (!Document()->Value(Bytes(section), Bytes(key), &value))
    value = Bytes(def);
  return Text(SystemCodec::CutToBytes(value, kValueBufferSize - 1));
}

int ProfileFile::ReadInteger(const QString& section, const QString& key, int def) const {
  int value = def;
  // A missing key reads as empty text, which ParseInteger() refuses, so missing and malformed
  // values both give the default.
  return ParseInteger(ReadString(section, key, QString()), &value) ? value : def;
}

bool ProfileFile::ReadBool(const QString& section, const QString& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

quint32 ProfileFile::ReadColor(const QString& section, const QString& key, quint32 def) const {
  const QString text = ReadString(section, key, QString());
  int value = 0;
  // The added "$" makes "0000FF" read as 255. Text that already has a "$" or a sign does not parse
  // and gives the default.
  if (text.isEmpty() || !ParseInteger(QLatin1Char('$') + text, &value))
    return def;
  return static_cast<quint32>(value);
}

QStringList ProfileFile::ReadSection(const QString& section) const {
  QStringList keys;
  qsizetype used = 1;  // the list's closing NUL
  for (const QByteArray& key : Document()->Keys(Bytes(section))) {
    // Each key costs its bytes plus a NUL. With keys of 5 bytes, 2,730 fit (1 + 2,730 × 6 =
    // 16,381) and the next would reach 16,387.
    if (used + key.size() + 1 > kSectionBufferSize)
      break;
    used += key.size() + 1;
    keys.append(Text(key));
  }
  return keys;
}

QList<QPair<QString, QString>> ProfileFile::ReadSectionValues(const QString& section) const {
  QList<QPair<QString, QString>> entries;
  for (const auto& entry : Document()->Entries(Bytes(section)))
    entries.append({Text(entry.first), Text(SystemCodec::CutToBytes(entry.second, kValueBufferSize - 1))});
  return entries;
}

QStringList ProfileFile::ReadSections() const {
  QStringList sections;
  for (const QByteArray& s : Document()->Sections())
    sections.append(Text(s));
  return sections;
}

bool ProfileFile::SectionExists(const QString& section) const { return Document()->HasSection(Bytes(section)); }

bool ProfileFile::ValueExists(const QString& section, const QString& key) const {
  QByteArray value;
  return Document()->Value(Bytes(section), Bytes(key), &value);
}

bool ProfileFile::WriteString(const QString& section, const QString& key, const QString& value) {
  if (!UsableSection(section) || !UsableKey(key))
    return false;
  const QByteArray s = Bytes(section), k = Bytes(key.trimmed()), v = Bytes(OneLine(value));
  return Edit([&](IniDocument& doc) { doc.SetValue(s, k, v); });
}

bool ProfileFile::WriteInteger(const QString& section, const QString& key, int value) {
  return WriteString(section, key, QString::number(value));
}

bool ProfileFile::WriteBool(const QString& section, const QString& key, bool value) {
  return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool ProfileFile::WriteColor(const QString& section, const QString& key, quint32 value) {
  // Pads to six digits without cutting longer values: 255 is stored as "0000FF", 0x80000008 as
  // "80000008".
  return WriteString(section, key, QString::number(value, 16).toUpper().rightJustified(6, QLatin1Char('0')));
}

bool ProfileFile::DeleteKey(const QString& section, const QString& key) {
  const QByteArray s = Bytes(section), k = Bytes(key);
  return Edit([&](IniDocument& doc) { doc.RemoveKey(s, k); });
}

bool ProfileFile::EraseSection(const QString& section) {
  const QByteArray s = Bytes(section);
  return Edit([&](IniDocument& doc) { doc.RemoveSection(s); });
}

bool ProfileFile::WriteList(const QString& section, const QStringList& entries) {
  if (!UsableSection(section))
    return false;
  const QByteArray s = Bytes(section);
  // An unusable entry is skipped and the others are still stored; the result is then false
  // although the file was written.
  bool allStored = true;
  const bool written = Edit([&](IniDocument& doc) {
    doc.RemoveSection(s);
    for (const QString& entry : entries) {
      if (!UsableKey(entry)) {
        allStored = false;
        continue;
      }
      doc.SetValue(s, Bytes(entry.trimmed()), QByteArray());
    }
  });
  return written && allStored;
}
