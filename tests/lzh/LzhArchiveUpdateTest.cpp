// Changing an archive: headers of new entries, replacing by time, deleting,
// keeping old entries of every header level intact, and leaving the
// original untouched whenever a change fails.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>

#include "LzhTestFiles.h"
#include "modules/archivers/lzh/LzhArchiveBuilder.h"
#include "modules/archivers/lzh/LzhArchiveIndex.h"
#include "support/TestSupport.h"

using namespace lzh;

namespace {

// The second is odd on purpose of comparison: a DOS time, which counts in steps of two seconds,
// could not hold it, so equal times show that full seconds are stored.
constexpr qint64 kMay2020 = 1588748889;  // 2020-05-06 07:08:09 UTC

// Uses EXPECT because ASSERT cannot leave a function that returns a value. After a failed read the
// caller gets whatever was filled in, so the tests check the size before they index.
std::vector<LzhEntry> Index(const QString& archive) {
  std::vector<LzhEntry> entries;
  arc::Outcome r = LzhArchiveIndex::Read(archive.toStdString(), entries);
  EXPECT_TRUE(r.Ok()) << r.message;
  return entries;
}

// The pointer leads into the caller's vector, which must outlive it and stay unchanged. A path
// that is not there gives null.
const LzhEntry* Find(const std::vector<LzhEntry>& entries, const std::string& path) {
  auto e = std::find_if(entries.begin(), entries.end(), [&](const LzhEntry& x) { return x.path == path; });
  return e == entries.end() ? nullptr : &*e;
}

// Extracts with the reference reader into a fresh folder.
QString Extract(const QTemporaryDir& dir, const QString& archive, const QString& name) {
  const QString out = dir.filePath(name);
  // The tests extract to the same name more than once. Files left from an earlier round could
  // otherwise pass for newly extracted ones.
  QDir(out).removeRecursively();
  QDir().mkpath(out);
  QByteArray log;
  EXPECT_EQ(LzhTestFiles::Run(LzhTestFiles::kLhasa, {"xq", archive}, out, &log), 0) << log.constData();
  return out;
}

// Each test starts with a new archive of four entries: a.txt, the folder sub, sub/b.txt and
// sub/c.bin. The source tree stays in src, so contents can be compared with it later.
class LzhArchiveUpdate : public testing::Test {
protected:
  void SetUp() override {
    LzhTestFiles::Write(dir.filePath("src/a.txt"), "first file, first version\n", kMay2020);
    LzhTestFiles::Write(dir.filePath("src/sub/b.txt"), LzhTestFiles::Text(20000), kMay2020);
    LzhTestFiles::Write(dir.filePath("src/sub/c.bin"), LzhTestFiles::Random(5000, 3), kMay2020);
    // Set last, because creating files in a folder changes the folder's own time.
    LzhTestFiles::SetTime(dir.filePath("src/sub"), kMay2020);
    archive = dir.filePath("test.lzh");
    // Add, AddTree and Delete only describe the change. The tests look for the result, including
    // errors about single names, in what Commit returns.
    LzhArchiveBuilder builder(archive.toStdString(), {});
    builder.AddTree(dir.filePath("src").toStdString(), "");
    ASSERT_TRUE(builder.Commit().Ok());
  }

  // Every failed change must leave these bytes and no stray file behind.
  void ExpectUntouched(const QByteArray& before) {
    // QDir::Files leaves out folders, so src and extraction folders do not matter. A test that
    // puts a file of its own beside the archive must remove it before calling this.
    EXPECT_EQ(LzhTestFiles::Read(archive), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"test.lzh"});
  }

  QTemporaryDir dir;
  QString archive;
};

