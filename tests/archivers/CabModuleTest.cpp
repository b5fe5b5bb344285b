// The cabinet module: every compression method of real cabinets, hostile
// names, and cabinets it writes as cabextract reads them.

#include <gtest/gtest.h>
#include <unistd.h>

#include "ArchiveTestFiles.h"
#include "ArchiverLibrary.h"
#include "support/TestSupport.h"

namespace {

// Runs the cabinet module through its command strings and its List, Check and Count calls, on
// ready-made cabinets and on ones it writes itself. Each test gets its own CabModule fixture,
// makes its folders and files through the ArchiveTestFiles member, and then judges the result
// code, the log text and what stands on disk. Result codes differ by call: a command that succeeds
// gives 0, while Check gives 0 for a cabinet it rejects. What the module writes is also read back
// by cabextract, or run as a program, so that the module is not its own only judge.
std::string Fixture(const std::string& name) {
  return TestSupport::Fixture(QString::fromStdString("archives/" + name)).toStdString();
}

class CabModule : public ::testing::Test {
protected:
  ArchiverLibrary cab{"cab32", "Cab"};
  ArchiveTestFiles files;
};

// Paths are listed with the cabinet's own '\\' separators.
TEST_F(CabModule, ListsCabinetsOfEveryMethod) {
  // Each row holds the complete list of names in stored order. The method is compared for the
  // first entry only, so the cabinet that mixes three methods expects "mszip", the method of its
  // first file.
  const struct {
    const char* file;
    std::vector<std::string> names;
    const char* method;
  } cases[] = {
      {"cab_la_mszip.cab", {"empty", "zero", "dir1\\file1", "dir2\\file2"}, "mszip"},
      {"cab_la_lzx.cab", {"empty", "zero", "dir1\\file1", "dir2\\file2"}, "lzx"},
      {"cab_la_stored.cab", {"empty", "dir1\\file1", "dir2\\file2"}, "stored"},
      {"cab_mspack_mszip_lzx_qtm.cab", {"mszip.txt", "lzx.txt", "qtm.txt"}, "mszip"},
      {"cab_la_filename_cp932.cab", {"表だよ\\漢字.txt", "表だよ\\一覧表.txt"}, "lzx"},
  };
  for (const auto& c : cases) {
    const auto entries = cab.List(Fixture(c.file), 0);
    EXPECT_EQ(Names(entries), c.names) << c.file;
    // This has to be an ASSERT: entries[0] below would read past the end of an empty vector.
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].method, c.method) << c.file;
    EXPECT_EQ(entries[0].attribute & ARC_ATTRIBUTE_DIRECTORY, 0) << c.file;
  }
  // Entry 1 is "zero". Its 33000 bytes are more than the 32768 that one cabinet data block can
  // hold, so the file runs over a block boundary.
  EXPECT_EQ(cab.List(Fixture("cab_la_mszip.cab"), 0)[1].size, 33000u);
  EXPECT_EQ(cab.Check(Fixture("cab_mspack_bad_signature.cab")), 0);
  // A failed Count is -1, which keeps it apart from a cabinet with 0 entries.
  EXPECT_EQ(cab.Count(Fixture("cab_mspack_partial_shortfile1.cab")), -1);
}

TEST_F(CabModule, ExtractsMsZipLzxAndQuantumData) {
  const std::string dest = files.Folder("all");
  ASSERT_EQ(cab.Command("-x -o " + Q(Fixture("cab_mspack_mszip_lzx_qtm.cab")) + Q(dest)), 0);
  EXPECT_EQ(ReadFile(dest + "mszip.txt").size(), 57u);
  EXPECT_EQ(ReadFile(dest + "lzx.txt").size(), 187u);
  EXPECT_EQ(ReadFile(dest + "qtm.txt").size(), 59u);
  const std::string lzx = files.Folder("lzx");
  // The trailing argument picks one entry by its stored name, separator included. With -j its
  // folder is dropped, so dir2\file2 lands directly in the destination as file2.
  ASSERT_EQ(cab.Command("-x -j -o " + Q(Fixture("cab_la_lzx.cab")) + Q(lzx) + Q("dir2\\file2")), 0);
  EXPECT_EQ(Tree(lzx), std::vector<std::string>{"file2"});
}

