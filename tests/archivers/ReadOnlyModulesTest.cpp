// The modules that only read: ARJ (our reader) and RAR (libarchive), plus
// the version-only module.

#include <gtest/gtest.h>

#include "ArchiveTestFiles.h"
#include "ArchiverLibrary.h"
#include "support/TestSupport.h"

namespace {

// Checks three loaded archive modules against fixture archives with known contents. Each test
// loads its own module through ArchiverLibrary, lists or checks a fixture, and builds a command
// string in that module's dialect, with Q wrapping each path and pattern. Extraction goes into
// folders handed out by ArchiveTestFiles, which Tree and ReadFile then read back. A command result
// of 0 means success, so the failure tests ask only for a nonzero value, except where one exact
// error code matters.
std::string Fixture(const std::string& name) {
  return TestSupport::Fixture(QString::fromStdString("archives/" + name)).toStdString();
}

TEST(ArjModule, ListsAndExtractsEveryMethodToTheSameFiles) {
  ArchiverLibrary arj("Unarj32j", "Unarj");
  ASSERT_TRUE(arj.loaded());
  EXPECT_TRUE(arj.Has("GetCursorMode"));
  EXPECT_FALSE(arj.Has("GetAttribute"));
  const auto entries = arj.List(Fixture("arj_sc_method1.arj"));
  // The folder entries come after the files inside them, so extraction has to make a parent folder
  // before its own entry turns up.
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"EXE/TEST.EXE", "JPG/TEST.JPG", "EXE/", "JPG/", "TECT.TXT"}));
  EXPECT_EQ(entries.at(4).size, 15498u);
  EXPECT_EQ(entries.at(4).compressedSize, 2752u);
  // Packed size per thousand bytes of real size, rounded down: 2752 * 1000 / 15498 = 177.57, so
  // 177.
  EXPECT_EQ(entries.at(4).ratio, 177);
  EXPECT_EQ(entries.at(4).date, 0x5501);
  EXPECT_EQ(entries.at(4).time, 0x9ae2);
  ArchiveTestFiles files;
  std::vector<std::string> contents;
  for (const char* name : {"arj_sc_store.arj", "arj_sc_method1.arj", "arj_sc_method4.arj"}) {
    const std::string dest = files.Folder(name);
    ASSERT_EQ(arj.Command("x -+ -jyc " + Q(Fixture(name)) + Q(dest)), 0) << name;
    EXPECT_EQ(Tree(dest), (std::vector<std::string>{"EXE/", "EXE/TEST.EXE", "JPG/", "JPG/TEST.JPG", "TECT.TXT"}))
        << name;
    // The three files are joined in a fixed order, so one string comparison per archive covers
    // them all.
    contents.push_back(ReadFile(dest + "EXE/TEST.EXE") + ReadFile(dest + "JPG/TEST.JPG") + ReadFile(dest + "TECT.TXT"));
  }
  // The first archive's files serve as the reference for the other two.
  EXPECT_EQ(contents[0], contents[1]);
  EXPECT_EQ(contents[0], contents[2]);
  const std::string flat = files.Folder("flat");
  // The lower-case pattern has to pick TECT.TXT, so matching ignores case. The other two files
  // have different extensions and stay out.
  ASSERT_EQ(arj.Command("x -+ -jyc -hj " + Q(Fixture("arj_sc_store.arj")) + Q(flat) + Q("*.txt")), 0);
  EXPECT_EQ(Tree(flat), std::vector<std::string>{"TECT.TXT"});
  EXPECT_EQ(arj.Command("t -+ " + Q(Fixture("arj_sc_method4.arj"))), 0);
  // Its response files start with "!".
  const std::string response = files.Path("Response.txt");
  // One quoted name per line, each ended by CR LF.
  WriteFile(response, "\"TECT.TXT\"\r\n\"JPG/TEST.JPG\"\r\n");
  const std::string listed = files.Folder("listed");
  ASSERT_EQ(arj.Command("x -+ -jyc " + Q(Fixture("arj_sc_method4.arj")) + Q(listed) + Q("!" + response)), 0);
  // Only the file in JPG was named, yet its folder is made as well.
  EXPECT_EQ(Tree(listed), (std::vector<std::string>{"JPG/", "JPG/TEST.JPG", "TECT.TXT"}));
}

TEST(ArjModule, EncryptedAndMissingArchivesFail) {
  ArchiverLibrary arj("Unarj32j", "Unarj");
  ArchiveTestFiles files;
  const std::string dest = files.Folder("out");
  EXPECT_NE(arj.Command("x -+ -jyc " + Q(Fixture("arj_sc_encrypted.arj")) + Q(dest) + Q("TECT.TXT")), 0);
  // A failed extraction must not leave a partial or scrambled file behind.
  EXPECT_FALSE(Exists(dest + "TECT.TXT"));
  EXPECT_NE(arj.Command("x -+ -jyc " + Q(Fixture("missing.arj")) + Q(dest)), 0);
  EXPECT_EQ(arj.Check(Fixture("zip_la_basic_dir_deflate.zip")), 0);
  // Adding is a command this module does not carry out, and it has its own error code, distinct
  // from a damaged archive.
  EXPECT_EQ(arj.Command("a " + Q(Fixture("arj_sc_store.arj"))), ARC_ERROR_COMMAND);
}