TEST_F(LzhArchiveUpdate, NewEntriesCarryNamesFoldersAndTimes) {
  std::vector<LzhEntry> entries = Index(archive);
  // The src folder itself gets no entry, because AddTree was given an empty name for it.
  ASSERT_EQ(entries.size(), 4u);
  const LzhEntry* folder = Find(entries, "sub");
  ASSERT_NE(folder, nullptr);
  EXPECT_TRUE(folder->IsFolder());
  const LzhEntry* b = Find(entries, "sub/b.txt");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->headerLevel, 2);
  EXPECT_EQ(b->osId, 'w');  // plain names have a CP932 form
  EXPECT_EQ(b->modifiedTime, kMay2020);
  // The mask keeps only the file type bits of the mode, and 0100000 is a regular file.
  EXPECT_EQ(b->unixMode & 0170000, 0100000u);

  // The reference readers see the same folder and time.
  QByteArray log;
  ASSERT_EQ(LzhTestFiles::Run(LzhTestFiles::kLhasa, {"l", archive}, dir.path(), &log), 0);
  EXPECT_TRUE(log.contains("May  6  2020 sub/b.txt")) << log.constData();
  ASSERT_EQ(LzhTestFiles::Run("bsdtar", {"-tvf", archive}, dir.path(), &log), 0);
  EXPECT_TRUE(log.contains("May  6  2020 sub/b.txt")) << log.constData();
  EXPECT_TRUE(log.contains(" sub/\n")) << log.constData();
}

// Names go out in CP932 with its code page when all of them have a CP932
// form; one that has none (an emoji) keeps the whole set in UTF-8.
TEST_F(LzhArchiveUpdate, WritesCp932NamesWhenEveryNameConverts) {
  // Both rows share the first name, and only the second name differs. The stored bytes of the
  // first therefore show that one name decides for the whole set. U+8868 is 0x95 0x5C in CP932, so
  // its second byte equals a backslash and must not split the name.
  const struct {
    const char* second;
    uint8_t osId;
    const char* storedFirst;
  } cases[] = {
      {"\u8868.txt", 'w', "\x93\xfa\x96\x7b\x8c\xea.txt"},
      {"\U0001F600.txt", 'U', "\u65e5\u672c\u8a9e.txt"},
  };
  for (const auto& c : cases) {
    // The id doubles as a folder name, 119 for 'w' and 85 for 'U', so the two rounds share neither
    // files nor archive.
    const QString folder = dir.filePath(QString::number(c.osId));
    LzhTestFiles::Write(folder + QString::fromUtf8("/\u65e5\u672c\u8a9e.txt"), "one\n", kMay2020);
    LzhTestFiles::Write(folder + "/" + QString::fromUtf8(c.second), "two\n", kMay2020);
    const QString names = folder + ".lzh";
    LzhArchiveBuilder builder(names.toStdString(), {});
    builder.AddTree(folder.toStdString(), "");
    ASSERT_TRUE(builder.Commit().Ok());
    const std::vector<LzhEntry> entries = Index(names);
    ASSERT_EQ(entries.size(), 2u);
    // Expects entries in name order: U+65E5 sorts before U+8868 and U+1F600, so the shared name
    // comes first.
    EXPECT_EQ(entries[0].osId, c.osId);
    EXPECT_EQ(entries[0].path, c.storedFirst);
    // libarchive takes the code page from the header.
    QByteArray log;
    ASSERT_EQ(LzhTestFiles::Run("bsdtar", {"-tf", names}, dir.path(), &log), 0);
    EXPECT_TRUE(log.contains(QString::fromUtf8("\u65e5\u672c\u8a9e.txt\n").toUtf8())) << log.constData();
    EXPECT_TRUE(log.contains(QString::fromUtf8(c.second).toUtf8())) << log.constData();
  }
}

