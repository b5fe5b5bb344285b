// The helpers every module shares: command lines and response files, name
// selection, safe destination paths, and the entry record's byte layout.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ArchiverLibrary.h"
#include "modules/archivers/support/ArchiveEntry.h"
#include "modules/archivers/support/CodePage.h"
#include "modules/archivers/support/CommandLine.h"
#include "modules/archivers/support/LogText.h"
#include "modules/archivers/support/NameFilter.h"
#include "modules/archivers/support/PositionedReader.h"
#include "modules/archivers/support/SafePath.h"

namespace {

TEST(ArchiverCommandLine, SplitsSwitchesArchiveFolderAndQuotedNames) {
  arc::CommandLine line;
  ASSERT_TRUE(line.Parse("e -+ -x1 -gp0 \"/a b/x.lzh\" \"/dest dir/\" \"one \"\"q\"\".txt\" \"-dash\" ", true, "@"));
  EXPECT_EQ(line.command(), "e");
  EXPECT_EQ(line.switches(), (std::vector<std::string>{"-+", "-x1", "-gp0"}));
  EXPECT_EQ(line.archive(), "/a b/x.lzh");
  EXPECT_EQ(line.folder(), "/dest dir/");
  EXPECT_EQ(line.names(), (std::vector<std::string>{"one \"q\".txt", "-dash"}));

  arc::CommandLine noFolder;
  ASSERT_TRUE(noFolder.Parse("-d \"x.zip\" \"a/b\" ", false, "@"));
  EXPECT_EQ(noFolder.folder(), "");
  EXPECT_EQ(noFolder.names(), std::vector<std::string>{"a/b"});

  arc::CommandLine broken;
  EXPECT_FALSE(broken.Parse("-x \"x.zip", false, "@"));
}

TEST(ArchiverCommandLine, ReadsResponseFilesWithTheDialectsMarker) {
  QTemporaryDir temp;
  const std::string response = temp.path().toStdString() + "/Response.txt";
  std::string content;
  std::vector<std::string> expected;
  for (int i = 0; i < 241; ++i) {
    expected.push_back("dir/file " + std::to_string(i) + ".txt");
    content += "\"" + expected.back() + "\"\r\n";
  }
  WriteFile(response, content);
  arc::CommandLine at;
  ASSERT_TRUE(at.Parse(("-x \"a.zip\" \"/d/\" \"@" + response + "\" ").c_str(), false, "@"));
  EXPECT_EQ(at.names(), expected);
  arc::CommandLine bang;
  ASSERT_TRUE(bang.Parse(("x \"a.arj\" \"/d/\" \"!" + response + "\" ").c_str(), true, "!"));
  EXPECT_EQ(bang.names().size(), 241u);
  // Where "!" is no marker, the name is just a name.
  arc::CommandLine plain;
  ASSERT_TRUE(plain.Parse(("-x \"a.zip\" \"/d/\" \"!" + response + "\" ").c_str(), false, "@"));
  EXPECT_EQ(plain.names(), std::vector<std::string>{"!" + response});
  arc::CommandLine missing;
  EXPECT_FALSE(missing.Parse("-x \"a.zip\" \"/d/\" \"@/nonexistent/Response.txt\" ", false, "@"));
}

TEST(ArchiverNameFilter, SelectsByWildcardPathAndFolder) {
  const struct {
    std::vector<std::string> names;
    bool fullPath;
    const char* path;
    bool selected;
  } cases[] = {
      {{}, false, "any/thing", true},        {{"*.*"}, false, "noext", true},     {{"*.txt"}, false, "a/b.txt", true},
      {{"*.txt"}, false, "a/b.dat", false},  {{"B.TXT"}, false, "a/b.txt", true}, {{"b.txt"}, true, "a/b.txt", false},
      {{"a\\b.txt"}, true, "a/b.txt", true}, {{"a"}, true, "a/b.txt", true},      {{"a"}, true, "ab.txt", false},
      {{"x?.c"}, false, "x1.c", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(arc::NameFilter(c.names, c.fullPath).Matches(c.path), c.selected)
        << c.path << " full=" << c.fullPath << " first=" << (c.names.empty() ? "" : c.names[0]);
}

// Every rule of the one check that all readers and the LZH writer share.
TEST(ArchiverSafePath, KeepsRelativeNamesAndRefusesEscapes) {
  const struct {
    std::string entry;
    const char* relative;  // nullptr: refused; "": the destination itself
  } cases[] = {
      {"a/b.txt", "a/b.txt"},
      {"./a//b.txt", "a/b.txt"},
      {"a\\b.txt", "a/b.txt"},
      {"a/./b/", "a/b"},
      {"./", ""},
      {".", ""},
      {".//.\\", ""},
      {"ab:c", "ab:c"},  // only a lone letter before ':' makes a drive
      {"_:x", "_:x"},
      {"1:2", "1:2"},
      {"", nullptr},
      {"../x", nullptr},
      {"a/../../x", nullptr},
      {"a/../b", nullptr},
      {"a\\..\\b", nullptr},
      {"..", nullptr},
      {"/etc/passwd", nullptr},
      {"\\x", nullptr},
      {"\\\\server\\x", nullptr},
      {"C:evil", nullptr},
      {"c:\\evil", nullptr},
      {"..\\..\\Temp\\e", nullptr},
      {std::string("nul\0../../evil", 14), nullptr},
      {std::string("a\0", 2), nullptr},
  };
  for (const auto& c : cases) {
    std::string relative = "unchanged";
    const bool ok = arc::SafeRelativePath(c.entry, relative);
    EXPECT_EQ(ok, c.relative != nullptr) << c.entry;
    if (ok && c.relative) {
      EXPECT_EQ(relative, c.relative) << c.entry;
    }
  }
}

// Links are judged against what is already on disk below the destination.
TEST(ArchiverSafePath, LinksMayPointAnywhereInsideTheDestination) {
  QTemporaryDir temp;
  const std::string root = temp.path().toStdString() + "/dest";
  WriteFile(root + "/dir2/file", "x");
  WriteFile(root + "/file1", "x");
  ASSERT_EQ(symlink("dir2", (root + "/up").c_str()), 0);         // a link to a real folder
  ASSERT_EQ(symlink("../..", (root + "/dir2/out").c_str()), 0);  // planted, leads out
  const struct {
    const char* link;
    const char* target;
    bool inside;
  } cases[] = {
      {"dir2/symlink1", "../file1", true},
      {"dir2/l", "file", true},
      {"dir2/l", "..", true},
      {"dir2/l", "./../dir2/../file1", true},
      {"dir2/l", "later/name", true},  // not there yet, but a plain name below
      {"l", "up/file", true},
      {"l", "../x", false},
      {"dir2/l", "../../x", false},
      {"l", "/etc/passwd", false},
      {"l", "", false},
      {"dir2/l", "out/x", false},        // through the planted link
      {"l", "up/../..", false},          // ".." out of a link: it may change later
      {"l", "missing/../file1", false},  // ".." out of what a later entry may make a link
  };
  for (const auto& c : cases)
    EXPECT_EQ(arc::LinkStaysInside(root, c.link, c.target), c.inside) << c.link << " -> " << c.target;
  EXPECT_FALSE(arc::LinkStaysInside(root, "l", std::string("a\0../..", 7)));
}

TEST(ArchiverCodePage, ReadsUnmarkedNamesAsUtf8OrCp932) {
  EXPECT_EQ(arc::LegacyNameToSystem("plain.txt"), "plain.txt");
  EXPECT_EQ(arc::LegacyNameToSystem("表.txt"), "表.txt");
  EXPECT_EQ(arc::LegacyNameToSystem("\x95\x5c.txt"), "表.txt");  // the second byte is '\\' in ASCII
  EXPECT_EQ(arc::LegacyNameToSystem("\x8a\xbf\x8e\x9a"), "漢字");
  EXPECT_EQ(arc::LegacyNameToSystem("a\xff\xfe"), "a%FF%FE");
  // ASCII is taken eight bytes at a time, the last eight overlapping: a
  // byte that is not ASCII counts wherever it stands.
  const struct {
    const char* name;
    bool utf8;
  } names[] = {
      {"folder07/file07123.txt", true},    {"folder07/file07123.tx\xff", false}, {"\xffolder07/file.txt", false},
      {"folder07/\xe8\xa1\xa8.txt", true}, {"abcdefgh\xe8\xa1", false},          {"abcdefg", true},
  };
  for (const auto& n : names)
    EXPECT_EQ(arc::IsValidUtf8(n.name), n.utf8) << n.name;
}

TEST(ArchiverLogText, EscapesControlCharactersAndNamesADiskFull) {
  EXPECT_EQ(arc::EscapeControls("a\x1b]2;x\a\nb\x7f"), "a\\x1B]2;x\\x07\\x0Ab\\x7F");
  EXPECT_EQ(arc::EscapeControls("\xc2\x9b"
                                "31m \xc2\xa0\xe8\xa1\xa8"),
            "\\u009B31m \xc2\xa0\xe8\xa1\xa8");
  EXPECT_EQ(arc::SystemErrorText(ENOSPC), "ディスクの空き容量が不足しています");
  EXPECT_EQ(arc::SystemErrorText(EACCES), "Permission denied");
}

TEST(ArchiverPositionedReader, ReadsAcrossItsWindowAndStopsAtTheEnd) {
  QTemporaryDir dir;
  const std::string path = dir.filePath(QStringLiteral("bytes")).toStdString();
  std::string bytes(200000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = char(i * 7 + i / 251);
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
  }
  arc::PositionedReader reader(path);
  ASSERT_TRUE(reader.ok());
  EXPECT_EQ(reader.size(), bytes.size());
  // In the window, across its end, backwards, larger than it, at the file's end.
  const struct {
    uint64_t offset;
    size_t size;
  } reads[] = {{0, 26}, {65530, 20}, {100, 10}, {70000, 140000 - 10001}, {199990, 10}, {131071, 2}};
  for (const auto& r : reads) {
    std::string got(r.size, '\0');
    ASSERT_TRUE(reader.Read(r.offset, got.data(), r.size)) << r.offset;
    EXPECT_EQ(got, bytes.substr(r.offset, r.size)) << r.offset;
  }
  char tail[20];
  EXPECT_FALSE(reader.Read(199990, tail, sizeof tail));
  EXPECT_EQ(reader.ReadSome(199990, tail, sizeof tail), 10);
  EXPECT_EQ(reader.ReadSome(bytes.size(), tail, sizeof tail), 0);
  EXPECT_FALSE(arc::PositionedReader(path + ".missing").ok());
}

TEST(ArchiverEntryRecord, FillsTheDesignedBytes) {
  arc::ArchiveEntry entry;
  entry.path = "dir/name.txt";
  entry.size = 2000;
  entry.compressedSize = 500;
  entry.crc = 0x11223344;
  entry.hasDosTime = true;
  entry.dosDate = 0x5a21;
  entry.dosTime = 0x6b3c;
  entry.attributes = ARC_ATTRIBUTE_ARCHIVE | ARC_ATTRIBUTE_HIDDEN | ARC_ATTRIBUTE_READONLY;
  entry.method = "-lh5-";
  unsigned char record[560];
  std::memset(record, 0xee, sizeof record);
  arc::FillEntryInfo(entry, record);
  auto u32 = [&](int at) {
    return record[at] | record[at + 1] << 8 | record[at + 2] << 16 | uint32_t(record[at + 3]) << 24;
  };
  auto u16 = [&](int at) { return uint16_t(record[at] | record[at + 1] << 8); };
  EXPECT_EQ(u32(0), 2000u);
  EXPECT_EQ(u32(4), 500u);
  EXPECT_EQ(u32(8), 0x11223344u);
  EXPECT_EQ(u32(12), 0u);  // every field is written, none left as the caller's buffer had it
  EXPECT_EQ(u16(20), 250);
  EXPECT_EQ(u16(22), 0x5a21);
  EXPECT_EQ(u16(24), 0x6b3c);
  EXPECT_STREQ(reinterpret_cast<char*>(record + 26), "dir/name.txt");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record + 542), 4), "A-HR");
  EXPECT_STREQ(reinterpret_cast<char*>(record + 550), "-lh5-");
  EXPECT_EQ(record[558], 0xee);  // the record is 558 bytes; the rest of the caller's buffer is left alone