TEST_F(CabModule, FollowsACabinetSetIntoItsNextPart) {
  const std::string set = files.Folder("set");
  // Only the first part is named in the command; the module has to find the second one next to it.
  ASSERT_EQ(cab.Command("-x -o -k " + Q(Fixture("test_read_format_cab_multi.p1.cab")) + Q(set)), 0);
  EXPECT_EQ(ReadFile(set + "ones"), std::string(512, '\1'));
  // Without the second part the split file cannot be decoded.
  const std::string alone = files.Path("p1.cab");
  // The copy stands in the test's own folder and under another name, so no next part can be found
  // from it.
  WriteFile(alone, ReadFile(Fixture("test_read_format_cab_multi.p1.cab")));
  const std::string broken = files.Folder("broken");
  EXPECT_EQ(cab.Command("-x -o " + Q(alone) + Q(broken)), ARC_ERROR_CRC);
  // The failed file must not stay behind half written.
  EXPECT_TRUE(Tree(broken).empty());
}

// Opened at its second part, a set still lists and extracts whole.
TEST_F(CabModule, ASetOpenedAtALaterPartFindsTheEarlierOnes) {
  const std::string second = Fixture("test_read_format_cab_multi.p2.cab");
  EXPECT_EQ(Names(cab.List(second, 0)), Names(cab.List(Fixture("test_read_format_cab_multi.p1.cab"), 0)));
  const std::string set = files.Folder("set");
  ASSERT_EQ(cab.Command("-x -o -k " + Q(second) + Q(set)), 0);
  EXPECT_EQ(ReadFile(set + "ones"), std::string(512, '\1'));
}

// Names longer than the format holds are refused before anything is
// written; a cabinet that could not be read back is never reported made.
TEST_F(CabModule, RefusesNamesTheFormatCannotHold) {
  const std::string longName(256, 'n');
  // A folder of 200 bytes, the separator and a file name of 55 bytes make 256, one more than the
  // format holds. The name is split in two because a file system commonly limits a single
  // component to 255 bytes.
  WriteFile(files.src() + longName.substr(0, 200) + "/" + longName.substr(0, 55), "deep\n");
  const std::string out = files.Path("long.cab");
  std::string log;
  EXPECT_EQ(cab.Command("-a -r " + Q(out) + Q(files.src()) + Q(longName.substr(0, 200)), &log), ARC_ERROR_WRITE);
  // The log shows the name with '/', as it was on disk, not with the '\\' that cabinet listings
  // use.
  EXPECT_NE(log.find("name too long for a cabinet (255 bytes at most): " + longName.substr(0, 200) + "/"),
            std::string::npos)
      << log;
  EXPECT_FALSE(Exists(out));
  // The same output path and the same loaded module are used again, so this also shows that the
  // refusal left neither of them unusable.
  ASSERT_EQ(cab.Command("-a " + Q(out) + Q(files.src()) + Q("a.txt")), 0);
  EXPECT_EQ(Names(cab.List(out, 0)), std::vector<std::string>{"a.txt"});
}

TEST_F(CabModule, HostileCabinetsFailWithoutHarm) {
  // The destination lies one level down, so that an entry climbing out by one "../" lands in x,
  // where the loop below sees it.
  const std::string dest = files.Folder("x/y");
  EXPECT_EQ(cab.Command("-x -o " + Q(Fixture("cab_cabextract_dirwalk-vulns.cab")) + Q(dest)), ARC_ERROR_UNSAFE_NAME);
  // Tree gives folders a trailing '/', so the destination itself appears as "y/" and passes too.
  for (const auto& entry : Tree(files.Path("x")))
    EXPECT_EQ(entry.compare(0, 2, "y/"), 0) << entry;
  // A Quantum stream that once looped forever, declaring 4 GiB.
  const std::string loop = files.Folder("loop");
  EXPECT_NE(cab.Command("-x -o " + Q(Fixture("cab_mspack_cve-2014-9556-qtm-infinite-loop.cab")) + Q(loop)), 0);
  EXPECT_TRUE(Tree(loop).empty());
  EXPECT_NE(cab.Command("-x -o " + Q(Fixture("cab_mspack_bad_signature.cab")) + Q(loop)), 0);
}

