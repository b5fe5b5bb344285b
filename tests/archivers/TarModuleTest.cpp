// The tar-family module: listing and types of real archives, extraction in
// its dialect, and archives it writes as bsdtar reads them.

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include "ArchiveTestFiles.h"
#include "ArchiverLibrary.h"
#include "support/TestSupport.h"

namespace {

// Exercises the tar module in both directions: it reads fixtures and archives made by outside
// tools, and other tools read what it writes. The TarModule fixture gives every test the loaded
// module and an ArchiveTestFiles object, whose src() folder supplies the files to pack. Most tests
// build or pick an archive, run a command string on it, then compare the return code, the log and
// the resulting folder tree. Hostile and damaged input is made on the spot with symlink, gzip,
// python3 or GzipMember, so the tests need those tools and bsdtar on the machine.
std::string Fixture(const std::string& name) {
  return TestSupport::Fixture(QString::fromStdString("archives/" + name)).toStdString();
}

// Builds the long names of the listing test: a ten-letter piece taken 20 times gives 200
// characters, more than the 100-byte name field of a plain tar header.
std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i)
    out += piece;
  return out;
}

// Bits of the flag byte, the fourth in a gzip header. The format says that a reserved bit must be
// zero, so a reader has to refuse a member that sets one.
enum GzipFlag : unsigned char { kHeaderCrc = 0x02, kExtra = 0x04, kName = 0x08, kComment = 0x10, kReserved = 0x20 };

// A gzip member: a header with the fields flags asks for, then body (the
// deflate data and the trailer); badHeaderCrc spoils the header's CRC.
std::string GzipMember(unsigned char flags, const std::string& name, const std::string& body,
                       bool badHeaderCrc = false) {
  // The fixed part is 3 + 1 + 4 + 2 = 10 bytes, with a zero time stamp. The lengths are passed
  // explicitly because a plain C string would stop at the first NUL.
  std::string member =
      std::string("\x1f\x8b\x08", 3) + static_cast<char>(flags) + std::string(4, '\0') + std::string("\x00\x03", 2);
  // The format fixes the order of the optional fields: extra, name, comment, header CRC. The extra
  // field is a little-endian length of 6 and one subfield of 2 + 2 + 2 bytes, 8 in all. The
  // literal is split before AB because the escape \x00 would otherwise swallow those letters as
  // hex digits.
  if (flags & kExtra)
    member += std::string(
        "\x06\x00"
        "AB\x02\x00xy",
        8);
  // The name runs up to its NUL, so the caller's text must not contain one.
  if (flags & kName)
    member += name + '\0';
  if (flags & kComment)
    member += std::string("a comment") + '\0';
  // This step has to come last, since the CRC covers every header byte before it. Only the low 16
  // bits of the CRC-32 are stored; flipping bit 0 is enough to make them wrong.
  if (flags & kHeaderCrc) {
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(member.data()), static_cast<uInt>(member.size())) ^
                      (badHeaderCrc ? 1 : 0);
    // Low byte first: a value ending in 0x1234 is written as 34 12.
    member += static_cast<char>(crc & 0xff);
    member += static_cast<char>((crc >> 8) & 0xff);
  }
  return member + body;
}

// GoogleTest builds a new object for each test, so no test sees the files or the module state of
// another.
class TarModule : public ::testing::Test {
protected:
  ArchiverLibrary tar{"Tar32", "Tar"};
  ArchiveTestFiles files;
  // Looks the function up by name and gives -1 when the module lacks it, so the comparison fails
  // instead of a null pointer being called.
  int ArchiveType(const std::string& file) {
    auto type = reinterpret_cast<int (*)(const char*)>(tar.Symbol("GetArchiveType"));
    return type ? type(file.c_str()) : -1;
  }
  // Reads the archive with a separate program, so an error shared by the module's own writer and
  // reader cannot hide. A failing bsdtar is recorded but does not stop the test; the caller still
  // gets the output so far.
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
  // Listing, count, type and check are separate calls into the module, and all four have to agree
  // on the same file.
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
  // Archives of other formats have to be turned away by both the check and the type query, even
  // though they are sound files.
  for (const char* name : {"zip_la_basic_dir_deflate.zip", "cab_la_mszip.cab"}) {
    EXPECT_EQ(tar.Check(Fixture(name)), 0) << name;
    EXPECT_EQ(ArchiveType(Fixture(name)), ARC_TAR_TYPE_NONE) << name;
  }
}