TEST(RarModule, ListsAndExtractsRar4AndRar5) {
  ArchiverLibrary rar("unrar32", "Unrar");
  ASSERT_TRUE(rar.loaded());
  EXPECT_FALSE(rar.Has("GetAttribute"));
  EXPECT_EQ(Names(rar.List(Fixture("rar4_la_unicode.rar"))).back(), "abcdefghijklmnopqrsテスト.txt");
  EXPECT_EQ(Names(rar.List(Fixture("rar5_la_multiple_files.rar"))),
            (std::vector<std::string>{"test1.bin", "test2.bin", "test3.bin", "test4.bin"}));
  ArchiveTestFiles files;
  const std::string kept = files.Folder("kept");
  // Naming one file with its path limits the extraction to it, and -x still rebuilds the folder
  // above it.
  ASSERT_EQ(rar.Command("-x -o " + Q(Fixture("rar4_la_windows.rar")) + Q(kept) + Q("testdir/test.txt")), 0);
  EXPECT_EQ(Tree(kept), (std::vector<std::string>{"testdir/", "testdir/test.txt"}));
  const std::string flat = files.Folder("flat");
  ASSERT_EQ(rar.Command("-e -o " + Q(Fixture("rar5_la_solid.rar")) + Q(flat)), 0);
  EXPECT_EQ(Tree(flat).size(), 7u);
  EXPECT_EQ(ReadFile(flat + "test.bin").size(), 1200u);
  WriteFile(flat + "test.bin", "mine");
  // The command before ran with -o. With -u the file just rewritten stays as it is, and leaving it
  // alone still counts as success.
  ASSERT_EQ(rar.Command("-e -u " + Q(Fixture("rar5_la_solid.rar")) + Q(flat) + Q("test.bin")), 0);
  EXPECT_EQ(ReadFile(flat + "test.bin"), "mine");
  EXPECT_EQ(rar.Command("-t " + Q(Fixture("rar5_la_stored.rar"))), 0);
}

// Packed sizes and methods come from RAR's own block headers (as 7-Zip
// lists them); links list the length of their target.
TEST(RarModule, ListsPackedSizesMethodsAndLinkLengths) {
  ArchiverLibrary rar("unrar32", "Unrar");
  const struct {
    const char* file;
    size_t index;
    const char* name;
    uint32_t size, packed;
    const char* method;
  } cases[] = {
      {"rar5_la_solid.rar", 1, "test1.bin", 4096, 129, "best"},
      {"rar5_la_win32.rar", 1, "test.bin", 1200, 361, "normal"},
      {"rar_sokolow_testfile.rar3.rar", 0, "testfile.txt", 12, 27, "best"},
      {"rar_sokolow_testfile.rar5.cbr", 0, "testfile.jpg", 220, 214, "best"},
      {"rar4_la_basic.rar", 0, "test.txt", 20, 20, "stored"},
      {"rar5_la_symlink.rar", 1, "symlink.txt", 8, 0, "stored"},
  };
  for (const auto& c : cases) {
    const auto entries = rar.List(Fixture(c.file));
    // Guards the index below; ASSERT ends the whole test, so the cases after a short listing are
    // not run.
    ASSERT_GT(entries.size(), c.index) << c.file;
    const ListedEntry& e = entries[c.index];
    EXPECT_EQ(e.name, c.name) << c.file;
    EXPECT_EQ(e.size, c.size) << c.file;
    EXPECT_EQ(e.compressedSize, c.packed) << c.file;
    // The same per-thousand ratio, with a guard against dividing by zero. 361 * 1000 / 1200 gives
    // 300, and 27 * 1000 / 12 gives 2250, since a tiny file can grow when packed.
    EXPECT_EQ(e.ratio, c.size ? c.packed * 1000 / c.size : 0) << c.file;
    EXPECT_EQ(e.method, c.method) << c.file;
  }
}

TEST(RarModule, DamagedAndEncryptedArchivesFail) {
  ArchiverLibrary rar("unrar32", "Unrar");
  ArchiveTestFiles files;
  for (const char* name : {"rar5_la_truncated_huff.rar", "rar4_la_encryption_header.rar",
                           "rar_sc_malformed_512byte.rar", "rar5_la_bad_tables.rar"}) {
    const std::string dest = files.Folder(name);
    // Damage and missing passwords both have to surface as a failed command, whatever could be
    // unpacked before.
    EXPECT_NE(rar.Command("-x -o " + Q(Fixture(name)) + Q(dest)), 0) << name;
  }
  // The check must also look beyond the archive's opening bytes, as this file is recognisable but
  // cut short.
  EXPECT_EQ(rar.Check(Fixture("rar5_la_truncated_huff.rar")), 0);
}

TEST(IshModule, AnswersOnlyItsVersion) {
  ArchiverLibrary ish("Ish32", "Ish");
  ASSERT_TRUE(ish.loaded());
  EXPECT_EQ(ish.Version(), 100);
  EXPECT_FALSE(ish.Has(""));
  EXPECT_FALSE(ish.Has("GetRunning"));
}

}  // namespace