TEST_F(CabModule, CreatesCabinetsCabextractAccepts) {
  // The log is compared whole, so the empty strings demand silence. The last row asks for LZX: the
  // command succeeds, says that it wrote MSZIP, and the listing agrees.
  const struct {
    const char* switches;
    const char* method;
    const char* log;
  } cases[] = {
      {"-a -r -mz", "mszip", ""},
      {"-a -r -ms", "stored", ""},
      {"-a -r -ml:21", "mszip", "LZX is written as MSZIP\n"},
  };
  for (const auto& c : cases) {
    // The row's index, giving new0.cab, new1.cab and so on. The subtraction works only because c
    // is a reference into the array; a copy would have an unrelated address.
    const std::string out = files.Path(std::string("new") + std::to_string(&c - cases) + ".cab");
    std::string log;
    ASSERT_EQ(cab.Command(std::string(c.switches) + " " + Q(out) + Q(files.src()) + Q("a.txt") + Q("sub"), &log), 0)
        << c.switches;
    EXPECT_EQ(log, c.log);
    std::string output;
    EXPECT_EQ(RunTool("cabextract", {"-t", out}, &output), 0) << output;
    const auto entries = cab.List(out, 0);
    // Naming the folder "sub" brings in its file, but no entry for the folder itself.
    EXPECT_EQ(Names(entries), (std::vector<std::string>{"a.txt", "sub\\c.txt"})) << c.switches;
    EXPECT_EQ(entries.at(0).method, c.method);
  }
  // Attributes come from the files: dot-files are hidden, files without
  // write permission read-only.
  const std::string attributes = files.Path("attributes.cab");
  ASSERT_EQ(RunTool("chmod", {"444", files.src() + "b.dat"}), 0);
  ASSERT_EQ(cab.Command("-a " + Q(attributes) + Q(files.src()) + Q(".hidden") + Q("b.dat")), 0);
  const auto entries = cab.List(attributes, 0);
  ASSERT_EQ(entries.size(), 2u);
  // Only the first four letters are compared: the third place is H for hidden, the fourth R for
  // read-only.
  EXPECT_EQ(entries[0].attributeLetters.substr(0, 4), "A-H-");
  EXPECT_EQ(entries[1].attributeLetters.substr(0, 4), "A--R");
  ASSERT_EQ(RunTool("chmod", {"644", files.src() + "b.dat"}), 0);
}

// No volume sets are written: a cabinet that fits one volume is that
// volume, one that does not is refused whole.
TEST_F(CabModule, VolumeSizeMakesOneVolumeOrNothing) {
  std::string noise;
  // A fixed seed gives the same 8192 bytes on every run, and unsigned arithmetic wraps without
  // harm. The top byte is taken because the low bits of such a generator repeat after a short
  // period. MSZIP cannot shrink these bytes, so the cabinet stays too big for the smallest volume
  // below.
  for (uint32_t x = 12345; noise.size() < 8192;)
    noise += char((x = x * 1103515245u + 12345u) >> 24);
  WriteFile(files.src() + "noise.bin", noise);
  // A well-formed size that is too small gives a write error; zero, an empty value or trailing
  // letters are command errors.
  const struct {
    const char* volume;
    int result;
  } cases[] = {
      {"-v:1423", 0},
      {"-v:4", ARC_ERROR_WRITE},
      {"-v:0", ARC_ERROR_COMMAND},
      {"-v:", ARC_ERROR_COMMAND},
      {"-v:1x", ARC_ERROR_COMMAND},
  };
  for (const auto& c : cases) {
    const std::string out = files.Path("vol" + std::to_string(&c - cases) + ".cab");
    std::string log;
    EXPECT_EQ(
        cab.Command("-a -mz " + std::string(c.volume) + " " + Q(out) + Q(files.src()) + Q("a.txt") + Q("noise.bin"),
                    &log),
        c.result)
        << c.volume << " " << log;
    // The file must exist exactly when the command succeeded, so a refused cabinet leaves nothing
    // behind.
    EXPECT_EQ(access(out.c_str(), F_OK) == 0, c.result == 0) << c.volume;
  }
  std::string output;
  EXPECT_EQ(RunTool("cabextract", {"-t", files.Path("vol0.cab")}, &output), 0) << output;
}

TEST_F(CabModule, MakesASelfExtractingProgramInTheDestination) {
  const std::string out = files.Path("pack.cab");
  ASSERT_EQ(cab.Command("-a -r -mz " + Q(out) + Q(files.src()) + Q("a.txt") + Q("sub")), 0);
  const std::string dest = files.Folder("sfx");
  // The program takes its name from the cabinet: pack.cab becomes pack.exe in the destination.
  ASSERT_EQ(cab.Command("-f " + Q(out) + Q(dest)), 0);
  EXPECT_EQ(Names(cab.List(dest + "pack.exe", 0)), (std::vector<std::string>{"a.txt", "sub\\c.txt"}));
  const std::string run = files.Folder("run");
  // The program takes the folder to unpack into as its argument.
  ASSERT_EQ(RunTool(dest + "pack.exe", {run}), 0);
  EXPECT_EQ(ReadFile(run + "sub/c.txt"), "deep file\n");
  // A destination that does not exist is an error; it is not created.
  EXPECT_EQ(cab.Command("-f " + Q(out) + Q(files.root() + "missing/")), ARC_ERROR_FOLDER);
}

}  // namespace
