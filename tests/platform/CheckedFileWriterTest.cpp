/*
 * Files are replaced as a whole or not at all, and these tests check that on the writer itself and
 * on the settings and desktop entry code. The first test fills a small disk, expects the write to
 * fail with the old bytes intact, then frees the disk and repeats the same write. The others cover
 * permissions, symbolic links, abandoned writes and targets that must be refused. Directory
 * listings are compared throughout to catch temporary files left behind.
 */
#include "platform/CheckedFileWriter.h"
#include "platform/ProfileFile.h"
#include "platform/ShellLink.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The marker text keeps a missing file from looking like an empty one in a comparison.
QByteArray Read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void Put(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray IniOf(int bytes) {
  QByteArray text = "[Settings]\n";
  for (int i = 0; text.size() < bytes; ++i)
    text += "Key" + QByteArray::number(i) + "=" + QByteArray(40, 'v') + "\n";
  return text;
}

// One row of the table: oldBytes is the approximate size of the file already there, freeBytes the
// room left on the disk when write is called.
struct FullDiskCase {
  const char* writer;
  const char* file;
  int oldBytes;
  qint64 freeBytes;
  std::function<bool(const QString& path)> write;
};

// Each writer, run into a disk with too little room, reports the failure
// and leaves the file it would have replaced exactly as it was.
TEST(CheckedFileWriterTest, FullDiskKeepsThePreviousFileAndReportsFailure) {
  // The rows with some space left let a write start and then run out: about 10000 bytes do not fit
  // into 4096, nor 120000 into 32768.
  const FullDiskCase cases[] = {
      {"writer", "data.bin", 10000, 0,
       [](const QString& path) { return CheckedFileWriter::Save(path, QByteArray(20000, 'n')); }},
      {"settings, no room", "kivo.ini", 10000, 0,
       [](const QString& path) { return ProfileFile(path).WriteString("Settings", "Added", "1"); }},
      {"settings, 4 KB free", "kivo.ini", 10000, 4096,
       [](const QString& path) { return ProfileFile(path).WriteString("Settings", "Added", "1"); }},
      {"settings, large file", "kivo.ini", 120000, 32768,
       [](const QString& path) { return ProfileFile(path).WriteString("Settings", "Added", "1"); }},
      {"desktop entry", "link.desktop", 10000, 0,
       [](const QString& path) {
         ShellLinkInfo info;
         info.target = QStringLiteral("/usr/share");
         info.name = QString(6000, QLatin1Char('n'));
         return ShellLink::WriteDesktopEntry(path, info);
       }},
  };
  for (const FullDiskCase& c : cases) {
    SCOPED_TRACE(c.writer);
    // Each case gets a disk of its own, so nothing from the previous case takes up or frees space.
    TestSupport::SmallDisk disk(512);
    if (!disk.available())
      GTEST_SKIP() << disk.skipReason().toStdString();
    const QString path = disk.file(QString::fromLatin1(c.file));
    const QByteArray old = IniOf(c.oldBytes);
    Put(path, old);
    disk.Fill(c.freeBytes);
    EXPECT_FALSE(c.write(path));
    EXPECT_EQ(Read(path), old);
    // For data.bin a temporary would start with ".data.bin."; lock files share that start and are
    // allowed to stay. Such names are hidden, hence QDir::Hidden in the listing.
    const QString temporary = QLatin1Char('.') + QString::fromLatin1(c.file) + QLatin1Char('.');
    for (const QString& name : QDir(disk.file(".")).entryList(QDir::Files | QDir::Hidden))
      EXPECT_FALSE(name.startsWith(temporary) && !name.endsWith(".lock")) << "temporary left: " << name.toStdString();
    disk.Free();
    // Success now shows that the earlier failure came from the lack of space and not from the
    // arguments.
    EXPECT_TRUE(c.write(path)) << "with room again the same write succeeds";
    EXPECT_NE(Read(path), old);
  }
}

TEST(CheckedFileWriterTest, ReplacesAtomicallyKeepingModeAndWritesThroughLinks) {
  QTemporaryDir dir;
  const QString real = dir.filePath("real.ini");
  Put(real, "old");
  ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
  // The relative target is resolved from the folder of the link.
  ASSERT_EQ(::symlink("real.ini", QFile::encodeName(dir.filePath("link.ini")).constData()), 0);

  // Saving through the link must replace real.ini and leave the link a link, not put a regular
  // file in its place.
  ASSERT_TRUE(CheckedFileWriter::Save(dir.filePath("link.ini"), "new"));
  EXPECT_EQ(Read(real), "new");
  EXPECT_TRUE(QFileInfo(dir.filePath("link.ini")).isSymLink());
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
  // The mask drops the file type bits and leaves the permissions.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);

  // Dropped or failed writes leave no temporary behind.
  {
    // The writer goes out of scope without Commit, so its bytes must never reach the file.
    CheckedFileWriter writer(real);
    ASSERT_TRUE(writer.Open());
    ASSERT_TRUE(writer.Write("never"));
  }
  EXPECT_EQ(Read(real), "new");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
}

TEST(CheckedFileWriterTest, RefusesWhatIsNotARegularFileAndKeepRefusesAnExistingName) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath("fifo");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  int error = 0;
  EXPECT_FALSE(CheckedFileWriter::Save(fifo, "x", &error));
  EXPECT_EQ(error, EINVAL);
  EXPECT_FALSE(CheckedFileWriter::Save(dir.path(), "x", &error));
  EXPECT_EQ(error, EISDIR);

  const QString claimed = dir.filePath("claimed");
  CheckedFileWriter first(claimed, CheckedFileWriter::Existing::Keep);
  // With Keep, the name is claimed by whoever commits first.
  ASSERT_TRUE(first.Open(0600) && first.Write("first") && first.Commit());
  CheckedFileWriter second(claimed, CheckedFileWriter::Existing::Keep);
  // The chain accepts a refusal at any of the three steps; the error code then has to say that the
  // name exists.
  EXPECT_FALSE(second.Open(0600) && second.Write("second") && second.Commit());
  EXPECT_EQ(second.error(), EEXIST);
  EXPECT_EQ(Read(claimed), "first");
  // The two entries are the FIFO and the claimed file. QDir::System is what makes the FIFO show
  // up.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
}

}  // namespace