TEST_F(LzhArchiveUpdate, ReplacesOnlyNewerUnlessAskedToOverwrite) {
  struct Case {
    qint64 time;
    bool onlyNewer;
    bool replaced;
  };
  // The stored time is kMay2020 at the start of each round. An equal time is not newer, so the
  // second row keeps the old entry; the last row replaces it with a file one hour older because
  // the check is off.
  const Case cases[] = {
      {kMay2020 - 60, true, false},
      {kMay2020, true, false},
      {kMay2020 + 60, true, true},
      {kMay2020 - 3600, false, true},
  };
  int version = 1;
  for (const Case& c : cases) {
    // src/a.txt mirrors what the archive currently holds, so it is the expected content when the
    // entry is kept.
    QByteArray before = LzhTestFiles::Read(dir.filePath("src/a.txt"));
    // The growing number makes each round's content unique, from version 2 to version 5, so a kept
    // entry cannot look like a replaced one.
    QByteArray content = "first file, version " + QByteArray::number(++version) + "\n";
    LzhTestFiles::Write(dir.filePath("new/a.txt"), content, c.time);
    LzhOptions options;
    options.replaceOnlyNewer = c.onlyNewer;
    LzhArchiveBuilder builder(archive.toStdString(), options);
    builder.Add(dir.filePath("new/a.txt").toStdString(), "a.txt");
    ASSERT_TRUE(builder.Commit().Ok());
    QString out = Extract(dir, archive, "x");
    QByteArray expected = c.replaced ? content : before;
    EXPECT_EQ(LzhTestFiles::Read(out + "/a.txt"), expected) << c.time << " " << c.onlyNewer;
    EXPECT_EQ(LzhTestFiles::Read(out + "/sub/b.txt"), LzhTestFiles::Text(20000));
    // Adding under an existing name takes the old entry's place and does not make a second one.
    EXPECT_EQ(Index(archive).size(), 4u);
    // Brings the mirror up to date for the next round, with the time the archive's entry is meant
    // to have.
    LzhTestFiles::Write(dir.filePath("src/a.txt"), expected, kMay2020);
    if (c.replaced) {
      // Later rounds compare against the time now stored.
      LzhArchiveBuilder reset(archive.toStdString(), LzhOptions{.replaceOnlyNewer = false});
      // After the third row the stored time is kMay2020 + 60. This file is a minute older, so it
      // goes in only because replaceOnlyNewer is off.
      reset.Add(dir.filePath("src/a.txt").toStdString(), "a.txt");
      ASSERT_TRUE(reset.Commit().Ok());
    }
  }
}

TEST_F(LzhArchiveUpdate, RewriteKeepsPermissionsAndCanDateTheArchive) {
  // This is mode 0640. A rewrite that left the mode to the process's defaults could lose it.
  ASSERT_TRUE(QFile::setPermissions(archive, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
  // One day later than everything else, which makes it the newest entry and the source of the
  // expected archive time.
  LzhTestFiles::Write(dir.filePath("src/sub/d.txt"), "later\n", kMay2020 + 86400);
  // Added by the folder walk next to a link that leads nowhere.
  ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dir.filePath("src/sub/dangling")));
  // Adding the file and the link has set the folder's time to now. Left so, the folder would be
  // the newest entry and the archive would get today's date.
  LzhTestFiles::SetTime(dir.filePath("src/sub"), kMay2020);
  LzhOptions options;
  options.adjustArchiveTime = true;
  LzhArchiveBuilder builder(archive.toStdString(), options);
  builder.AddTree(dir.filePath("src/sub").toStdString(), "sub");
  arc::Outcome r = builder.Commit();
  ASSERT_TRUE(r.Ok()) << r.message;
  // The old four plus sub/d.txt. The dangling link adds no entry and does not make the commit
  // fail.
  EXPECT_EQ(Index(archive).size(), 5u);
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(archive).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(info.st_mtime, kMay2020 + 86400);
}