// libarchive neither checks a gzip member's CRC nor reads on past the tar's
// end blocks: damage there must still fail the check, the test and an add,
// while the listing keeps the entries it could read.
TEST_F(TarModule, ADamagedGzipStreamFailsTheCheckAndTheTestButListsWhatItHolds) {
  const std::string sound = ReadFile(Fixture("tar_la_compat_gzip_1.tgz"));
  const std::vector<std::string> names = {"f1", "f2", "f3", "d1/f1", "d1/f2", "d1/f3"};
  std::string wrongCrc = sound;
  // A gzip member ends with a 4-byte CRC and a 4-byte length, so the eighth byte from the end is
  // the lowest byte of the CRC. The packed data itself stays intact.
  wrongCrc[wrongCrc.size() - 8] = static_cast<char>(wrongCrc[wrongCrc.size() - 8] ^ 0x01);
  // The listed field says how many of the leading names must survive: half the file still yields
  // f1, f2 and f3. Cutting 20 bytes takes the 8-byte trailer and 12 bytes of packed data, which
  // costs no entry.
  const struct {
    const char* damage;
    std::string bytes;
    size_t listed;
  } cases[] = {
      {"cut in half", sound.substr(0, sound.size() / 2), 3},
      {"cut after the tar's end blocks", sound.substr(0, sound.size() - 20), 6},
      {"wrong CRC in the trailer", wrongCrc, 6},
  };
  for (const auto& c : cases) {
    const std::string archive = files.Path("damaged.tgz");
    WriteFile(archive, c.bytes);
    EXPECT_EQ(tar.Check(archive), 0) << c.damage;
    EXPECT_EQ(tar.Count(archive), static_cast<int>(c.listed)) << c.damage;
    EXPECT_EQ(Names(tar.List(archive, 0)), std::vector<std::string>(names.begin(), names.begin() + c.listed))
        << c.damage;
    std::string log;
    EXPECT_EQ(tar.Command("-t -f " + Q(archive) + Q(files.Folder("test")), &log), ARC_ERROR_BROKEN) << c.damage;
    // The message has to point at the compression layer, since the tar inside may look complete.
    EXPECT_NE(log.find("gzip"), std::string::npos) << c.damage << ": " << log;
    // Adding would copy the damage into a new archive that reads as sound.
    EXPECT_EQ(tar.Command("--use-directory=1 -r -f " + Q(archive) + Q(files.src()) + Q("b.dat")), ARC_ERROR_NOT_ARCHIVE)
        << c.damage;
    // The refused add must leave the archive byte for byte as it was.
    EXPECT_EQ(ReadFile(archive), c.bytes) << c.damage;
  }
}

