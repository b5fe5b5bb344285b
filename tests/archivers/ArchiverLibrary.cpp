/*
 * Loads a module with dlopen and calls its exports through pointers looked up by name at the time
 * of the call, so a module lacking an export still loads and only the calls that need it give a
 * fallback result. Listing walks an archive through the module's open, find and close exports and
 * copies the records into plain structs. The free functions around the class run outside programs
 * and read, write and list files, so tests can compare a module's work with what is on disk.
 */
#include "ArchiverLibrary.h"

#include "TestSupport.h"

#include <dlfcn.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstring>

#include "support/TestSupport.h"

ArchiverLibrary::ArchiverLibrary(const std::string& stem, const std::string& prefix) : prefix_(prefix) {
  const QString path =
      TestSupport::BuildPath(QStringLiteral("lib/kivo/archivers/lib%1.so").arg(QString::fromStdString(stem)));
  // RTLD_NOW makes an unresolved function fail here instead of in the middle of a test, and
  // RTLD_LOCAL keeps one module's symbols from serving another's. A failed load leaves the handle
  // null, which loaded() reports.
  handle_ = dlopen(path.toUtf8().constData(), RTLD_NOW | RTLD_LOCAL);
}

ArchiverLibrary::~ArchiverLibrary() {
  if (handle_)
    dlclose(handle_);
}

// The suffix is joined to the prefix: "UnZip" and "GetVersion" give UnZipGetVersion, while an
// empty suffix gives the command export UnZip itself.
void* ArchiverLibrary::Symbol(const std::string& suffix) const {
  return handle_ ? dlsym(handle_, (prefix_ + suffix).c_str()) : nullptr;
}

int ArchiverLibrary::Command(const std::string& line, std::string* log) const {
  auto command = reinterpret_cast<int (*)(HWND, const char*, char*, uint32_t)>(Symbol(""));
  if (!command)
    return -1;
  // Zero-filled, so a module that writes nothing leaves an empty log.
  std::vector<char> buffer(32128, '\0');
  const int result =
      command(reinterpret_cast<HWND>(0x1234), line.c_str(), buffer.data(), static_cast<uint32_t>(buffer.size()));
  if (log)
    *log = buffer.data();
  return result;
}

std::vector<ListedEntry> ArchiverLibrary::List(const std::string& file, uint32_t mode,
                                               const std::string& pattern) const {
  std::vector<ListedEntry> entries;
  auto open = reinterpret_cast<HARC (*)(HWND, const char*, uint32_t)>(Symbol("OpenArchive"));
  auto first = reinterpret_cast<int (*)(HARC, const char*, void*)>(Symbol("FindFirst"));
  auto next = reinterpret_cast<int (*)(HARC, void*)>(Symbol("FindNext"));
  auto close = reinterpret_cast<int (*)(HARC)>(Symbol("CloseArchive"));
  auto attribute = reinterpret_cast<int (*)(HARC)>(Symbol("GetAttribute"));
  // GetAttribute is left out of this test because it is optional; without it the entry's attribute
  // stays -1.
  if (!open || !first || !next || !close)
    return entries;
  const HARC handle = open(nullptr, file.c_str(), mode);
  if (!handle)
    return entries;
  unsigned char record[560];
  // Any nonzero result ends the walk, so a failure partway looks like the end of the archive and
  // keeps the entries read so far.
  for (int r = first(handle, pattern.c_str(), record); r == 0; r = next(handle, record)) {
    TArcEntryInfo info;
    std::memcpy(&info, record, ARC_ENTRY_INFO_SIZE);
    ListedEntry entry;
    entry.name = info.szFileName;
    entry.size = info.dwOriginalSize;
    entry.compressedSize = info.dwCompressedSize;
    entry.ratio = info.wRatio;
    entry.date = info.wDate;
    entry.time = info.wTime;
    // The length is capped at eight because the field may be full, with no terminating zero.
    entry.attributeLetters.assign(info.szAttribute, strnlen(info.szAttribute, 8));
    entry.method.assign(info.szMode, strnlen(info.szMode, 8));
    // The handle stands for the entry found last, so this has to be asked before FindNext moves
    // on.
    if (attribute)
      entry.attribute = attribute(handle);
    entries.push_back(entry);
  }
  close(handle);
  return entries;
}

int ArchiverLibrary::Check(const std::string& file, int mode) const {
  auto check = reinterpret_cast<int (*)(const char*, int)>(Symbol("CheckArchive"));
  return check ? check(file.c_str(), mode) : -1;
}

int ArchiverLibrary::Count(const std::string& file) const {
  auto count = reinterpret_cast<int (*)(const char*)>(Symbol("GetFileCount"));
  // A missing export gives -2, which stays distinct from a module's own -1 for an archive it can't
  // count.
  return count ? count(file.c_str()) : -2;
}

uint16_t ArchiverLibrary::Version() const {
  auto version = reinterpret_cast<uint16_t (*)()>(Symbol("GetVersion"));
  return version ? version() : 0;
}

std::vector<std::string> Names(const std::vector<ListedEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& e : entries)
    names.push_back(e.name);
  return names;
}

int RunTool(const std::string& program, const std::vector<std::string>& arguments, std::string* output) {
  QStringList args;
  for (const auto& a : arguments)
    args << QString::fromStdString(a);
  QByteArray text;
  const int code = TestSupport::RunTool(QString::fromStdString(program), args, {}, &text);
  if (output)
    *output = text.toStdString();
  return code;
}

void WriteFile(const std::string& path, const std::string& content) {
  const QString name = QString::fromStdString(path);
  QDir().mkpath(QFileInfo(name).absolutePath());
  QFile file(name);
  if (file.open(QIODevice::WriteOnly))
    file.write(content.data(), static_cast<qint64>(content.size()));
}

std::string ReadFile(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return file.readAll().toStdString();
}

bool Exists(const std::string& path) {
  // QFileInfo::exists follows links and is false for a dangling one; the second test counts the
  // link itself as present.
  return QFileInfo::exists(QString::fromStdString(path)) || QFileInfo(QString::fromStdString(path)).isSymLink();
}

std::vector<std::string> Tree(const std::string& root) {
  std::vector<std::string> entries;
  const QDir base(QString::fromStdString(root));
  // Hidden brings in dot files and System brings in broken links, so stray output of either kind
  // shows up. Linked folders are listed but not entered.
  QDirIterator it(base.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    std::string rel = base.relativeFilePath(it.filePath()).toStdString();
    // isDir also follows links, so a link to a folder is excluded here and appears without the
    // slash.
    if (it.fileInfo().isDir() && !it.fileInfo().isSymLink())
      rel += '/';
    entries.push_back(rel);
  }
  // The iterator promises no order, and tests compare whole lists.
  std::sort(entries.begin(), entries.end());
  return entries;
}
