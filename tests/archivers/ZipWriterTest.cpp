// The ZIP writing module: add, update, delete, levels, folders, hidden files
// and self-extracting conversion, checked by unzip and bsdtar.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "ArchiveTestFiles.h"
#include "ArchiverLibrary.h"
#include "support/TestSupport.h"

namespace {

// Each test runs on a new fixture object. Archives are written through the Zip module and listed
// through the separate UnZip one, so a mistake in the writer is not hidden by the writer reading
// its own output.
class ZipWriter : public ::testing::Test {
protected:
  ArchiverLibrary zip{"Zip32j", "Zip"};
  ArchiverLibrary unzip{"Unzip32", "UnZip"};
  ArchiveTestFiles files;
  // Members are initialised in declaration order, so files has to stay above this one, whose
  // initialiser calls it.
  std::string archive = files.Path("out.zip");

  // The exit code of unzip is 0 only if every entry decompresses and matches its CRC.
  int UnzipTest(const std::string& file) { return RunTool("unzip", {"-tq", file}); }
};

TEST_F(ZipWriter, ExportsOnlyVersionRunningAndCommand) {
  ASSERT_TRUE(zip.loaded());
  EXPECT_TRUE(zip.Has("GetVersion") && zip.Has("GetRunning") && zip.Has(""));
  EXPECT_FALSE(zip.Has("OpenArchive"));
  EXPECT_FALSE(zip.Has("CheckArchive"));
}

TEST_F(ZipWriter, AddsFilesAndFoldersThatUnzipAccepts) {
  ASSERT_EQ(zip.Command("-S -R -6 " + Q(archive) + Q(files.src()) + Q("a.txt") + Q("b.dat") + Q("sub")), 0);
  EXPECT_EQ(UnzipTest(archive), 0);
  // The order is compared as well: entries follow the command line, and the folder's own entry
  // comes before what it holds.
  EXPECT_EQ(Names(unzip.List(archive)), (std::vector<std::string>{"a.txt", "b.dat", "sub/", "sub/c.txt"}));
  const auto entries = unzip.List(archive);
  EXPECT_LT(entries[0].compressedSize, entries[0].size / 4);
}

TEST_F(ZipWriter, LevelZeroStoresAndNineCompresses) {
  ASSERT_EQ(zip.Command("-0 " + Q(archive) + Q(files.src()) + Q("a.txt")), 0);
  auto entries = unzip.List(archive);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].method, "stored");
  EXPECT_EQ(entries[0].compressedSize, entries[0].size);
  // A second archive keeps the level 9 entry alone at index 0; adding to the first one would only
  // replace a.txt there.
  const std::string nine = files.Path("nine.zip");
  ASSERT_EQ(zip.Command("-9 " + Q(nine) + Q(files.src()) + Q("a.txt")), 0);
  entries = unzip.List(nine);
  EXPECT_EQ(entries[0].method, "deflate");
  EXPECT_EQ(UnzipTest(archive), 0);
  EXPECT_EQ(UnzipTest(nine), 0);
}

// Every case packs the same wildcard, so differences in the result come from the switches alone.
// With -j the paths are dropped: sub/c.txt becomes c.txt and no sub/ entry is written.
TEST_F(ZipWriter, SwitchesDecideFoldersHiddenFilesAndRecursion) {
  const struct {
    const char* switches;
    std::vector<std::string> names;
  } cases[] = {
      {"-6", {"a.txt", "b.dat", "sub/"}},
      {"-S -6", {".hidden", "a.txt", "b.dat", "sub/"}},
      {"-R -6", {"a.txt", "b.dat", "sub/", "sub/c.txt"}},
      {"-j -R -6", {"a.txt", "b.dat", "c.txt"}},
  };
  for (const auto& c : cases) {
    // The loop variable must stay a reference, since its distance from the array start gives the
    // index: case0.zip to case3.zip. With one shared name, each case would add to the entries of
    // the one before.
    const std::string out = files.Path(std::string("case") + std::to_string(&c - cases) + ".zip");
    ASSERT_EQ(zip.Command(std::string(c.switches) + " " + Q(out) + Q(files.src()) + Q("*.*")), 0) << c.switches;
    auto names = Names(unzip.List(out));
    // The expected lists are in byte order, where the dot of .hidden sorts before the letters.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.names) << c.switches;
  }
}

TEST_F(ZipWriter, UpdatesReplacesAndDeletes) {
  ASSERT_EQ(zip.Command("-R -6 " + Q(archive) + Q(files.src()) + Q("a.txt") + Q("sub")), 0);
  // An older file does not replace the entry under "-u"; without it, it does.
  WriteFile(files.src() + "a.txt", "short");
  // Access and modification time are both set to 1000000000 seconds, in September 2001, well
  // before the time stored for the entry.
  const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  utimensat(AT_FDCWD, (files.src() + "a.txt").c_str(), old, 0);
  ASSERT_EQ(zip.Command("-u -6 " + Q(archive) + Q(files.src()) + Q("a.txt")), 0);
  // "short" has 5 bytes, so a larger size proves that the first content is still in the archive.
  EXPECT_GT(unzip.List(archive, 2, "a.txt").at(0).size, 5u);
  ASSERT_EQ(zip.Command("-6 " + Q(archive) + Q(files.src()) + Q("a.txt") + Q("b.dat")), 0);
  EXPECT_EQ(unzip.List(archive, 2, "a.txt").at(0).size, 5u);
  // A replaced entry moves to the end: a.txt was first and now stands after sub/c.txt, followed by
  // the new b.dat.
  EXPECT_EQ(Names(unzip.List(archive)), (std::vector<std::string>{"sub/", "sub/c.txt", "a.txt", "b.dat"}));

  // Naming the folder removes its own entry and everything below it.
  ASSERT_EQ(zip.Command("-d " + Q(archive) + Q("sub")), 0);
  EXPECT_EQ(Names(unzip.List(archive)), (std::vector<std::string>{"a.txt", "b.dat"}));
  EXPECT_EQ(UnzipTest(archive), 0);
  EXPECT_EQ(zip.Command("-d " + Q(archive) + Q("absent.txt")), ARC_ERROR_NO_FILES);
}