// Concatenated gzip members read as one stream; a single gzip file lists
// under the name and time its header keeps.
TEST_F(TarModule, ReadsGzipStreamsOfSeveralMembers) {
  const std::string tarFile = files.Path("plain.tar");
  ASSERT_EQ(RunTool("bsdtar", {"-cf", tarFile, "-C", files.src(), "a.txt", "b.dat", "sub"}), 0);
  const std::string bytes = ReadFile(tarFile);
  // 5000 is not a multiple of tar's 512-byte block (9 * 512 = 4608), so the second member starts
  // in the middle of a block and the reader has to carry on seamlessly.
  WriteFile(files.Path("head"), bytes.substr(0, 5000));
  WriteFile(files.Path("tail"), bytes.substr(5000));
  // gzip replaces each file with a .gz of the same name, which the next lines read.
  ASSERT_EQ(RunTool("gzip", {files.Path("head"), files.Path("tail")}), 0);
  const std::string joined = files.Path("joined.tgz");
  WriteFile(joined, ReadFile(files.Path("head.gz")) + ReadFile(files.Path("tail.gz")));
  const std::vector<std::string> names = {"a.txt", "b.dat", "sub/", "sub/c.txt"};
  EXPECT_EQ(tar.Check(joined), 1);
  EXPECT_EQ(Names(tar.List(joined, 0)), names);
  const std::string dest = files.Folder("joined");
  ASSERT_EQ(tar.Command("--use-directory=1 -x -f " + Q(joined) + Q(dest)), 0);
  EXPECT_EQ(ReadFile(dest + "a.txt"), ReadFile(files.src() + "a.txt"));
  EXPECT_EQ(ReadFile(dest + "sub/c.txt"), "deep file\n");

  const std::string note = files.Path("note.txt");
  WriteFile(note, "a note\n");
  // The time is set before packing because gzip copies the file's modification time into the
  // header. An even second is used, as the listing stores seconds in steps of two.
  ASSERT_EQ(RunTool("touch", {"-d", "2021-03-04 05:06:08", note}), 0);
  ASSERT_EQ(RunTool("gzip", {note}), 0);
  const std::string single = note + ".gz";
  EXPECT_EQ(tar.Check(single), 1);
  EXPECT_EQ(ArchiveType(single), ARC_TAR_TYPE_GZIP_FILE);
  const auto entries = tar.List(single, 0);
  ASSERT_EQ(Names(entries), std::vector<std::string>{"note.txt"});
  // DOS layout, with the year counted from 1980: 41 * 512 + 3 * 32 + 4 = 21092.
  EXPECT_EQ(entries[0].date, ((2021 - 1980) << 9) | (3 << 5) | 4);
  // Eight seconds are stored as 4: 5 * 2048 + 6 * 32 + 4 = 10436.
  EXPECT_EQ(entries[0].time, (5 << 11) | (6 << 5) | 4);
}

// Every optional header field, in the first member and in a later one; a
// header that fails its own CRC or sets a reserved flag is damage.
TEST_F(TarModule, ReadsEveryGzipHeaderFieldAndChecksTheHeaderCrc) {
  const std::string note = files.Path("note.txt");
  WriteFile(note, "a note\n");
  ASSERT_EQ(RunTool("gzip", {note}), 0);
  const std::string made = ReadFile(note + ".gz");
  // The cut below only works if the name is the sole optional field, so anything else stops the
  // test here.
  ASSERT_EQ(made[3], static_cast<char>(kName));
  // The search starts behind the 10 fixed bytes, which may hold zeros of their own. For note.txt
  // the NUL is at offset 18, so the packed data and trailer begin at 19.
  const std::string body = made.substr(made.find('\0', 10) + 1);
  const unsigned char every = kHeaderCrc | kExtra | kName | kComment;
  // A null name marks a case where only the check counts. With several members the first one's
  // name is listed, and without any name the entry appears as "data". Spoiling just the second
  // header must still fail the check, so it has to read past the first member.
  const struct {
    const char* what;
    std::string bytes;
    const char* listed;
    int check;
  } cases[] = {
      {"every field", GzipMember(every, "every.txt", body), "every.txt", 1},
      {"every field in the second member", GzipMember(kName, "first.txt", body) + GzipMember(every, "second.txt", body),
       "first.txt", 1},
      {"no name", GzipMember(kExtra, "", body), "data", 1},
      {"a wrong header CRC", GzipMember(every, "every.txt", body, true), nullptr, 0},
      {"a wrong header CRC in the second member",
       GzipMember(kName, "first.txt", body) + GzipMember(every, "second.txt", body, true), nullptr, 0},
      {"a reserved flag", GzipMember(kName | kReserved, "every.txt", body), nullptr, 0},
  };
  for (const auto& c : cases) {
    const std::string file = files.Path("member.txt.gz");
    WriteFile(file, c.bytes);
    EXPECT_EQ(tar.Check(file), c.check) << c.what;
    if (c.listed) {
      EXPECT_EQ(Names(tar.List(file, 0)), std::vector<std::string>{c.listed}) << c.what;
    }
  }
}

