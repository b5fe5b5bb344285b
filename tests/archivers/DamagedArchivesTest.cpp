// Cut and bit-flipped copies of real archives of every kind: each module
// lists, checks and extracts them without crashing, and writes nothing
// outside the destination.

#include <gtest/gtest.h>

#include "ArchiveTestFiles.h"
#include "ArchiverLibrary.h"
#include "support/TestSupport.h"

namespace {

struct Kind {
  const char* stem;
  const char* prefix;
  const char* extract;
  const char* fixture;
  const char* extension;
};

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
    ArchiverLibrary module(kind.stem, kind.prefix);
    ASSERT_TRUE(module.loaded()) << kind.stem;
    const std::string original =
        ReadFile(TestSupport::Fixture(QStringLiteral("archives/") + kind.fixture).toStdString());
    ASSERT_FALSE(original.empty()) << kind.fixture;
    std::vector<std::string> variants;
    for (int part = 1; part < 8; ++part)
      variants.push_back(original.substr(0, original.size() * part / 8));
    for (size_t step = 7; step < original.size(); step += original.size() / 12 + 1) {
      std::string flipped = original;
      flipped[step] = static_cast<char>(flipped[step] ^ 0x5a);
      flipped[(step * 7) % flipped.size()] = static_cast<char>(0xff);
      variants.push_back(flipped);
    }
    for (size_t i = 0; i < variants.size(); ++i) {
      ArchiveTestFiles files;
      const std::string archive = files.Path(std::string("damaged") + kind.extension);
      WriteFile(archive, variants[i]);
      module.Check(archive);
      module.Count(archive);
      module.List(archive, 2 | ARC_OPEN_TOLERANT);
      const std::string dest = files.Folder("box/in");
      module.Command(std::string(kind.extract) + " " + Q(archive) + Q(dest));
      EXPECT_EQ(Tree(files.Path("box")).size(), 1 + Tree(dest).size()) << kind.fixture << " variant " << i;
    }
  }
}

}  // namespace
