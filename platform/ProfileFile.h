#pragma once
// One settings file read and written with the Windows private-profile rules:
// a string value comes back cut to 2,047 bytes (a 2,048-byte buffer), an
// integer is decimal or "$" hexadecimal and falls back to the default when it
// is neither, booleans are integers, colours are hexadecimal without "$",
// list sections are key names that must fit in 16,384 bytes.
//
// A missing, unreadable or garbled file reads as all defaults; writes to a
// read-only file or to a folder in its place fail silently (the result says
// so). Every write takes an advisory lock, re-reads the file, applies the
// change and replaces the file atomically, so two processes writing at once
// lose no key and a crash never leaves half a file. Reads see the file as it
// is on disk (a changed file is re-parsed), which is what "flush before read"
// asks for. Safe to use from several threads.

#include <QString>
#include <QStringList>
#include <QList>
#include <QPair>
#include <functional>
#include <memory>

class IniDocument;

class ProfileFile {
public:
  static constexpr int kValueBufferSize = 2048;
  static constexpr int kSectionBufferSize = 16384;

  explicit ProfileFile(const QString& path);
  ~ProfileFile();
  ProfileFile(const ProfileFile&) = delete;
  ProfileFile& operator=(const ProfileFile&) = delete;

  QString path() const { return path_; }

  QString ReadString(const QString& section, const QString& key, const QString& def) const;
  int ReadInteger(const QString& section, const QString& key, int def) const;
  bool ReadBool(const QString& section, const QString& key, bool def) const;
  quint32 ReadColor(const QString& section, const QString& key, quint32 def) const;
  // Key names of a section, in file order, as many as fit the list buffer.
  QStringList ReadSection(const QString& section) const;
  QList<QPair<QString, QString>> ReadSectionValues(const QString& section) const;
  QStringList ReadSections() const;
  bool SectionExists(const QString& section) const;
  bool ValueExists(const QString& section, const QString& key) const;

  bool WriteString(const QString& section, const QString& key, const QString& value);
  bool WriteInteger(const QString& section, const QString& key, int value);
  bool WriteBool(const QString& section, const QString& key, bool value);
  bool WriteColor(const QString& section, const QString& key, quint32 value);
  bool DeleteKey(const QString& section, const QString& key);
  bool EraseSection(const QString& section);
  // Erases the section and writes one empty-valued key per entry, in order.
  bool WriteList(const QString& section, const QStringList& entries);

  // Groups the writes until EndUpdate into one locked read-modify-replace.
  // Nests; the outermost EndUpdate writes. Its result says whether it did.
  void BeginUpdate();
  bool EndUpdate();

  // Drops what is cached, so the next read parses the file again.
  void Flush();

  // Parses text the way reads do (shared with the tests).
  static bool ParseInteger(const QString& text, int* value);

private:
  struct Cache;
  std::shared_ptr<const IniDocument> Document() const;
  bool Edit(const std::function<void(IniDocument&)>& change);

  QString path_;
  std::unique_ptr<Cache> cache_;
};

// Scope guard for ProfileFile::BeginUpdate/EndUpdate.
class ProfileUpdate {
public:
  explicit ProfileUpdate(ProfileFile& file) : file_(file) { file_.BeginUpdate(); }
  ~ProfileUpdate() { file_.EndUpdate(); }
  ProfileUpdate(const ProfileUpdate&) = delete;
  ProfileUpdate& operator=(const ProfileUpdate&) = delete;

private:
  ProfileFile& file_;
};