TEST_F(TarModule, ExtractsWithFoldersOrFlatAndKeepsFilesWithQ) {
  const std::string archive = Fixture("tar_la_compat_gzip_1.tgz");
  const std::string kept = files.Folder("kept");
  // The folder switch decides whether stored paths are kept: 1 rebuilds d1, while 0 further down
  // writes only the last part of the name.
  ASSERT_EQ(tar.Command("--use-directory=1 -x -f " + Q(archive) + Q(kept)), 0);
  EXPECT_EQ(Tree(kept), (std::vector<std::string>{"d1/", "d1/f1", "d1/f2", "d1/f3", "f1", "f2", "f3"}));
  const std::string flat = files.Folder("flat");
  // The pattern is compared with the full stored path, although the file lands without its folder.
  ASSERT_EQ(tar.Command("--use-directory=0 -x -f " + Q(archive) + Q(flat) + Q("d1/f2")), 0);
  EXPECT_EQ(Tree(flat), std::vector<std::string>{"f2"});
  WriteFile(flat + "f2", "mine");
  ASSERT_EQ(tar.Command("--use-directory=0 -q -x -f " + Q(archive) + Q(flat) + Q("d1/f2")), 0);
  EXPECT_EQ(ReadFile(flat + "f2"), "mine");
  // Repeating the command without -q shows that the switch kept the file, not some general refusal
  // to overwrite.
  ASSERT_EQ(tar.Command("--use-directory=0 -x -f " + Q(archive) + Q(flat) + Q("d1/f2")), 0);
  EXPECT_NE(ReadFile(flat + "f2"), "mine");
}

TEST_F(TarModule, TheZipSlipArchiveWritesNothingOutside) {
  // The destination lies three levels deep so that names climbing one or two levels still land
  // where the tree check can see them.
  const std::string dest = files.Folder("a/b/c");
  EXPECT_EQ(tar.Command("--use-directory=1 -x -f " + Q(Fixture("tar_snyk_zip-slip.tar")) + Q(dest)),
            ARC_ERROR_UNSAFE_NAME);
  // Listing starts at the outer folder to catch strays beside the destination. The harmless entry
  // is extracted even though the command as a whole reports an error.
  EXPECT_EQ(Tree(files.Path("a")), (std::vector<std::string>{"b/", "b/c/", "b/c/good.txt"}));
}

// Every tar writes "./" first for "-C dir ."; that is the destination.
TEST_F(TarModule, TheDotEntryOfEveryTarIsTheDestination) {
  const std::string source = files.Folder("tree");
  WriteFile(source + "sub/one.txt", "one\n");
  const std::string gnu = files.Path("gnu.tar"), bsd = files.Path("bsd.tar");
  ASSERT_EQ(RunTool("tar", {"-C", source, "-cf", gnu, "."}), 0);
  ASSERT_EQ(RunTool("bsdtar", {"-C", source, "-cf", bsd, "."}), 0);
  for (const std::string& archive : {gnu, bsd, Fixture("tar_la_compat_mac-2.tar.Z")}) {
    // The number is the length of the archive's path, which the last check computes again to find
    // the same folder.
    const std::string dest = files.Folder("out" + std::to_string(archive.size()));
    std::string log;
    EXPECT_EQ(tar.Command("--use-directory=1 -x -f " + Q(archive) + Q(dest), &log), 0) << archive << "\n" << log;
    EXPECT_EQ(log.find("unsafe"), std::string::npos) << log;
  }
  EXPECT_EQ(ReadFile(files.Path("out" + std::to_string(gnu.size())) + "/sub/one.txt"), "one\n");
}

