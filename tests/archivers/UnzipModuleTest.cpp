// The ZIP reading module loaded by name: listing from the central directory,
// extraction in its switch dialect, safety against hostile names.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>

#include <QTemporaryDir>

#include "ArchiverLibrary.h"
#include "support/TestSupport.h"

namespace {

// Tests the ZIP reading module from listing to extraction, with exact expected values for the
// fixtures. The UnzipModule fixture loads the module and owns a temporary folder, and Dest hands
// out empty folders inside it for extraction. Most tests go through the ArchiverLibrary helpers
// and write their command strings out with the quotes in place. The test on changing archives
// calls the module's functions directly, because it has to alter the file between opening and
// walking. Others generate a large archive with python3 or look for files outside the destination.
std::string Fixture(const char* name) { return TestSupport::Fixture(QStringLiteral("archives/") + name).toStdString(); }

// Packs a date as ZIP headers store it, with years counted from 1980: 2007-5-19 gives 27 * 512 + 5
// * 32 + 19 = 14003.
uint16_t DosDate(int y, int m, int d) { return static_cast<uint16_t>(((y - 1980) << 9) | (m << 5) | d); }
// Seconds are halved to fit five bits, so an odd second is rounded down: 12:51:30 gives 12 * 2048
// + 51 * 32 + 15 = 26223.
uint16_t DosTime(int h, int m, int s) { return static_cast<uint16_t>((h << 11) | (m << 5) | (s / 2)); }

class UnzipModule : public ::testing::Test {
protected:
  ArchiverLibrary unzip{"Unzip32", "UnZip"};
  QTemporaryDir temp;
  // Gives an empty folder whose path ends in a slash. Writing a marker file creates the missing
  // folders, and removing it leaves them empty.
  std::string Dest(const std::string& sub = "out") {
    const std::string path = temp.path().toStdString() + "/" + sub + "/";
    WriteFile(path + ".keep", "");
    std::remove((path + ".keep").c_str());
    return path;
  }
};

TEST_F(UnzipModule, ExportsTheDesignedFunctionsOnly) {
  ASSERT_TRUE(unzip.loaded());
  for (const char* name : {"GetVersion", "GetRunning", "", "CheckArchive", "GetFileCount", "SetOwnerWindowEx",
                           "KillOwnerWindowEx", "OpenArchive", "FindFirst", "FindNext", "CloseArchive", "GetAttribute"})
    EXPECT_TRUE(unzip.Has(name)) << name;
  // These functions belong to other modules' sets; a caller that probes for them must get a clear
  // no.
  for (const char* name : {"GetCursorMode", "SetCursorMode", "GetArchiveType"})
    EXPECT_FALSE(unzip.Has(name)) << name;
  EXPECT_EQ(unzip.Version(), 100);  // 1.00
}

TEST_F(UnzipModule, ListsEntriesFromTheCentralDirectory) {
  const auto entries = unzip.List(Fixture("zip_la_basic_dir_deflate.zip"));
  // Stops the test on a wrong listing, since the lines below index into it.
  ASSERT_EQ(Names(entries), (std::vector<std::string>{"dir/", "file1", "file2"}));
  EXPECT_EQ(entries[0].attribute, ARC_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(entries[1].size, 18u);
  EXPECT_EQ(entries[1].compressedSize, 10u);
  // Packed size per thousand, rounded down: 10 * 1000 / 18 = 555.5, so 555.
  EXPECT_EQ(entries[1].ratio, 555);
  EXPECT_EQ(entries[1].date, DosDate(2007, 5, 19));
  EXPECT_EQ(entries[1].time, DosTime(12, 51, 30));
  EXPECT_EQ(entries[1].method, "deflate");
  EXPECT_EQ(entries[1].attribute, ARC_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(entries[1].attributeLetters.substr(0, 4), "A---");
  EXPECT_EQ(unzip.Count(Fixture("zip_la_basic_dir_deflate.zip")), 3);
  EXPECT_EQ(unzip.Check(Fixture("zip_la_basic_dir_deflate.zip")), 1);
}

TEST_F(UnzipModule, ConvertsLegacyAndFlaggedNamesToTheSystemCodePage) {
  const struct {
    const char* file;
    std::vector<std::string> names;
  } cases[] = {
      {"zip_la_filename_cp932.zip", {"表だよ/一覧表.txt", "表だよ/漢字.txt"}},
      {"zip_la_filename_utf8_jp.zip", {"表だよ/", "表だよ/一覧表.txt", "表だよ/漢字.txt"}},
      {"zip_la_7075_utf8_paths.zip", {"File 1.txt", "File 2 - ö.txt", "File 3 - ä.txt", "File 4 - å.txt"}},
      // Neither UTF-8 nor CP932: the names stay distinct and wildcard-free.
      {"zip_la_filename_cp866.zip", {"%8F%90%88%82%85%92", "%AF%E0%A8%A2%A5%E2"}},
  };
  // In the last case every byte of a name appears as a percent sign and two hex digits, so two
  // different names cannot merge into one.
  for (const auto& c : cases)
    EXPECT_EQ(Names(unzip.List(Fixture(c.file))), c.names) << c.file;
}

TEST_F(UnzipModule, FindFirstSelectsByPattern) {
  const std::string file = Fixture("zip_la_basic_dir_deflate.zip");
  EXPECT_EQ(Names(unzip.List(file, 2, "file2")), std::vector<std::string>{"file2"});
  // The question mark stands for one character, which takes in both files and leaves out dir/.
  EXPECT_EQ(Names(unzip.List(file, 2, "file?")), (std::vector<std::string>{"file1", "file2"}));
  EXPECT_TRUE(unzip.List(file, 2, "nothing").empty());
}

TEST_F(UnzipModule, RefusesWhatIsNoZipArchive) {
  for (const char* name : {"zip_la_malformed1.zip", "tar_la_gtar_1.tar", "missing.zip"}) {
    EXPECT_EQ(unzip.Check(Fixture(name)), 0) << name;
    EXPECT_TRUE(unzip.List(Fixture(name)).empty()) << name;
  }
  // A missing archive counts as -1, which sets it apart from an archive with no entries.
  EXPECT_EQ(unzip.Count(Fixture("missing.zip")), -1);
}

// The directory is read through a window that moves along it: headers
// across the window's edges and one larger than the window (a full-size
// extra field and comment) list in order, as do the entries after them.
TEST_F(UnzipModule, ListsDirectoriesLargerThanTheReadingWindow) {
  const std::string zip = temp.path().toStdString() + "/large.zip";
  // Three entries, near the start, in the middle and at the very end, carry the largest fields a
  // 16-bit length allows. The extra field is 2 + 2 + 65531 = 65535 bytes and the comment is 65535
  // more, so one directory header takes over 131,000 bytes.
  const char* script = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for i in range(3000):
        info = zipfile.ZipInfo(f"folder{i // 100:02d}/entry{i:04d}.txt")
        if i in (1, 1500, 2999):
            info.extra = b"\x99\x99" + (65531).to_bytes(2, "little") + b"x" * 65531
            info.comment = b"c" * 65535
        z.writestr(info, "data\n")
)";
  ASSERT_EQ(RunTool("python3", {"-c", script, zip}), 0);
  std::vector<std::string> expected;
  for (int i = 0; i < 3000; ++i) {
    char name[32];
    // Must give the same names as the script; at 22 characters each they fit the buffer.
    std::snprintf(name, sizeof name, "folder%02d/entry%04d.txt", i / 100, i);
    expected.push_back(name);
  }
  EXPECT_EQ(unzip.Check(zip), 1);
  EXPECT_EQ(unzip.Count(zip), 3000);
  const auto entries = unzip.List(zip);
  EXPECT_EQ(Names(entries), expected);
  ASSERT_EQ(entries.size(), 3000u);
  // A correct size in the last entry shows that its fields were read from the right place, not
  // just its name.
  EXPECT_EQ(entries[2999].size, 5u);
}

// An open listing reads the archive again as it is walked: once the file
// is another, the walk ends instead of listing its bytes as the old
// directory's entries; a new open lists the new archive.
TEST_F(UnzipModule, AListingWhoseArchiveChangedEndsInsteadOfReadingTheNewBytes) {
  const std::string zip = temp.path().toStdString() + "/changing.zip";
  WriteFile(zip, ReadFile(Fixture("zip_la_basic_dir_deflate.zip")));
  // The raw functions are needed because the archive has to change while one handle stays open.
  auto open = reinterpret_cast<HARC (*)(HWND, const char*, uint32_t)>(unzip.Symbol("OpenArchive"));
  auto first = reinterpret_cast<int (*)(HARC, const char*, void*)>(unzip.Symbol("FindFirst"));
  auto next = reinterpret_cast<int (*)(HARC, void*)>(unzip.Symbol("FindNext"));
  auto close = reinterpret_cast<int (*)(HARC)>(unzip.Symbol("CloseArchive"));
  ASSERT_TRUE(open && first && next && close);
  const HARC handle = open(nullptr, zip.c_str(), 2);
  ASSERT_NE(handle, 0u);
  unsigned char record[560];
  ASSERT_EQ(first(handle, "*.*", record), 0);
  // Rewritten in place with headers that still hold at the same places (one
  // name changed), then cut short.
  std::string renamed = ReadFile(zip);
  // The new name has the same length, so every offset in the archive stays valid. Since filE1 no
  // longer matches, searching on from the same place moves ahead and the loop ends.
  for (size_t at = renamed.find("file1"); at != std::string::npos; at = renamed.find("file1", at))
    renamed[at + 3] = 'E';
  WriteFile(zip, renamed);
  // Leaves the access time alone and sets a modification time far in the past. The change then
  // shows even if both writes fall within one tick of the file system's clock.
  const timespec old[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, zip.c_str(), old, 0), 0);
  // The new bytes would parse without trouble, so the walk can only end here because the file was
  // recognised as another.
  EXPECT_EQ(first(handle, "*.*", record), -1);
  WriteFile(zip, "PK");
  EXPECT_EQ(next(handle, record), -1);
  // Replaced by a pipe no one writes to: the walk does not wait on it.
  const std::string pipe = temp.path().toStdString() + "/pipe";
  // Opening a pipe for reading normally blocks until a writer appears, which would hang the
  // caller.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_EQ(std::rename(pipe.c_str(), zip.c_str()), 0);
  EXPECT_EQ(first(handle, "*.*", record), -1);
  // Closing still works after the archive under the handle was replaced.
  EXPECT_EQ(close(handle), 0);
  // The pipe has to go first, because writing to it would wait for a reader.
  ASSERT_EQ(std::remove(zip.c_str()), 0);
  WriteFile(zip, ReadFile(Fixture("zip_la_filename_cp932.zip")));
  EXPECT_EQ(Names(unzip.List(zip)), (std::vector<std::string>{"表だよ/一覧表.txt", "表だよ/漢字.txt"}));
}

TEST_F(UnzipModule, ExtractsWithOrWithoutFolders) {
  const std::string archive = Fixture("zip_la_filename_utf8_jp.zip");
  const std::string kept = Dest("kept");
  ASSERT_EQ(unzip.Command("-x -C -o \"" + archive + "\" \"" + kept + "\" "), 0);
  EXPECT_EQ(Tree(kept), (std::vector<std::string>{"表だよ/", "表だよ/一覧表.txt", "表だよ/漢字.txt"}));
  const std::string legacy = Dest("legacy");
  // The pattern is given in UTF-8 while the archive stores its names in another encoding, so names
  // are converted before they are compared. This archive lists no folder entry, yet the folder is
  // made.
  ASSERT_EQ(unzip.Command("-x -C -o \"" + Fixture("zip_la_filename_cp932.zip") + "\" \"" + legacy +
                          "\" \"表だよ/漢字.txt\" "),
            0);
  EXPECT_EQ(Tree(legacy), (std::vector<std::string>{"表だよ/", "表だよ/漢字.txt"}));
  const std::string flat = Dest("flat");
  // With -j the folder is dropped on writing, but the pattern still has to give the full path.
  ASSERT_EQ(unzip.Command("-x -C -j -o \"" + archive + "\" \"" + flat + "\" \"表だよ/漢字.txt\" "), 0);
  EXPECT_EQ(Tree(flat), std::vector<std::string>{"漢字.txt"});
}

TEST_F(UnzipModule, OverwritesOnlyWhenAsked) {
  const std::string archive = Fixture("zip_la_basic_dir_deflate.zip");
  const std::string dest = Dest();
  WriteFile(dest + "file1", "mine");
  // Only file1 is selected, which keeps file2 with its wrong CRC out of the result. Keeping the
  // existing file counts as success.
  ASSERT_EQ(unzip.Command("-x -C -n \"" + archive + "\" \"" + dest + "\" \"file1\" "), 0);
  EXPECT_EQ(ReadFile(dest + "file1"), "mine");
  ASSERT_EQ(unzip.Command("-x -C -o \"" + archive + "\" \"" + dest + "\" \"file1\" "), 0);
  EXPECT_EQ(ReadFile(dest + "file1").size(), 18u);
}

TEST_F(UnzipModule, HostileNamesAndLinksNeverLeaveTheDestination) {
  for (const char* name : {"zip_snyk_zip-slip.zip", "zip_sc_evil_backslash.zip", "zip_la_unzip_symlink_dotdot.zip"}) {
    QTemporaryDir outer;
    // Three nested folders leave room for names that climb, so that a stray file lands inside the
    // outer temporary folder and is counted.
    const std::string dest = outer.path().toStdString() + "/a/b/c/";
    WriteFile(dest + "x", "");
    std::remove((dest + "x").c_str());
    // The command has to report the refusal, not skip the entry silently.
    EXPECT_NE(unzip.Command("-x -C -o \"" + Fixture(name) + "\" \"" + dest + "\" "), 0) << name;
    const auto inside = Tree(dest);
    const auto all = Tree(outer.path().toStdString());
    EXPECT_EQ(all.size(), inside.size() + 3) << name;  // a/, a/b/, a/b/c/ and nothing beside them
    for (const auto& e : inside)
      EXPECT_EQ(e.find(".."), std::string::npos) << name;
  }
  EXPECT_FALSE(Exists("/tmp/evil.txt"));
}

TEST_F(UnzipModule, FailsCleanlyOnMissingArchiveOrFolder) {
  EXPECT_NE(unzip.Command("-x \"" + Fixture("missing.zip") + "\" \"" + Dest() + "\" "), 0);
  // The destination itself must exist; the module does not create it.
  EXPECT_NE(unzip.Command("-x \"" + Fixture("zip_la_basic_dir_deflate.zip") + "\" \"" + temp.path().toStdString() +
                          "/missing/\" "),
            0);
  // The archive and the folder are both good here, so the switch -Q alone has to make the command
  // fail.
  EXPECT_NE(unzip.Command("-x -Q \"" + Fixture("zip_la_basic_dir_deflate.zip") + "\" \"" + Dest() + "\" "), 0);
}

TEST_F(UnzipModule, TestReportsAWrongCrc) {
  EXPECT_EQ(unzip.Command("-t \"" + Fixture("zip_la_unzip_test_basic.zip") + "\" "), 0);
  // file2 of this archive is stored with file1's CRC.
  std::string log;
  EXPECT_EQ(unzip.Command("-t \"" + Fixture("zip_la_basic_dir_deflate.zip") + "\" ", &log), ARC_ERROR_CRC);
  // The log must name the entry at fault, as the return code covers the whole archive.
  EXPECT_NE(log.find("file2"), std::string::npos);
}

}  // namespace
