// The LZH module: listing and decoding of real archives of every header
// level and method, hostile names, and archives it writes as lhasa reads
// them.

#include <gtest/gtest.h>
#include <unistd.h>

#include "ArchiveTestFiles.h"
#include "ArchiverLibrary.h"
#include "modules/archivers/support/ArchiveEntry.h"
#include "support/TestSupport.h"

namespace {

// Drives the LZH module through command strings and its exported functions. Reading is tested on
// fixtures of several header levels and methods: the listings are compared with fixed names, the
// decoded text with one reference file. Writing is tested on archives made from the test's source
// folder, which lhasa then tests independently. Other tests cover switches, hostile names, links,
// updates that fail and the self-extracting program. Commands return 0 on success, whereas Check
// returns 0 for an archive it rejects.
std::string Fixture(const std::string& name) {
  return TestSupport::Fixture(QString::fromStdString("archives/" + name)).toStdString();
}

// How many files lhasa tested without error (it exits 0 on what it cannot read).
int LhasaTested(const std::string& archive) {
  std::string output;
  // A failed run gives -1, which no expected count can equal.
  if (RunTool("lhasa", {"t", archive}, &output) != 0)
    return -1;
  int tested = 0;
  // Each search starts one past the last match, so the loop moves on and ends at npos.
  for (size_t at = output.find("- Tested"); at != std::string::npos; at = output.find("- Tested", at + 1))
    ++tested;
  return tested;
}

// Extract runs the same set of switches for every caller and returns the destination folder,
// ending in a separator so that names can be appended. It uses EXPECT because a gtest ASSERT
// cannot return from a function that has a value; after a failure the caller still gets the path
// and fails on the content.
class LhaModule : public ::testing::Test {
protected:
  ArchiverLibrary lha{"Unlha32", "Unlha"};
  ArchiveTestFiles files;
  std::string Extract(const std::string& archive, const std::string& folder, const std::string& names = "") {
    const std::string dest = files.Folder(folder);
    EXPECT_EQ(lha.Command("e -+ -jf0 -jyc -x1 -c1 -jyo -a1 -l1 -gp0 " + Q(archive) + Q(dest) + names), 0) << archive;
    return dest;
  }
};

TEST_F(LhaModule, ExportsCursorModeAndAttribute) {
  ASSERT_TRUE(lha.loaded());
  auto get = reinterpret_cast<int (*)()>(lha.Symbol("GetCursorMode"));
  auto set = reinterpret_cast<int (*)(int)>(lha.Symbol("SetCursorMode"));
  // Checked before use, since calling a symbol that was not found would crash the test program.
  ASSERT_TRUE(get && set && lha.Has("GetAttribute"));
  set(1);
  EXPECT_EQ(get(), 1);
  set(0);
  EXPECT_EQ(get(), 0);
}

TEST_F(LhaModule, ListsEveryHeaderLevel) {
  // The same content packed at header levels 0, 1 and 2 must give one identical listing, folders
  // and links included.
  for (const char* file : {"lzh_la_header0_lh5.lzh", "lzh_la_header1_lh5.lzh", "lzh_la_header2_lh5.lzh"}) {
    const auto entries = lha.List(Fixture(file));
    EXPECT_EQ(Names(entries),
              (std::vector<std::string>{"dir/", "dir2/", "dir2/symlink1", "dir2/symlink2", "file1", "file2"}))
        << file;
    // Compared for equality, so no other attribute bit may be set beside the directory one.
    EXPECT_EQ(entries.at(0).attribute, ARC_ATTRIBUTE_DIRECTORY) << file;
    EXPECT_EQ(entries.at(4).size, 60u) << file;
    EXPECT_EQ(entries.at(4).method, "-lh5-") << file;
    // The ratio is in thousandths and rounded down: 45 bytes packed out of 60 would be 750.
    EXPECT_EQ(entries.at(4).ratio, entries.at(4).compressedSize * 1000 / 60) << file;
  }
  EXPECT_EQ(Names(lha.List(Fixture("lzh_la_header3_lh5.lzh"))),
            (std::vector<std::string>{"dir/", "dir2/", "file1", "file2"}));
  EXPECT_EQ(lha.Count(Fixture("lzh_lhasa_explzh_h2_subdir.lzh")), 3);
  EXPECT_EQ(lha.List(Fixture("lzh_lhasa_amiga_lh4.lzh")).at(0).attributeLetters.substr(0, 4), "--H-");
  EXPECT_EQ(lha.Check(Fixture("lzh_lhasa_truncated.lzh")), 0);
  // A sound archive of another format is rejected as well.
  EXPECT_EQ(lha.Check(Fixture("zip_la_basic_dir_deflate.zip")), 0);
}

TEST_F(LhaModule, DecodesEveryMethodToTheSameText) {
  const std::string reference = ReadFile(Extract(Fixture("lzh_lhasa_explzh_h2_lh5.lzh"), "ref") + "gpl-2");
  // The fixed size keeps an empty or cut reference from matching equally broken results below.
  ASSERT_EQ(reference.size(), 18092u);
  const char* archives[] = {"lzh_lhasa_explzh_h0_lh5.lzh", "lzh_lhasa_explzh_h1_lh5.lzh", "lzh_lhasa_explzh_h2_lh6.lzh",
                            "lzh_lhasa_explzh_h2_lh7.lzh", "lzh_lhasa_unix_h0_lh7.lzh",   "lzh_lhasa_lharc113_lh1.lzh",
                            "lzh_lhasa_os2_h3_lh5.lzh",    "lzh_lhasa_amiga_lh4.lzh"};
  for (const char* archive : archives) {
    // Each archive gets a folder of its own, so the single file in its tree is surely the one just
    // decoded.
    const std::string dest = Extract(Fixture(archive), archive);
    const auto tree = Tree(dest);
    ASSERT_EQ(tree.size(), 1u) << archive;
    // The name is taken from the tree because it differs between archives: one stores GPL-2 in
    // capitals.
    EXPECT_EQ(ReadFile(dest + tree[0]), reference) << archive;
  }
}

// Listings show what the headers store: upper-case MS-DOS names, "../"
// that extraction refuses, UTF-16 names and level-0 Unix times after 2038; and MacLHA's
// MacBinary stream is checked whole while its data fork is extracted.
TEST_F(LhaModule, ListsNamesAndTimesAsStored) {
  EXPECT_EQ(Names(lha.List(Fixture("lzh_lhasa_lharc113_lh1.lzh"))), std::vector<std::string>{"GPL-2"});
  EXPECT_EQ(Names(lha.List(Fixture("lzh_lhasa_unixsep.lzh"))), std::vector<std::string>{"SUBDIR/SUBDIR2/HELLO.TXT"});
  EXPECT_EQ(Names(lha.List(Fixture("lzh_lhasa_dotdot.lzh"))),
            (std::vector<std::string>{"../evil1.txt", "foo/../../evil2.txt"}));
  // UTF-16 names stand beside "______", for what CP932 cannot hold.
  EXPECT_EQ(Names(lha.List(Fixture("lzh_la_filename_utf16.lzh"))),
            (std::vector<std::string>{"ÜÖÄüöä/äöüÄÖÜ.txt", "ÜÖÄüöä/", "ÜÖÄüöä/テスト.txt", "テスト/äöüÄÖÜ.txt",
                                      "テスト/", "äöüÄÖÜ.txt"}));

  std::string bytes = ReadFile(Fixture("lzh_lhasa_unix_h0_lh7.lzh"));
  // These two checks prove that the header is laid out as the patch below assumes: a five-letter
  // name at 22 and the Unix mark at 29, which puts the time at 31.
  ASSERT_EQ(bytes.substr(22, 5), "gpl-2");
  ASSERT_EQ(bytes[29], 'U');
  // This is more than 2147483647, so code that read the field as a signed 32-bit number would get
  // a date before 1970.
  const uint32_t in2040 = 2208988800u;  // 2040-01-01 00:00:00 UTC
  // Stored lowest byte first: 0x83AA7E80 becomes 80 7E AA 83.
  for (int i = 0; i < 4; ++i)
    bytes[31 + i] = static_cast<char>(in2040 >> (8 * i));
  // The header carries its own checksum, the low byte of the sum of the bytes from 2 on, as many
  // as byte 0 says. It must be renewed after the patch or the header no longer matches. Byte 0 is
  // read as unsigned, since a length above 127 could otherwise come out negative.
  unsigned sum = 0;
  for (size_t i = 2; i < 2u + static_cast<unsigned char>(bytes[0]); ++i)
    sum += static_cast<unsigned char>(bytes[i]);
  bytes[1] = static_cast<char>(sum);
  const std::string late = files.Path("late.lzh");
  WriteFile(late, bytes);
  const auto entries = lha.List(late);
  ASSERT_EQ(entries.size(), 1u);
  uint16_t date = 0, time = 0;
  // The expected date comes from the module's own conversion, so it follows the time zone of the
  // machine. The next check therefore looks at the year by itself.
  arc::ToDosDateTime(in2040, date, time);
  EXPECT_EQ(entries[0].date, date);
  // The top seven bits of a DOS date count years from 1980, so 2039 is 59 and 2040 is 60.
  EXPECT_GE(entries[0].date >> 9, 2039 - 1980);  // the last day of 2039 west of Greenwich

  const std::string mac = files.Folder("mac");
  std::string log;
  ASSERT_EQ(lha.Command("e -+ -x1 -c1 -jyo -a1 " + Q(Fixture("lzh_lhasa_maclha_l2_lh5.lzh")) + Q(mac), &log), 0) << log;
  EXPECT_EQ(ReadFile(mac + "gpl-2"), ReadFile(Extract(Fixture("lzh_lhasa_explzh_h2_lh5.lzh"), "ref") + "gpl-2"));
}

TEST_F(LhaModule, SwitchesDecideFoldersHiddenFilesAndOverwrite) {
  const std::string archive = Fixture("lzh_lhasa_explzh_h2_subdir.lzh");
  const std::string flat = files.Folder("flat");
  // Without -x1 the folders of the archive are dropped and the file lands directly in the
  // destination.
  ASSERT_EQ(lha.Command("e -+ -jf0 -jyc -l1 -gp0 " + Q(archive) + Q(flat)), 0);
  EXPECT_EQ(Tree(flat), std::vector<std::string>{"hello.txt"});
  // These 20 bytes cannot be mistaken for the entry's 12, and the file was written just now, so it
  // is newer.
  WriteFile(flat + "hello.txt", "newer than the entry");
  // Keeping the newer file is no error: the command still returns 0. Only with -c1 and -jyo,
  // further down, is it replaced.
  ASSERT_EQ(lha.Command("e -+ -jf0 -jyc -l1 -gp0 " + Q(archive) + Q(flat)), 0);
  EXPECT_EQ(ReadFile(flat + "hello.txt"), "newer than the entry");
  ASSERT_EQ(lha.Command("e -+ -jf0 -jyc -c1 -jyo -l1 -gp0 " + Q(archive) + Q(flat)), 0);
  EXPECT_EQ(ReadFile(flat + "hello.txt").size(), 12u);
  // The Amiga archive's only file carries the hidden attribute.
  const std::string hidden = files.Folder("hidden");
  ASSERT_EQ(lha.Command("e -+ -x1 -c1 -jyo -l1 -gp0 " + Q(Fixture("lzh_lhasa_amiga_lh4.lzh")) + Q(hidden)), 0);
  // Without -a1 the hidden file is skipped silently, again with result 0.
  EXPECT_TRUE(Tree(hidden).empty());
  ASSERT_EQ(lha.Command("e -+ -x1 -c1 -jyo -a1 -l1 -gp0 " + Q(Fixture("lzh_lhasa_amiga_lh4.lzh")) + Q(hidden)), 0);
  EXPECT_EQ(Tree(hidden).size(), 1u);
}

TEST_F(LhaModule, HostileArchivesWriteNothingOutside) {
  for (const char* name : {"lzh_lhasa_dotdot.lzh", "lzh_lhasa_abspath.lzh", "lzh_lhasa_badterm.lzh"}) {
    // The destination is a folder inside one named after the archive, so a file that climbs out by
    // one level is counted there.
    const std::string dest = files.Folder(std::string("h/") + name + "/in");
    EXPECT_NE(lha.Command("e -+ -x1 -c1 -jyo -a1 -l1 -gp0 " + Q(Fixture(name)) + Q(dest)), 0) << name;
    EXPECT_EQ(Tree(files.Path(std::string("h/") + name)).size(), 1u + Tree(dest).size()) << name;
  }
  // An absolute name would land outside the folders counted above, so that path is looked at
  // directly.
  EXPECT_FALSE(Exists("/tmp/absolute_path.txt"));
  const std::string dest = files.Folder("cut");
  EXPECT_NE(lha.Command("e -+ -x1 -c1 -jyo -a1 -l1 -gp0 " + Q(Fixture("lzh_lhasa_truncated.lzh")) + Q(dest)), 0);
  EXPECT_NE(lha.Command("t -+ " + Q(Fixture("lzh_lhasa_truncated.lzh"))), 0);
  // A whole archive passes the same command, which shows that the failure above comes from the
  // damage.
  EXPECT_EQ(lha.Command("t -+ " + Q(Fixture("lzh_lhasa_explzh_h2_lh7.lzh"))), 0);
}

// lhasa and bsdtar store dir2/symlink1 -> ../file1: it stays inside.
TEST_F(LhaModule, RelativeLinksInsideTheDestinationAreMade) {
  for (const char* name : {"lzh_la_header0_lh5.lzh", "lzh_la_header1_lh5.lzh", "lzh_la_header2_lh5.lzh",
                           "lzh_la_lh6.lzh", "lzh_la_lh7.lzh", "lzh_la_withjunk.lzh"}) {
    const std::string dest = files.Folder(name);
    std::string log;
    EXPECT_EQ(lha.Command("x -+ -x1 -c1 -jyo -a1 -l1 -gp0 " + Q(Fixture(name)) + Q(dest), &log), 0) << name << "\n"
                                                                                                    << log;
    char target[64] = {};
    // readlink does not end its result with a zero. The cleared buffer, filled to one byte less
    // than its size, provides it.
    EXPECT_GT(readlink((dest + "dir2/symlink1").c_str(), target, sizeof target - 1), 0) << name;
    EXPECT_STREQ(target, "../file1") << name;
  }
}

TEST_F(LhaModule, WritesArchivesLhaAccepts) {
  // -jm1 and -jm2 both store -lh5-; the other switches each have a method of their own.
  const struct {
    const char* method;
    const char* text;
  } cases[] = {{"-jm0", "-lh0-"}, {"-jm1", "-lh5-"}, {"-jm2", "-lh5-"}, {"-jm3", "-lh6-"}, {"-jm4", "-lh7-"}};
  for (const auto& c : cases) {
    const std::string out = files.Path(std::string("m") + c.method + ".lzh");
    ASSERT_EQ(lha.Command(std::string("u ") + c.method + " -x1 -c1 -a1 -r2 -gp0 " + Q(out) + Q(files.src()) +
                          Q("a.txt") + Q("sub") + Q(".hidden")),
              0)
        << c.method;
    // lhasa counts three files while the listing has four entries, because "sub/" is a folder
    // entry without data.
    EXPECT_EQ(LhasaTested(out), 3) << c.method;
    const auto entries = lha.List(out);
    EXPECT_EQ(Names(entries), (std::vector<std::string>{"a.txt", "sub/", "sub/c.txt", ".hidden"})) << c.method;
    EXPECT_EQ(entries.at(0).method, c.text);
  }
}

TEST_F(LhaModule, AddsUpdatesAndDeletesLeavingTheArchiveWholeOnFailure) {
  const std::string out = files.Path("work.lzh");
  ASSERT_EQ(lha.Command("u -jm2 -x1 -r2 -gp0 " + Q(out) + Q(files.src()) + Q("*.*")), 0);
  // The pattern also takes "sub", which has no dot in its name. The file .hidden stays out, as -a1
  // is not given here.
  EXPECT_EQ(Names(lha.List(out)), (std::vector<std::string>{"a.txt", "b.dat", "sub/", "sub/c.txt"}));
  // Deleting a folder by name removes its entry and everything below it.
  ASSERT_EQ(lha.Command("d -+ -p -gp0 " + Q(out) + Q("sub")), 0);
  EXPECT_EQ(Names(lha.List(out)), (std::vector<std::string>{"a.txt", "b.dat"}));
  const std::string before = ReadFile(out);
  EXPECT_NE(lha.Command("u -jm2 -x1 -gp0 " + Q(out) + Q(files.src()) + Q("missing.txt")), 0);
  EXPECT_NE(lha.Command("d -+ -p -gp0 " + Q(out) + Q("missing.txt")), 0);
  // Compared byte for byte after both failures, so an archive that was merely rewritten with the
  // same entries would not pass.
  EXPECT_EQ(ReadFile(out), before);
  EXPECT_EQ(LhasaTested(out), 2);
  // In CP932 "表" ends in the byte of '\\', which must not split its name.
  const std::string cp932 = files.Path("cp932.lzh");
  // Deleting changes the archive in place, so it works on a copy and the fixture stays as it is.
  WriteFile(cp932, ReadFile(Fixture("lzh_la_filename_cp932.lzh")));
  ASSERT_EQ(lha.Command("d -+ -p -gp0 " + Q(cp932) + Q("表.txt")), 0);
  EXPECT_EQ(Names(lha.List(cp932)), std::vector<std::string>{"漢字.txt"});
}

TEST_F(LhaModule, MakesASelfExtractingProgramInTheDestination) {
  const std::string out = files.Path("pack.lzh");
  ASSERT_EQ(lha.Command("u -jm2 -x1 -r2 -gp0 " + Q(out) + Q(files.src()) + Q("a.txt") + Q("sub")), 0);
  const std::string dest = files.Folder("sfx");
  // The program is named after the archive, pack.lzh giving pack.exe, and goes into the given
  // folder.
  ASSERT_EQ(lha.Command("s -+ -x1 -gw1 " + Q(out) + Q(dest)), 0);
  // The program is still an LZH archive to this module, and no cabinet.
  EXPECT_EQ(Names(lha.List(dest + "pack.exe")), Names(lha.List(out)));
  EXPECT_EQ(ArchiverLibrary("cab32", "Cab").Check(dest + "pack.exe"), 0);
  const std::string run = files.Folder("run");
  ASSERT_EQ(RunTool(dest + "pack.exe", {run}), 0);
  EXPECT_EQ(ReadFile(run + "sub/c.txt"), "deep file\n");
  EXPECT_EQ(ReadFile(run + "a.txt"), ReadFile(files.src() + "a.txt"));
}

}  // namespace