// Relative links that stay inside are made, in any order, while links that
// step out, directly or through a link planted by an earlier entry, are
// refused and named in the log.
TEST_F(TarModule, RelativeLinksInsideAreMadeAndEscapesRefused) {
  const std::string source = files.Folder("links");
  WriteFile(source + "file1", "target\n");
  WriteFile(source + "dir2/keep", "x");
  // A link's target counts from the folder the link is in, so ../file1 in dir2 means the file1
  // beside dir2.
  ASSERT_EQ(symlink("../file1", (source + "dir2/symlink1").c_str()), 0);
  // A link to a link, whose path steps out of dir2 and back in while staying within the
  // destination.
  ASSERT_EQ(symlink("../dir2/symlink1", (source + "dir2/chain").c_str()), 0);
  const std::string good = files.Path("good.tar");
  // Packing dir2 first puts the links ahead of file1, so they arrive before the file they lead to
  // exists.
  ASSERT_EQ(RunTool("bsdtar", {"-C", source, "-cf", good, "dir2", "file1"}), 0);
  const std::string dest = files.Folder("good");
  std::string log;
  ASSERT_EQ(tar.Command("--use-directory=1 -x -f " + Q(good) + Q(dest), &log), 0) << log;
  EXPECT_EQ(ReadFile(dest + "dir2/chain"), "target\n");

  const std::string evil = files.Folder("evil");
  ASSERT_EQ(symlink(".", (evil + "here").c_str()), 0);
  // Taken as text, here/.. cancels out to the folder itself. Followed through the link here, which
  // points to ".", it ends one level above, so a check on the text alone would let it pass.
  ASSERT_EQ(symlink("here/..", (evil + "up").c_str()), 0);
  ASSERT_EQ(symlink("../../etc", (evil + "out").c_str()), 0);
  const std::string hostile = files.Path("evil.tar");
  // The order matters: here must already be on disk when up is judged.
  ASSERT_EQ(RunTool("bsdtar", {"-C", evil, "-cf", hostile, "here", "up", "out"}), 0);
  const std::string into = files.Folder("a/into");
  WriteFile(into + "out", "mine");  // a refused link costs no file
  EXPECT_EQ(tar.Command("--use-directory=1 -x -f " + Q(hostile) + Q(into), &log), ARC_ERROR_UNSAFE_NAME);
  // The link here stays, since it points inside; up is missing, and nothing appears beside the
  // destination.
  EXPECT_EQ(Tree(files.Path("a")), (std::vector<std::string>{"into/", "into/here", "into/out"}));
  EXPECT_EQ(ReadFile(into + "out"), "mine");
  EXPECT_NE(log.find("link leaves the destination: up -> here/.."), std::string::npos) << log;
  EXPECT_NE(log.find("link leaves the destination: out -> ../../etc"), std::string::npos) << log;
}

// Names with control characters are extracted, but never break a log line.
TEST_F(TarModule, ControlCharactersInNamesAreEscapedInTheLog) {
  const std::string source = files.Folder("odd");
  WriteFile(source + "bell\a", "1");
  WriteFile(source + "two\nlines", "2");
  WriteFile(source + "esc\x1b[31m", "3");
  const std::string archive = files.Path("odd.tar");
  // Naming the files one by one fixes their order in the archive, which the exact log comparison
  // below depends on.
  ASSERT_EQ(RunTool("tar", {"-C", source, "-cf", archive, "bell\a", "two\nlines", "esc\x1b[31m"}), 0);
  const std::string dest = files.Folder("out");
  std::string log;
  ASSERT_EQ(tar.Command("--use-directory=1 -x -f " + Q(archive) + Q(dest), &log), 0);
  // Each control byte becomes \x and two upper-case hex digits, so a newline in a name cannot fake
  // a second log line.
  EXPECT_EQ(log, "extracted: bell\\x07\nextracted: two\\x0Alines\nextracted: esc\\x1B[31m\n");
  // Only the log is escaped; the file on disk keeps its real name.
  EXPECT_EQ(ReadFile(dest + "two\nlines"), "2");
}