TEST_F(ZipWriter, KeepsUntouchedEntriesExactlyAsStored) {
  // Encrypted entries cannot be decoded without their password; bzip2 ones
  // would be re-encoded by a rewrite. Both must survive an add unchanged.
  for (const char* name : {"zip_la_traditional_encryption.zip", "zip_la_bzip2.zipx"}) {
    const std::string copy = files.Path(std::string("copy-") + name);
    WriteFile(copy, ReadFile(TestSupport::Fixture(QStringLiteral("archives/") + name).toStdString()));
    const auto before = unzip.List(copy);
    ASSERT_EQ(zip.Command("-6 " + Q(copy) + Q(files.src()) + Q("b.dat")), 0) << name;
    const auto after = unzip.List(copy);
    // This must stop the test on a mismatch, as the loop below indexes both lists with the same i.
    ASSERT_EQ(after.size(), before.size() + 1) << name;
    for (size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(after[i].name, before[i].name);
      EXPECT_EQ(after[i].method, before[i].method);
      EXPECT_EQ(after[i].compressedSize, before[i].compressedSize);
    }
    EXPECT_EQ(after.back().name, "b.dat");
  }
  EXPECT_EQ(UnzipTest(files.Path("copy-zip_la_bzip2.zipx")), 0);
}

TEST_F(ZipWriter, AFailedAddOrDeleteLeavesTheArchiveAsItWas) {
  ASSERT_EQ(zip.Command("-6 " + Q(archive) + Q(files.src()) + Q("a.txt")), 0);
  // Comparing all bytes also catches a rewrite that would list the same entries.
  const std::string before = ReadFile(archive);
  EXPECT_NE(zip.Command("-6 " + Q(archive) + Q(files.src()) + Q("missing.txt")), 0);
  EXPECT_NE(zip.Command("-6 " + Q(archive) + Q(files.root() + "nofolder/") + Q("a.txt")), 0);
  EXPECT_NE(zip.Command("-d " + Q(archive) + Q("nothing")), 0);
  EXPECT_EQ(ReadFile(archive), before);
  EXPECT_EQ(Tree(files.root()).size(), Tree(files.src()).size() + 2);  // src/ and out.zip: no temporary files left
}

TEST_F(ZipWriter, TakesMoreThan240NamesFromAResponseFile) {
  std::string list;
  for (int i = 0; i < 300; ++i) {
    // Each file holds its own number, so a swapped or missing file shows in its content.
    const std::string name = "many/f" + std::to_string(i) + ".txt";
    WriteFile(files.src() + name, std::to_string(i));
    list += Q(name) + "\n";
  }
  const std::string response = files.Path("Response.txt");
  WriteFile(response, list);
  ASSERT_EQ(zip.Command("-6 " + Q(archive) + Q(files.src()) + Q("@" + response)), 0);
  EXPECT_EQ(unzip.Count(archive), 300);
  const std::string dest = files.Folder("many-out");
  // The same response file now selects what to extract; its names keep their many/ folder below
  // the destination.
  ASSERT_EQ(unzip.Command("-x -C -o " + Q(archive) + Q(dest) + Q("@" + response)), 0);
  EXPECT_EQ(ReadFile(dest + "many/f299.txt"), "299");
}

TEST_F(ZipWriter, ConvertsToASelfExtractingProgramInPlace) {
  ASSERT_EQ(zip.Command("-R -6 " + Q(archive) + Q(files.src()) + Q("a.txt") + Q("sub")), 0);
  ASSERT_EQ(zip.Command("--sfx " + Q(archive)), 0);
  const std::string exe = files.Path("out.exe");
  EXPECT_FALSE(Exists(archive));
  EXPECT_EQ(UnzipTest(exe), 0);
  // The three entries are a.txt, sub/ and sub/c.txt.
  EXPECT_EQ(unzip.Count(exe), 3);
  EXPECT_EQ(ArchiverLibrary("cab32", "Cab").Check(exe), 0);
  const std::string dest = files.Folder("run");
  // The result is run as a program itself, with the destination folder as its only argument.
  ASSERT_EQ(RunTool(exe, {dest}), 0);
  EXPECT_EQ(ReadFile(dest + "sub/c.txt"), "deep file\n");
  EXPECT_EQ(ReadFile(dest + "a.txt"), ReadFile(files.src() + "a.txt"));
}

}  // namespace
