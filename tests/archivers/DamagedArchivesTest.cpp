// Cut and bit-flipped copies of real archives of every kind: each module
// lists, checks and extracts them without crashing, and writes nothing
// outside the destination; an archive cut in half fails the check.

#include <gtest/gtest.h>

#include <algorithm>

#include "ArchiveTestFiles.h"
#include "ArchiverLibrary.h"
#include "support/TestSupport.h"

namespace {

// Feeds damaged copies of real archives to the modules. The first test takes each Kind from the
// table, makes cut and altered variants and runs every operation on them; it ignores the result
// codes and asks only that the process survives and that nothing lands beside the destination. The
// second test is stricter: it first proves an archive sound, then cuts it in half and compares the
// two. Archives for the tar module are made there by bsdtar from six generated files, the others
// are fixtures.
struct Kind {
  const char* stem;
  const char* prefix;
  const char* extract;
  const char* fixture;
  const char* extension;
};

// The extract text goes directly before the archive and the destination, so the tar rows must end
// in -f, which takes the archive as its value.
const Kind kKinds[] = {
    {"Unzip32", "UnZip", "-x -o", "zip_la_unzip_test_basic.zip", ".zip"},
    {"Unlha32", "Unlha", "e -x1 -c1 -a1", "lzh_lhasa_explzh_h2_subdir.lzh", ".lzh"},
    {"Unlha32", "Unlha", "e -x1 -c1 -a1", "lzh_lhasa_explzh_h2_lh7.lzh", ".lzh"},
    {"cab32", "Cab", "-x -o", "cab_mspack_mszip_lzx_qtm.cab", ".cab"},
    {"Tar32", "Tar", "--use-directory=1 -x -f", "tar_la_compat_gzip_1.tgz", ".tgz"},
    {"Tar32", "Tar", "--use-directory=1 -x -f", "tar_la_compat_bzip2_1.tbz", ".tbz"},
    {"unrar32", "Unrar", "-x -o", "rar5_la_solid.rar", ".rar"},
    {"unrar32", "Unrar", "-x -o", "rar4_la_windows.rar", ".rar"},
    {"Unarj32j", "Unarj", "x", "arj_sc_method4.arj", ".arj"},
};

TEST(DamagedArchives, NeverCrashOrWriteOutsideTheDestination) {
  for (const Kind& kind : kKinds) {
    // One loaded module serves all variants of its kind, so any state left by one damaged archive
    // is carried into the next.
    ArchiverLibrary module(kind.stem, kind.prefix);
    ASSERT_TRUE(module.loaded()) << kind.stem;
    const std::string original =
        ReadFile(TestSupport::Fixture(QStringLiteral("archives/") + kind.fixture).toStdString());
    ASSERT_FALSE(original.empty()) << kind.fixture;
    std::vector<std::string> variants;
    // Seven cuts, from one eighth to seven eighths. Multiplying before dividing keeps them even:
    // 1000 bytes give 125, 250 and so on up to 875.
    for (int part = 1; part < 8; ++part)
      variants.push_back(original.substr(0, original.size() * part / 8));
    // At most twelve positions, spread over the file. The + 1 keeps the stride above zero for tiny
    // files. With 1000 bytes the stride is 84 and the positions are 7, 91 and so on up to 931.
    for (size_t step = 7; step < original.size(); step += original.size() / 12 + 1) {
      std::string flipped = original;
      // XOR with a nonzero value is sure to change the byte, whatever it was.
      flipped[step] = static_cast<char>(flipped[step] ^ 0x5a);
      // A second byte elsewhere is overwritten, and the modulo keeps it in range: in 1000 bytes,
      // step 91 also hits 637.
      flipped[(step * 7) % flipped.size()] = static_cast<char>(0xff);
      variants.push_back(flipped);
    }
    for (size_t i = 0; i < variants.size(); ++i) {
      // Fresh files for each variant, so that output of an earlier one is not counted again.
      ArchiveTestFiles files;
      const std::string archive = files.Path(std::string("damaged") + kind.extension);
      WriteFile(archive, variants[i]);
      module.Check(archive);
      module.Count(archive);
      module.List(archive, 2 | ARC_OPEN_TOLERANT);
      const std::string dest = files.Folder("box/in");
      module.Command(std::string(kind.extract) + " " + Q(archive) + Q(dest));
      // The box must hold "in/" itself plus what is inside it: 3 entries in the destination make 4
      // in the box. An entry that climbed out by one level would make the left side larger.
      EXPECT_EQ(Tree(files.Path("box")).size(), 1 + Tree(dest).size()) << kind.fixture << " variant " << i;
    }
  }
}

// Six files of text that compresses a few times over, so that half of a
// compressed archive still holds whole entries.
std::vector<std::string> WriteSixFiles(const std::string& folder) {
  std::vector<std::string> names;
  for (int i = 1; i <= 6; ++i) {
    std::string text;
    // 10007 is prime and larger than the line count, so the numbers do not repeat within a file:
    // 0, 7919, 5831 and so on. That keeps the text from shrinking to almost nothing.
    for (int line = 0; line < 4000; ++line)
      text += "file " + std::to_string(i) + " line " + std::to_string(line * 7919 % 10007) + "\n";
    // Names are returned without the folder, because bsdtar gets them after -C.
    names.push_back("f" + std::to_string(i) + ".txt");
    WriteFile(folder + names.back(), text);
  }
  return names;
}

TEST(DamagedArchives, AnArchiveCutInHalfFailsTheCheckAndListsOnlyWhatIsThere) {
  ArchiveTestFiles files;
  const std::string src = files.Folder("six");
  // The first two places are filled in for each case: the switch, then the archive it writes to.
  std::vector<std::string> made = {"-cf", "", "-C", src};
  for (const std::string& name : WriteSixFiles(src))
    made.push_back(name);
  const struct {
    const char* stem;
    const char* prefix;
    const char* fixture;  // or nullptr: made here by bsdtar with this switch
    const char* create;
    const char* extension;
  } cases[] = {
      {"Unzip32", "UnZip", "zip_la_unzip_test_basic.zip", nullptr, ".zip"},
      {"Unlha32", "Unlha", "lzh_lhasa_explzh_h2_lh7.lzh", nullptr, ".lzh"},
      {"cab32", "Cab", "cab_mspack_mszip_lzx_qtm.cab", nullptr, ".cab"},
      {"Unarj32j", "Unarj", "arj_sc_method4.arj", nullptr, ".arj"},
      {"unrar32", "Unrar", "rar5_la_solid.rar", nullptr, ".rar"},
      {"unrar32", "Unrar", "rar4_la_windows.rar", nullptr, ".rar"},
      {"Tar32", "Tar", nullptr, "-cf", ".tar"},
      {"Tar32", "Tar", nullptr, "-czf", ".tgz"},
      {"Tar32", "Tar", nullptr, "-cjf", ".tbz"},
  };
  for (const auto& c : cases) {
    ArchiverLibrary module(c.stem, c.prefix);
    ASSERT_TRUE(module.loaded()) << c.stem;
    std::string sound;
    if (c.fixture) {
      sound = TestSupport::Fixture(QStringLiteral("archives/") + c.fixture).toStdString();
    } else {
      sound = files.Path(std::string("sound") + c.extension);
      made[0] = c.create;
      made[1] = sound;
      ASSERT_EQ(RunTool("bsdtar", made), 0) << c.create;
    }
    const std::string name = c.fixture ? c.fixture : c.create;
    const std::string bytes = ReadFile(sound);
    ASSERT_FALSE(bytes.empty()) << name;
    // The whole archive has to list, check and count correctly first; otherwise a failure of the
    // half would prove nothing.
    const std::vector<std::string> whole = Names(module.List(sound, 0));
    ASSERT_EQ(module.Check(sound), 1) << name;
    ASSERT_EQ(module.Count(sound), static_cast<int>(whole.size())) << name;

    const std::string cut = files.Path(std::string("cut") + c.extension);
    WriteFile(cut, bytes.substr(0, bytes.size() / 2));
    EXPECT_EQ(module.Check(cut), 0) << name;
    // Count may be -1 here. The cast keeps the comparison signed; against an unsigned size, -1
    // would turn into a huge number.
    EXPECT_LE(module.Count(cut), static_cast<int>(whole.size())) << name;
    for (const uint32_t mode : {0u, 2u | ARC_OPEN_TOLERANT}) {
      const std::vector<std::string> listed = Names(module.List(cut, mode));
      EXPECT_LE(listed.size(), whole.size()) << name << " lists " << listed.size();
      // Fewer names are fine, but each must be one of the originals, so a name read out of garbage
      // fails.
      for (const std::string& entry : listed)
        EXPECT_NE(std::find(whole.begin(), whole.end(), entry), whole.end()) << name << ": " << entry;
    }
  }
}

}  // namespace