// A refused hard link and an over-long name name the entry and the cause.
TEST_F(TarModule, FailuresNameTheEntryAndTheCause) {
  const std::string source = files.Folder("hard");
  WriteFile(source + "big.bin", "shared data\n");
  ASSERT_EQ(link((source + "big.bin").c_str(), (source + "twin").c_str()), 0);
  const std::string archive = files.Path("hard.tar");
  // tar stores the second name of one file as a hard link to the first, so twin carries no data of
  // its own.
  ASSERT_EQ(RunTool("tar", {"-C", source, "-cf", archive, "big.bin", "twin"}), 0);
  const std::string dest = files.Folder("only-twin");
  std::string log;
  // Only twin is selected, so big.bin is not extracted and the link has nothing to attach to.
  // Linking to whatever happened to lie there would be the danger.
  EXPECT_EQ(tar.Command("--use-directory=1 -x -f " + Q(archive) + Q(dest) + Q("twin"), &log), ARC_ERROR_UNSAFE_NAME);
  EXPECT_NE(log.find("hard link to no extracted file: twin -> big.bin"), std::string::npos) << log;
  // A name longer than the file system takes.
  const std::string longName(300, 'l');
  const std::string tooLong = files.Path("long.tar");
  // The archive comes from a script because a file with a 300-character name could not be created
  // on disk to be packed.
  ASSERT_EQ(RunTool("python3", {"-c",
                                "import io,sys,tarfile\nwith tarfile.open(sys.argv[1],'w') as t:\n"
                                " i=tarfile.TarInfo(sys.argv[2]); i.size=1; t.addfile(i, io.BytesIO(b'x'))",
                                tooLong, longName}),
            0);
  const std::string named = files.Folder("long");
  EXPECT_EQ(tar.Command("--use-directory=1 -x -f " + Q(tooLong) + Q(named), &log), ARC_ERROR_WRITE);
  // The exact match covers the system's own reason. It also holds only if Command replaces the log
  // of the earlier run instead of adding to it.
  EXPECT_EQ(log, "cannot write " + longName + ": File name too long\n");
}

// A name that cannot be represented is refused by name, the same for a pax
// name with a NUL byte (every tar cuts it there) as for a ZIP name.
TEST_F(TarModule, NamesWithANulByteAreRefusedLikeZipNames) {
  const std::string pax = files.Path("nul.tar"), zip = files.Path("nul.zip");
  // In the tar, the pax "path" record overrides the placeholder name. In the ZIP, the name is
  // first written with an X and then patched, because zipfile would cut it at a NUL; the
  // replacement has the same length, so the stored offsets still fit.
  const char* script = R"(
import io, sys, tarfile, zipfile
with tarfile.open(sys.argv[1], "w", format=tarfile.PAX_FORMAT) as t:
    for name, extra in (("fine.txt", {}), ("placeholder", {"path": "nul\0../../evil"})):
        info = tarfile.TarInfo(name)
        info.size = 5
        info.pax_headers = extra
        t.addfile(info, io.BytesIO(b"data\n"))
with zipfile.ZipFile(sys.argv[2], "w") as z:
    z.writestr("fine.txt", "data\n")
    z.writestr("nulX../../evil", "data\n")
data = open(sys.argv[2], "rb").read().replace(b"nulX", b"nul\0")
open(sys.argv[2], "wb").write(data)
)";
  ASSERT_EQ(RunTool("python3", {"-c", script, pax, zip}), 0);
  ArchiverLibrary unzip("Unzip32", "UnZip");
  const struct {
    const ArchiverLibrary* module;
    std::string command;
  } cases[] = {
      {&tar, "--use-directory=1 -x -f " + Q(pax)},
      {&unzip, "-x -o " + Q(zip)},
  };
  for (const auto& c : cases) {
    // The loop variable is a reference into the array, so the pointer difference is the case's
    // index: c0 for the tar, c1 for the ZIP.
    const std::string dest = files.Folder("a/b/c" + std::to_string(&c - cases));
    std::string log;
    EXPECT_EQ(c.module->Command(c.command + Q(dest), &log), ARC_ERROR_UNSAFE_NAME) << c.command;
    EXPECT_NE(log.find("skipped, unsafe name: nul\\x00../../evil\n"), std::string::npos) << log;
    // Neither the full name nor the part before the NUL may appear as a file.
    EXPECT_EQ(Tree(dest), std::vector<std::string>{"fine.txt"});
  }
  EXPECT_EQ(Tree(files.Path("a")).size(), 5u);  // b/, b/c0/, b/c0/fine.txt, b/c1/, b/c1/fine.txt
}

