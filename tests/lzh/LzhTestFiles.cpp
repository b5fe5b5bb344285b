/*
 * Makes repeatable input files for the LZH tests and runs the outside tools on the archives. The
 * generators use fixed or given seeds, so sizes and ratios stay the same from run to run. Write
 * creates missing folders and hands over to SetTime only after closing the file.
 */
#include "LzhTestFiles.h"

#include "TestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <random>

namespace LzhTestFiles {

void Write(const QString& path, const QByteArray& data, qint64 modifiedTime) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(data);
  f.close();
  // Zero means the time is left alone. The time is set after closing, since a later write would
  // change it again.
  if (modifiedTime != 0)
    SetTime(path, modifiedTime);
}

void SetTime(const QString& path, qint64 modifiedTime) {
  struct timespec times[2] = {{modifiedTime, 0}, {modifiedTime, 0}};
  utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
}

QByteArray Read(const QString& path) {
  QFile f(path);
  // The marker differs from empty contents, so a missing file cannot pass for an empty one.
  if (!f.open(QIODevice::ReadOnly))
    return QByteArray("<unreadable>");
  return f.readAll();
}

QByteArray Random(int size, unsigned seed) {
  std::mt19937 gen(seed);
  QByteArray out(size, '\0');
  for (int i = 0; i < size; ++i)
    out[i] = static_cast<char>(gen() & 0xFF);
  return out;
}

QByteArray Text(int size) {
  static const char* words[] = {"archive",  "folder", "header", "window", "match", "length", "block", "literal",
                                "position", "table",  "file",   "name",   "time",  "the",    "of",    "and"};
  std::mt19937 gen(7);
  QByteArray out;
  while (out.size() < size) {
    // With 100001 bytes written, the start lies below 10001, so the copy always comes from at
    // least 90001 bytes back.
    if (out.size() > 100000 && gen() % 50 == 0) {
      // Repeat something from far back, beyond the smaller dictionaries.
      int from = static_cast<int>(gen() % (out.size() - 90000));
      out += out.mid(from, 200);
    } else {
      out += words[gen() % 16];
      out += (gen() % 12 == 0) ? "\n" : " ";
    }
  }
  // The last word or copied piece may run past the requested size.
  out.truncate(size);
  return out;
}

int Run(const QString& program, const QStringList& args, const QString& folder, QByteArray* output) {
  // Listings show times in UTC, so expected texts do not depend on the machine.
  QProcessEnvironment utc;
  utc.insert("TZ", "UTC");
  return TestSupport::RunTool(program, args, folder, output, utc);
}

}  // namespace LzhTestFiles
