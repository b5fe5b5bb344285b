// The tar-family module: listing and types of real archives, extraction in
// its dialect, and archives it writes as bsdtar reads them.

#include <gtest/gtest.h>

#include "ArchiveTestFiles.h"
#include "ArchiverLibrary.h"
#include "support/TestSupport.h"

namespace {

std::string Fixture(const std::string& name) {
  return TestSupport::Fixture(QString::fromStdString("archives/" + name)).toStdString();
}

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

class TarModule : public ::testing::Test {
protected:
  ArchiverLibrary tar{"Tar32", "Tar"};
  ArchiveTestFiles files;
  int ArchiveType(const std::string& file) {
    auto type = reinterpret_cast<int (*)(const char*)>(tar.Symbol("GetArchiveType"));
    return type ? type(file.c_str()) : -1;
  }
  std::string BsdtarList(const std::string& file) {
    std::string out;
    EXPECT_EQ(RunTool("bsdtar", {"-tf", file}, &out), 0) << out;
    return out;
  }
};

TEST_F(TarModule, ListsAndTypesEveryCompression) {
  const struct {
    const char* file;
    int type;
    std::vector<std::string> names;
  } cases[] = {
      {"tar_la_gtar_1.tar", ARC_TAR_TYPE_TAR, {Repeat("1234567890", 20), Repeat("abcdefghij", 20)}},
      {"tar_la_extract.tar.gz", ARC_TAR_TYPE_GZIP, {"file1", "file2"}},
      {"tar_la_extract.tar.bz2", ARC_TAR_TYPE_BZIP2, {"file1", "file2"}},
      {"tar_la_extract.tar.Z", ARC_TAR_TYPE_COMPRESS, {"file1", "file2"}},
      {"tar_la_compat_gzip_1.tgz", ARC_TAR_TYPE_GZIP, {"f1", "f2", "f3", "d1/f1", "d1/f2", "d1/f3"}},
  };
  for (const auto& c : cases) {
    const auto entries = tar.List(Fixture(c.file), 0);
    EXPECT_EQ(Names(entries), c.names) << c.file;
    EXPECT_EQ(tar.Count(Fixture(c.file)), static_cast<int>(c.names.size())) << c.file;
    EXPECT_EQ(ArchiveType(Fixture(c.file)), c.type) << c.file;
    EXPECT_EQ(tar.Check(Fixture(c.file)), 1) << c.file;
  }
  const auto entries = tar.List(Fixture("tar_la_extract.tar.gz"), 0);
  EXPECT_EQ(entries[0].size, 19u);
  EXPECT_EQ(entries[0].attributeLetters.substr(0, 4), "A---");
  for (const char* name : {"zip_la_basic_dir_deflate.zip", "cab_la_mszip.cab"}) {
    EXPECT_EQ(tar.Check(Fixture(name)), 0) << name;
    EXPECT_EQ(ArchiveType(Fixture(name)), ARC_TAR_TYPE_NONE) << name;
  }
}

TEST_F(TarModule, ExtractsWithFoldersOrFlatAndKeepsFilesWithQ) {
  const std::string archive = Fixture("tar_la_compat_gzip_1.tgz");
  const std::string kept = files.Folder("kept");
  ASSERT_EQ(tar.Command("--use-directory=1 -x -f " + Q(archive) + Q(kept)), 0);
  EXPECT_EQ(Tree(kept), (std::vector<std::string>{"d1/", "d1/f1", "d1/f2", "d1/f3", "f1", "f2", "f3"}));
  const std::string flat = files.Folder("flat");
  ASSERT_EQ(tar.Command("--use-directory=0 -x -f " + Q(archive) + Q(flat) + Q("d1/f2")), 0);
  EXPECT_EQ(Tree(flat), std::vector<std::string>{"f2"});
  WriteFile(flat + "f2", "mine");
  ASSERT_EQ(tar.Command("--use-directory=0 -q -x -f " + Q(archive) + Q(flat) + Q("d1/f2")), 0);
  EXPECT_EQ(ReadFile(flat + "f2"), "mine");
  ASSERT_EQ(tar.Command("--use-directory=0 -x -f " + Q(archive) + Q(flat) + Q("d1/f2")), 0);
  EXPECT_NE(ReadFile(flat + "f2"), "mine");
}

TEST_F(TarModule, TheZipSlipArchiveWritesNothingOutside) {
  const std::string dest = files.Folder("a/b/c");
  EXPECT_EQ(tar.Command("--use-directory=1 -x -f " + Q(Fixture("tar_snyk_zip-slip.tar")) + Q(dest)), ARC_ERROR_UNSAFE_NAME);
  EXPECT_EQ(Tree(files.Path("a")), (std::vector<std::string>{"b/", "b/c/", "b/c/good.txt"}));
}

TEST_F(TarModule, WritesArchivesBsdtarReads) {
  const struct {
    const char* switches;
    const char* name;
    int type;
  } cases[] = {
      {"-c -f", "plain.tar", ARC_TAR_TYPE_TAR},
      {"-z9 -c -f", "packed.tgz", ARC_TAR_TYPE_GZIP},
      {"-B9 -c -f", "packed.tar.bz2", ARC_TAR_TYPE_BZIP2},
      {"-g -z6 -c -f", "gnu.tgz", ARC_TAR_TYPE_GZIP},
  };
  for (const auto& c : cases) {
    const std::string out = files.Path(c.name);
    ASSERT_EQ(tar.Command(std::string("--use-directory=1 -AH ") + c.switches + " " + Q(out) + Q(files.src()) + Q("a.txt") +
                          Q("sub") + Q(".hidden")),
              0)
        << c.switches;
    EXPECT_EQ(ArchiveType(out), c.type) << c.switches;
    EXPECT_EQ(BsdtarList(out), "a.txt\nsub/\nsub/c.txt\n.hidden\n") << c.switches;
  }
}

TEST_F(TarModule, AddsToAnExistingArchiveAndLeavesOutHiddenFilesWithoutAH) {
  const std::string out = files.Path("grow.tar");
  ASSERT_EQ(tar.Command("--use-directory=1 -c -f " + Q(out) + Q(files.src()) + Q("a.txt")), 0);
  ASSERT_EQ(tar.Command("--use-directory=1 -r -f " + Q(out) + Q(files.src()) + Q("*")), 0);
  EXPECT_EQ(BsdtarList(out), "a.txt\nb.dat\nsub/\nsub/c.txt\n");
  ASSERT_EQ(tar.Command("--use-directory=0 -c -f " + Q(out) + Q(files.src()) + Q("sub")), 0);
  EXPECT_EQ(BsdtarList(out), "c.txt\n");
}

TEST_F(TarModule, AddsToAnArchiveWhoseNamesAreNotUtf8) {
  // One byte of the pax name changed: the name is neither UTF-8 nor CP932,
  // which once crashed libarchive's writer when the entry was copied.
  std::string bytes = ReadFile(Fixture("tar_la_pax_filename_encoding.tar"));
  ASSERT_GT(bytes.size(), 3698u);
  bytes[3698] = '\x1e';
  const std::string out = files.Path("odd.tar");
  WriteFile(out, bytes);
  ASSERT_EQ(tar.Command("--use-directory=1 -r -f " + Q(out) + Q(files.src()) + Q("a.txt")), 0);
  const std::string listing = BsdtarList(out);
  EXPECT_NE(listing.find("a.txt"), std::string::npos) << listing;
  EXPECT_EQ(tar.Count(out), 3);
}

TEST_F(TarModule, TheStubBeforeATarArchiveExtractsIt) {
  const std::string out = files.Path("pack.tgz");
  ASSERT_EQ(tar.Command("--use-directory=1 -z9 -c -f " + Q(out) + Q(files.src()) + Q("a.txt") + Q("sub")), 0);
  // What the driver makes of a TAR archive: the stub followed by its bytes.
  const std::string exe = files.Path("pack.exe");
  WriteFile(exe, ReadFile(TestSupport::BuildPath("lib/kivo/sfx/kmtarsef.exe").toStdString()) + ReadFile(out));
  ASSERT_EQ(RunTool("chmod", {"755", exe}), 0);
  const std::string run = files.Folder("run");
  ASSERT_EQ(RunTool(exe, {run}), 0);
  EXPECT_EQ(Tree(run), (std::vector<std::string>{"a.txt", "sub/", "sub/c.txt"}));
  // The stub alone has nothing to extract.
  EXPECT_NE(RunTool(TestSupport::BuildPath("lib/kivo/sfx/kmtarsef.exe").toStdString(), {run}), 0);
}

}  // namespace