TEST_F(TarModule, WritesArchivesBsdtarReads) {
  // Each switch string ends in -f because the archive's path is appended right after it.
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
    ASSERT_EQ(tar.Command(std::string("--use-directory=1 -AH ") + c.switches + " " + Q(out) + Q(files.src()) +
                          Q("a.txt") + Q("sub") + Q(".hidden")),
              0)
        << c.switches;
    EXPECT_EQ(ArchiveType(out), c.type) << c.switches;
    // Entries follow the order of the arguments, and naming a folder brings in its contents behind
    // its own entry.
    EXPECT_EQ(BsdtarList(out), "a.txt\nsub/\nsub/c.txt\n.hidden\n") << c.switches;
  }
}

TEST_F(TarModule, AddsToAnExistingArchiveAndLeavesOutHiddenFilesWithoutAH) {
  const std::string out = files.Path("grow.tar");
  ASSERT_EQ(tar.Command("--use-directory=1 -c -f " + Q(out) + Q(files.src()) + Q("a.txt")), 0);
  // The wildcard matches a.txt again, which is already in the archive. The listing below shows it
  // once, so adding must not duplicate a name.
  ASSERT_EQ(tar.Command("--use-directory=1 -r -f " + Q(out) + Q(files.src()) + Q("*")), 0);
  EXPECT_EQ(BsdtarList(out), "a.txt\nb.dat\nsub/\nsub/c.txt\n");
  // Creating over an existing archive starts afresh: none of the four earlier entries remain, and
  // c.txt loses its folder.
  ASSERT_EQ(tar.Command("--use-directory=0 -c -f " + Q(out) + Q(files.src()) + Q("sub")), 0);
  EXPECT_EQ(BsdtarList(out), "c.txt\n");
}

TEST_F(TarModule, AddsToAnArchiveWhoseNamesAreNotUtf8) {
  // One byte of the pax name changed: the name is neither UTF-8 nor CP932,
  // which once crashed libarchive's writer when the entry was copied.
  std::string bytes = ReadFile(Fixture("tar_la_pax_filename_encoding.tar"));
  // Makes sure that the byte changed next exists.
  ASSERT_GT(bytes.size(), 3698u);
  bytes[3698] = '\x1e';
  const std::string out = files.Path("odd.tar");
  WriteFile(out, bytes);
  ASSERT_EQ(tar.Command("--use-directory=1 -r -f " + Q(out) + Q(files.src()) + Q("a.txt")), 0);
  const std::string listing = BsdtarList(out);
  EXPECT_NE(listing.find("a.txt"), std::string::npos) << listing;
  // The new entry counts too, so the oddly named ones have to survive the rewriting of the
  // archive.
  EXPECT_EQ(tar.Count(out), 3);
}

TEST_F(TarModule, TheStubBeforeATarArchiveExtractsIt) {
  const std::string out = files.Path("pack.tgz");
  ASSERT_EQ(tar.Command("--use-directory=1 -z9 -c -f " + Q(out) + Q(files.src()) + Q("a.txt") + Q("sub")), 0);
  // What the driver makes of a TAR archive: the stub followed by its bytes.
  const std::string exe = files.Path("pack.exe");
  WriteFile(exe, ReadFile(TestSupport::BuildPath("lib/kivo/sfx/kmtarsef.exe").toStdString()) + ReadFile(out));
  // The joined file needs the execute permission before it can be started.
  ASSERT_EQ(RunTool("chmod", {"755", exe}), 0);
  const std::string run = files.Folder("run");
  // The program takes the destination as its single argument and finds the archive in its own
  // file, behind the stub.
  ASSERT_EQ(RunTool(exe, {run}), 0);
  EXPECT_EQ(Tree(run), (std::vector<std::string>{"a.txt", "sub/", "sub/c.txt"}));
  // The stub alone has nothing to extract.
  EXPECT_NE(RunTool(TestSupport::BuildPath("lib/kivo/sfx/kmtarsef.exe").toStdString(), {run}), 0);
}

}  // namespace
