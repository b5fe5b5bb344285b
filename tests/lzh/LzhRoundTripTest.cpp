// Archives we write must extract byte for byte with the reference reader,
// whatever the method and however well the data compresses.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <QTemporaryDir>

#include "LzhTestFiles.h"
#include "modules/archivers/lzh/LzhArchiveBuilder.h"
#include "modules/archivers/lzh/LzhArchiveIndex.h"

using namespace lzh;

namespace {

// One input file and what its archive entry must look like. The name is the path below the source
// folder and also the expected entry path, so it needs forward slashes. The ratio is read only
// when the data may shrink and the method compresses.
struct Sample {
  const char* name;
  QByteArray data;
  bool mayShrink;   // false: the entry must fall back to stored
  double maxRatio;  // compressed/original bound when it shrinks
};

// The inputs cover both outcomes for a compressing method: data it can shrink, and empty,
// single-byte or random data that it must store. The bounds are upper limits: 200000 equal bytes
// may take at most 2000, and the 39 bytes of the small text at most 35.
std::vector<Sample> Samples() {
  return {
      {"empty", QByteArray(), false, 0},
      {"one", QByteArray("x"), false, 0},
      {"same", QByteArray(200000, 'a'), true, 0.01},
      {"random.bin", LzhTestFiles::Random(70000, 1), false, 0},
      {"docs/long text.txt", LzhTestFiles::Text(300000), true, 0.5},
      {"docs/deeper/small.txt", QByteArray("a short line\na short line\na short line\n"), true, 0.9},
  };
}

// Pairs the method asked for with the method id expected in the entry headers; the two can differ,
// as they do for Lh1.
struct MethodCase {
  LzhMethod method;
  const char* id;
};

void PrintTo(const MethodCase& c, std::ostream* os) { *os << c.id; }

class LzhRoundTrip : public testing::TestWithParam<MethodCase> {};

// Checks one method in two stages: first the headers as our own index reads them, then the
// contents as the outside readers see them. A header error is therefore reported before any
// extraction is tried.
TEST_P(LzhRoundTrip, ReferenceReaderExtractsEveryEntry) {
  QTemporaryDir dir;
  const QString src = dir.filePath("src");
  for (const Sample& s : Samples())
    LzhTestFiles::Write(src + "/" + s.name, s.data);
  const std::string archive = dir.filePath("out.lzh").toStdString();

  LzhOptions options;
  options.method = GetParam().method;
  LzhArchiveBuilder builder(archive, options);
  // With an empty prefix the entries are expected to be named relative to the source folder, which
  // is what the lookup by sample name below relies on.
  builder.AddTree(src.toStdString(), "");
  arc::Outcome r = builder.Commit();
  ASSERT_TRUE(r.Ok()) << r.message;

  std::vector<LzhEntry> entries;
  ASSERT_TRUE(LzhArchiveIndex::Read(archive, entries).Ok());
  const std::string method = GetParam().method == LzhMethod::Lh0 ? "-lh0-" : GetParam().id;
  for (const Sample& s : Samples()) {
    auto e = std::find_if(entries.begin(), entries.end(), [&](const LzhEntry& x) { return x.path == s.name; });
    // This has to be an ASSERT, because the following checks dereference the iterator.
    ASSERT_NE(e, entries.end()) << s.name;
    EXPECT_EQ(e->headerLevel, 2);
    EXPECT_EQ(e->originalSize, static_cast<uint64_t>(s.data.size())) << s.name;
    if (s.mayShrink && method != "-lh0-") {
      EXPECT_EQ(e->method, method) << s.name;
      EXPECT_LE(e->compressedSize, s.data.size() * s.maxRatio) << s.name;
    } else {
      // A stored entry carries the bytes as they are, so both sizes must agree; for the empty
      // sample both are 0.
      EXPECT_EQ(e->method, "-lh0-") << s.name;
      EXPECT_EQ(e->compressedSize, e->originalSize) << s.name;
    }
  }

  const QString out = dir.filePath("x");
  QDir().mkpath(out);
  QByteArray log;
  // The archive is tested before it is extracted, so a checksum failure shows up with the reader's
  // own log.
  ASSERT_EQ(LzhTestFiles::Run(LzhTestFiles::kLhasa, {"t", QString::fromStdString(archive)}, out, &log), 0)
      << log.constData();
  ASSERT_EQ(LzhTestFiles::Run(LzhTestFiles::kLhasa, {"xq", QString::fromStdString(archive)}, out, &log), 0)
      << log.constData();
  // Read gives a marker text for a file that cannot be opened, so even the empty sample fails here
  // if it was not extracted.
  for (const Sample& s : Samples())
    EXPECT_EQ(LzhTestFiles::Read(out + "/" + s.name), s.data) << s.name;
  EXPECT_TRUE(QFileInfo(out + "/docs/deeper").isDir());

  // A second reader agrees on the names.
  ASSERT_EQ(LzhTestFiles::Run("bsdtar", {"-tf", QString::fromStdString(archive)}, out, &log), 0) << log.constData();
  for (const Sample& s : Samples())
    EXPECT_TRUE(log.contains(QByteArray(s.name) + "\n")) << s.name;
  // The folder must have an entry of its own, which the listing shows with a trailing slash.
  EXPECT_TRUE(log.contains("docs/deeper/\n"));
}

// A request for Lh1 is expected to produce -lh5- entries, so two cases share one id.
const MethodCase kMethods[] = {{LzhMethod::Lh0, "-lh0-"},
                               {LzhMethod::Lh1, "-lh5-"},
                               {LzhMethod::Lh5, "-lh5-"},
                               {LzhMethod::Lh6, "-lh6-"},
                               {LzhMethod::Lh7, "-lh7-"}};

// The enum value is used as the index, so this list must follow the order of LzhMethod. The ids
// cannot serve as test names: they contain dashes, and -lh5- occurs twice.
std::string MethodName(const testing::TestParamInfo<MethodCase>& info) {
  static const char* names[] = {"Lh0", "Lh1", "Lh5", "Lh6", "Lh7"};
  return names[static_cast<int>(info.param.method)];
}

INSTANTIATE_TEST_SUITE_P(Methods, LzhRoundTrip, testing::ValuesIn(kMethods), MethodName);

// Data far larger than every dictionary and with matches at every distance
// exercises the window slide and the block splitting.
TEST(LzhEncoderStream, LargeMixedFileRoundTrips) {
  QTemporaryDir dir;
  // The parts add up to 2100000 bytes. The final 300000 repeat the beginning from 1800000 bytes
  // back, far outside a 64 KiB window, so they must be compressed again from nearer matches.
  QByteArray data = LzhTestFiles::Text(1500000);
  data += LzhTestFiles::Random(200000, 2);
  data += QByteArray(100000, '\0');
  data += data.left(300000);
  LzhTestFiles::Write(dir.filePath("big.dat"), data);
  for (LzhMethod m : {LzhMethod::Lh5, LzhMethod::Lh7}) {
    const std::string archive = dir.filePath("big.lzh").toStdString();
    QFile::remove(dir.filePath("big.lzh"));
    LzhOptions options;
    options.method = m;
    LzhArchiveBuilder builder(archive, options);
    builder.Add(dir.filePath("big.dat").toStdString(), "big.dat");
    ASSERT_TRUE(builder.Commit().Ok());
    QByteArray extracted;
    QByteArray log;
    const QString out = dir.filePath("x");
    // Both passes use the same paths. Clearing the folder keeps the first pass's file from
    // standing in for a failed second extraction.
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    ASSERT_EQ(LzhTestFiles::Run(LzhTestFiles::kLhasa, {"xq", QString::fromStdString(archive)}, out, &log), 0)
        << log.constData();
    // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of data.
    EXPECT_TRUE(LzhTestFiles::Read(out + "/big.dat") == data) << static_cast<int>(m);
  }
}

}  // namespace
