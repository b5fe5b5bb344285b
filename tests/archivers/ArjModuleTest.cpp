// The ARJ module end to end: names, modes and times as arj stores them,
// and the shared extractor's refusal of links out of the destination.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>

#include <ctime>

#include "ArchiveTestFiles.h"
#include "ArchiverLibrary.h"
#include "modules/archivers/arj/Crc32.h"
#include "modules/archivers/support/ArchiveEntry.h"
#include "support/TestSupport.h"

namespace {

std::string Fixture(const std::string& name) {
  return TestSupport::Fixture(QString::fromStdString("archives/" + name)).toStdString();
}

QByteArray FixtureBytes(const std::string& name) {
  QFile f(QString::fromStdString(Fixture(name)));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
  return f.readAll();
}

// Rewrites the local header holding `at`, then fixes its header CRC.
QByteArray Patched(QByteArray bytes, qsizetype at, int field, uint32_t value, int width) {
  const qsizetype start = bytes.lastIndexOf("\x60\xEA", at);
  auto* p = reinterpret_cast<uint8_t*>(bytes.data());
  const uint16_t size = static_cast<uint16_t>(p[start + 2] | (p[start + 3] << 8));
  uint8_t* basic = p + start + 4;
  for (int i = 0; i < width; ++i)
    basic[field + i] = static_cast<uint8_t>(value >> (8 * i));
  const uint32_t crc = arj::Crc32::Update(0, basic, size);
  for (int i = 0; i < 4; ++i)
    basic[size + i] = static_cast<uint8_t>(crc >> (8 * i));
  return bytes;
}

QByteArray Renamed(QByteArray bytes, const QByteArray& from, const QByteArray& to) {
  const qsizetype at = bytes.indexOf(from);
  bytes.replace(at, from.size(), to);
  return Patched(bytes, at, 0, static_cast<uint8_t>(bytes[bytes.lastIndexOf("\x60\xEA", at) + 4]), 1);
}

class ArjModuleFiles : public ::testing::Test {
protected:
  ArchiverLibrary arj{"Unarj32j", "Unarj"};
  ArchiveTestFiles files;
  std::string Write(const std::string& name, const QByteArray& bytes) {
    const std::string path = files.Path(name);
    WriteFile(path, bytes.toStdString());
    return path;
  }
};

// arj on Unix stores Unix seconds in the time field; read as an MS-DOS
// time they gave 2033 with 60 seconds.
TEST_F(ArjModuleFiles, UnixArchivesKeepTheirTimes) {
  const std::string source = files.Folder("src");
  WriteFile(source + "dated.txt", "dated\n");
  const time_t stamp = 1772600768;  // 2026-03-04 05:06:08 UTC
  const struct timespec times[2] = {{stamp, 0}, {stamp, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (source + "dated.txt").c_str(), times, 0), 0);
  const std::string archive = files.Path("unix.arj");
  ASSERT_EQ(RunTool("arj", {"a", "-y", "-e", archive, source + "dated.txt"}), 0);

  const auto entries = arj.List(archive);
  ASSERT_EQ(entries.size(), 1u);
  uint16_t date = 0, time = 0;
  arc::ToDosDateTime(stamp, date, time);
  EXPECT_EQ(entries[0].date, date);
  EXPECT_EQ(entries[0].time, time);
  const std::string dest = files.Folder("out");
  ASSERT_EQ(arj.Command("x -+ -jyc " + Q(archive) + Q(dest)), 0);
  struct stat info {};
  ASSERT_EQ(stat((dest + "dated.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtime, stamp);
  EXPECT_EQ(ReadFile(dest + "dated.txt"), "dated\n");
}

// In Shift-JIS the second byte of a character may be '\', which must not
// split the name; and Unix archives carry the permission bits.
TEST_F(ArjModuleFiles, ShiftJisNamesAndUnixModesReachTheDisk) {
  QByteArray bytes = Renamed(FixtureBytes("arj_sc_store.arj"), "TECT.TXT", QByteArray("\x95\x5c\x8e\xa6.TXT", 8));
  const qsizetype name = bytes.indexOf(QByteArray("\x95\x5c\x8e\xa6.TXT", 8));
  bytes = Patched(bytes, name, 3, 2, 1);           // host: Unix
  bytes = Patched(bytes, name, 26, 0100750, 2);    // mode rwxr-x---
  bytes = Patched(bytes, name, 8, 1772600768, 4);  // and so a Unix time
  const std::string archive = Write("sjis.arj", bytes);
  const std::string dest = files.Folder("out");
  ASSERT_EQ(arj.Command("x -+ -jyc " + Q(archive) + Q(dest) + Q("*.TXT")), 0);
  EXPECT_EQ(Tree(dest), std::vector<std::string>{"\u8868\u793a.TXT"});
  struct stat info {};
  ASSERT_EQ(stat((dest + "\u8868\u793a.TXT").c_str(), &info), 0);
  const mode_t mask = umask(022);
  umask(mask);
  EXPECT_EQ(info.st_mode & 0777, 0750u & ~mask);
}

// A link in the destination that leads elsewhere is never written through,
// however deep the entry's path goes; the other entries still arrive.
TEST_F(ArjModuleFiles, LinksOutOfTheDestinationAreNotFollowed) {
  const std::string outside = files.Folder("outside");
  const std::string dest = files.Folder("dest");
  ASSERT_EQ(symlink(outside.c_str(), (dest + "EXE").c_str()), 0);
  const std::string archive =
      Write("deep.arj", Renamed(FixtureBytes("arj_sc_method1.arj"), "EXE/TEST.EXE", "EXE/T/ST.EXE"));
  std::string log;
  EXPECT_EQ(arj.Command("x -+ -jyc " + Q(archive) + Q(dest), &log), ARC_ERROR_UNSAFE_NAME);
  EXPECT_NE(log.find("a link leads out of the destination: EXE/T/ST.EXE"), std::string::npos) << log;
  EXPECT_TRUE(Tree(outside).empty());
  EXPECT_TRUE(Exists(dest + "JPG/TEST.JPG"));
  EXPECT_TRUE(Exists(dest + "TECT.TXT"));
}

}  // namespace