TEST_F(LzhArchiveUpdate, DeleteKeepsTheOtherEntries) {
  {
    LzhArchiveBuilder builder(archive.toStdString(), {});
    builder.Delete("sub/b.txt");
    ASSERT_TRUE(builder.Commit().Ok());
    std::vector<LzhEntry> entries = Index(archive);
    // Left are a.txt, the folder sub and sub/c.bin. Extracting them shows that data stored behind
    // the removed entry is still read correctly.
    EXPECT_EQ(entries.size(), 3u);
    EXPECT_EQ(Find(entries, "sub/b.txt"), nullptr);
    QString out = Extract(dir, archive, "x");
    EXPECT_EQ(LzhTestFiles::Read(out + "/a.txt"), LzhTestFiles::Read(dir.filePath("src/a.txt")));
    EXPECT_EQ(LzhTestFiles::Read(out + "/sub/c.bin"), LzhTestFiles::Random(5000, 3));
  }
  {
    // A folder goes with everything below it.
    LzhArchiveBuilder builder(archive.toStdString(), {});
    // Works on the archive as the first block left it, so the folder entry and sub/c.bin go and
    // one entry remains.
    builder.Delete("sub");
    ASSERT_TRUE(builder.Commit().Ok());
    std::vector<LzhEntry> entries = Index(archive);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path, "a.txt");
  }
}