  const time_t moment = arc::FromDosDateTime(0x5a21, 0x6b3c);
  uint16_t date = 0, time = 0;
  arc::ToDosDateTime(moment, date, time);
  EXPECT_EQ(date, 0x5a21);
  EXPECT_EQ(time, 0x6b3c);
}

// Without stored attributes an entry is hidden when the last part of its
// path starts with a dot, wherever that part starts ('/' or '\\', near the
// end of a long path or at its start), and read-only without write bits.
TEST(ArchiverEntryRecord, DefaultAttributesFollowTheLastPartOfThePath) {
  constexpr uint32_t A = ARC_ATTRIBUTE_ARCHIVE, H = ARC_ATTRIBUTE_HIDDEN, D = ARC_ATTRIBUTE_DIRECTORY;
  const struct {
    const char* path;
    bool directory;
    uint32_t mode;
    uint32_t attributes;
  } cases[] = {
      {"folder07/file07123.txt", false, 0644, A},
      {"folder07/sub/.hidden", false, 0644, A | H},
      {"a.very.long.folder.name/.git", true, 0755, D | H},
      {"windows\\style\\path\\.cfg", false, 0, A | H},
      {"mixed\\a/b\\.c", false, 0, A | H},
      {".dotted.folder.name/plain", false, 0, A},
      {".profile", false, 0600, A | H},
      {"..", true, 0, D},
      {"long/folder/name/..", true, 0, D},
      {".", false, 0, A},
      {"folder07/readonly.txt", false, 0444, A | ARC_ATTRIBUTE_READONLY},
  };
  for (const auto& c : cases) {
    arc::ArchiveEntry entry;
    entry.path = c.path;
    entry.isDirectory = c.directory;
    entry.unixMode = c.mode;
    EXPECT_EQ(arc::DefaultAttributes(entry), c.attributes) << c.path;
  }
}

}  // namespace