TEST_F(LzhArchiveUpdate, FailedChangesLeaveTheOriginalUntouched) {
  // Serves all blocks up to the damaged archive, since none of the changes before that may alter a
  // byte.
  const QByteArray before = LzhTestFiles::Read(archive);
  LzhTestFiles::Write(dir.filePath("src/d.txt"), LzhTestFiles::Text(50000));
  {
    LzhArchiveBuilder builder(archive.toStdString(), {});
    // A valid file comes first, so the commit fails although part of its work could have been
    // done.
    builder.Add(dir.filePath("src/d.txt").toStdString(), "d.txt");
    builder.Add(dir.filePath("src/missing.txt").toStdString(), "missing.txt");
    EXPECT_EQ(builder.Commit().status, arc::Status::NotFound);
    ExpectUntouched(before);
  }
  // These names are absolute, empty or climb out of the target folder. "a/../../b" enters a,
  // returns, and then goes one level above the start.
  for (const char* bad : {"../escape.txt", "/abs.txt", "", "a/../../b"}) {
    LzhArchiveBuilder builder(archive.toStdString(), {});
    builder.Add(dir.filePath("src/d.txt").toStdString(), bad);
    EXPECT_EQ(builder.Commit().status, arc::Status::InvalidArgument) << bad;
    ExpectUntouched(before);
  }
  {
    // Sizes are 32-bit fields; a sparse file costs no disk.
    QFile huge(dir.filePath("huge.bin"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // 1 << 32 is 4294967296, one more than a 32-bit field can hold.
    ASSERT_TRUE(huge.resize(qint64(1) << 32));
    huge.close();
    LzhArchiveBuilder builder(archive.toStdString(), {});
    builder.Add(huge.fileName().toStdString(), "huge.bin");
    EXPECT_EQ(builder.Commit().status, arc::Status::TooLarge);
    // Removed before the check, which accepts no file but the archive in this folder.
    QFile::remove(huge.fileName());
    ExpectUntouched(before);
  }
  {
    // Header level 1 is refused for new entries, even though old entries of other levels are kept
    // when an archive is changed.
    LzhArchiveBuilder builder(archive.toStdString(), LzhOptions{.headerLevel = 1});
    builder.Add(dir.filePath("src/d.txt").toStdString(), "d.txt");
    EXPECT_EQ(builder.Commit().status, arc::Status::InvalidArgument);
    ExpectUntouched(before);
  }
  {
    // Cancelled in the middle of compressing.
    LzhArchiveBuilder builder(archive.toStdString(), {});
    builder.Add(dir.filePath("src/d.txt").toStdString(), "d.txt");
    int calls = 0;
    // Returning false from the progress callback cancels the commit. Calls one to five return true
    // and the sixth returns false, so d.txt must be large enough to cause six calls.
    arc::Outcome r = builder.Commit([&](const std::string&, uint64_t, uint64_t) { return ++calls < 6; });
    EXPECT_EQ(r.status, arc::Status::Cancelled);
    ExpectUntouched(before);
  }
  {
    LzhArchiveBuilder builder(archive.toStdString(), {});
    // Deleting a name that matches nothing is an error, not a change without effect.
    builder.Delete("no/such/entry");
    EXPECT_EQ(builder.Commit().status, arc::Status::NotFound);
    ExpectUntouched(before);
  }
  {
    // A damaged archive is not rewritten from what could be read of it.
    QFile f(archive);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // ReadWrite opens the file without emptying it, and resize then cuts the last 200 bytes.
    f.resize(before.size() - 200);
    f.close();
    // The bytes to preserve are now those of the shortened file, not those saved at the top.
    const QByteArray cut = LzhTestFiles::Read(archive);
    LzhArchiveBuilder builder(archive.toStdString(), {});
    builder.Add(dir.filePath("src/d.txt").toStdString(), "d.txt");
    EXPECT_EQ(builder.Commit().status, arc::Status::BrokenHeader);
    ExpectUntouched(cut);
  }
}

// Old archives made by other programs keep their entries byte for byte
// when we add to them, whatever their header level.
TEST(LzhForeignArchives, AddingKeepsEveryOldEntry) {
  const char* fixtures[] = {"lzh_la_header0_lh5.lzh", "lzh_la_header1_lh5.lzh", "lzh_la_header2_lh5.lzh",
                            "lzh_la_header3_lh5.lzh", "lzh_la_lh7.lzh",         "lzh_lhasa_explzh_h2_subdir.lzh"};
  for (const char* name : fixtures) {
    QTemporaryDir dir;
    const QString original = TestSupport::Fixture(QStringLiteral("archives/") + name);
    const QString copy = dir.filePath("copy.lzh");
    ASSERT_TRUE(QFile::copy(original, copy)) << name;
    // QFile::copy takes over the permissions of the fixture, which may be read-only.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    std::vector<LzhEntry> before = Index(copy);
    // Without any old entries the comparison loop below would pass without checking anything.
    ASSERT_FALSE(before.empty()) << name;

    LzhTestFiles::Write(dir.filePath("added.txt"), "added by us\n");
    LzhArchiveBuilder builder(copy.toStdString(), {});
    builder.Add(dir.filePath("added.txt").toStdString(), "added.txt");
    arc::Outcome r = builder.Commit();
    ASSERT_TRUE(r.Ok()) << name << ": " << r.message;

    std::vector<LzhEntry> after = Index(copy);
    // Old entries must keep their positions, because the loop pairs them by index.
    ASSERT_EQ(after.size(), before.size() + 1) << name;
    QFile in(original), out(copy);
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::ReadOnly);
    for (size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(after[i].path, before[i].path) << name;
      // Each file is read at its own offset, so an entry may move as long as its bytes, from the
      // header through TotalSize(), stay the same.
      in.seek(static_cast<qint64>(before[i].headerOffset));
      out.seek(static_cast<qint64>(after[i].headerOffset));
      EXPECT_EQ(in.read(static_cast<qint64>(before[i].TotalSize())),
                out.read(static_cast<qint64>(after[i].TotalSize())))
          << name << " " << before[i].path;
    }
    QByteArray log;
    // Equal bytes alone do not show that the archive as a whole is sound, so the reference reader
    // tests it too.
    EXPECT_EQ(LzhTestFiles::Run(LzhTestFiles::kLhasa, {"t", copy}, dir.path(), &log), 0) << name << log.constData();
  }
}

}  // namespace

namespace {

// "表" is 0x95 0x5C in Shift-JIS: its second byte is no folder separator.
TEST(LzhArchiveIndexNames, ShiftJisSecondBytesAreNotSeparators) {
  const std::vector<LzhEntry> entries = Index(TestSupport::Fixture("archives/lzh_la_filename_cp932.lzh"));
  ASSERT_EQ(entries.size(), 2u);
  // Had 0x5C been taken for a separator, the name would have been split after 0x95 and this search
  // would return null.
  EXPECT_NE(Find(entries, "\x95\x5c.txt"), nullptr);
}

}  // namespace
