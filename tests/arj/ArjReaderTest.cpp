// The ARJ reader against archives made by the original program: listing,
// every method's decoder with its CRC check, refusal of what it cannot do,
// and damaged copies that must end in an error, never a crash or a hang.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <ctime>
#include <map>

#include "modules/archivers/arj/ArjReader.h"
#include "modules/archivers/arj/Crc32.h"
#include "support/TestSupport.h"

using namespace arj;

namespace {

std::string FixturePath(const char* name) {
  return TestSupport::Fixture(QStringLiteral("archives/") + name).toStdString();
}

// What the headers must declare for a name, whichever method packed it.
struct Expected {
  const char* name;
  uint32_t size;
  uint32_t crc;
  bool folder;
};

// The same three files (and two folders where the folders were kept).
const Expected kFiles[] = {
    {"TECT.TXT", 15498, 0x9bd160fa, false},
    {"EXE/TEST.EXE", 45056, 0xcfb109c8, false},
    {"JPG/TEST.JPG", 40372, 0x088814e3, false},
    {"EXE", 0, 0, true},
    {"JPG", 0, 0, true},
};

struct FixtureCase {
  const char* file;
  size_t entries;
  uint8_t method;  // of TECT.TXT
};

// The stored archive must stay first: its bytes become the reference for the others. It holds the
// three files only, while the other two also hold the folders EXE and JPG.
const FixtureCase kFixtures[] = {
    {"arj_sc_store.arj", 3, 0},
    {"arj_sc_method1.arj", 5, 1},
    {"arj_sc_method4.arj", 5, 4},
};

// Collects the pieces handed to the sink into one array per entry name. A failed entry is reported
// without ending the loop, so the remaining entries are still decoded.
std::map<std::string, QByteArray> ExtractAll(ArjReader& reader) {
  std::map<std::string, QByteArray> out;
  for (const ArjEntry& e : reader.Entries()) {
    QByteArray data;
    arc::Outcome r = reader.Extract(e, [&](const uint8_t* p, size_t n) {
      data.append(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n));
      return true;
    });
    EXPECT_TRUE(r.Ok()) << e.name << ": " << r.message;
    out[e.name] = data;
  }
  return out;
}

TEST(ArjReader, ListsAndExtractsEveryMethod) {
  // Filled by the first fixture, which uses method 0, then compared with the output of methods 1
  // and 4. This checks the decoders against real content and not only against the CRC in the same
  // archive.
  std::map<std::string, QByteArray> stored;
  for (const FixtureCase& fc : kFixtures) {
    ArjReader reader;
    arc::Outcome r = reader.Open(FixturePath(fc.file));
    ASSERT_TRUE(r.Ok()) << fc.file << ": " << r.message;
    ASSERT_EQ(reader.Entries().size(), fc.entries) << fc.file;
    for (const ArjEntry& e : reader.Entries()) {
      auto x = std::find_if(std::begin(kFiles), std::end(kFiles), [&](const Expected& k) { return e.name == k.name; });
      // An unknown name leaves x at the end of the table, so the test must stop before x is used.
      ASSERT_NE(x, std::end(kFiles)) << fc.file << ": " << e.name;
      EXPECT_EQ(e.originalSize, x->size) << e.name;
      EXPECT_EQ(e.crc32, x->crc) << e.name;
      EXPECT_EQ(e.IsFolder(), x->folder) << e.name;
      // These are MS-DOS attribute bits: 0x10 marks a folder, 0x20 is the archive bit of a plain
      // file.
      EXPECT_EQ(e.attributes, x->folder ? 0x10 : 0x20) << e.name;
      EXPECT_NE(e.timeStamp, 0u) << e.name;
      if (e.name == "TECT.TXT") {
        EXPECT_EQ(e.method, fc.method) << fc.file;
      }
    }
    std::map<std::string, QByteArray> data = ExtractAll(reader);
    EXPECT_TRUE(data["TECT.TXT"].startsWith("using System;\r\n")) << fc.file;
    EXPECT_TRUE(data["EXE/TEST.EXE"].startsWith("MZ")) << fc.file;
    EXPECT_TRUE(reader.Test().Ok()) << fc.file;
    if (stored.empty()) {
      stored = data;
    } else {
      // The loop runs over the names of the stored archive, so the folder entries of the later
      // ones are left out.
      for (const auto& [name, bytes] : stored)
        EXPECT_EQ(data[name], bytes) << fc.file << ": " << name;
    }
  }
}

TEST(ArjReader, HeaderFieldsOfTheArchive) {
  ArjReader reader;
  ASSERT_TRUE(reader.Open(FixturePath("arj_sc_method1.arj")).Ok());
  EXPECT_EQ(reader.ArchiveName(), "Arj.method1.arj");
  const ArjEntry& e = reader.Entries().back();
  ASSERT_EQ(e.name, "TECT.TXT");
  EXPECT_EQ(e.hostOs, 11);  // Win32
  EXPECT_EQ(e.compressedSize, 2752u);
  // MS-DOS times are local; 2022-08-01 19:23:04 read in UTC.
  const bool hadZone = qEnvironmentVariableIsSet("TZ");
  // The zone is process-wide, so the old value is kept and put back for the tests that follow.
  const QByteArray zone = qgetenv("TZ");
  qputenv("TZ", "UTC");
  // The C library takes up a changed TZ for certain only after tzset, hence a call after the
  // change and another after the restore.
  tzset();
  // Midnight of that day is 1659312000; 19:23:04 adds 68400 + 1380 + 4 = 69784 seconds.
  EXPECT_EQ(e.ModifiedTime(), 1659381784);
  // A variable that was not set has to be removed again, because an empty TZ is not the same as
  // none: it would mean UTC instead of the system's zone.
  if (hadZone)
    qputenv("TZ", zone);
  else
    qunsetenv("TZ");
  tzset();
}

TEST(ArjReader, EncryptedEntriesAreRefused) {
  ArjReader reader;
  ASSERT_TRUE(reader.Open(FixturePath("arj_sc_encrypted.arj")).Ok());
  ASSERT_EQ(reader.Entries().size(), 5u);
  for (const ArjEntry& e : reader.Entries()) {
    EXPECT_TRUE(e.IsEncrypted()) << e.name;
    if (e.IsFolder())
      continue;
    size_t received = 0;
    arc::Outcome r = reader.Extract(e, [&](const uint8_t*, size_t n) {
      received += n;
      return true;
    });
    EXPECT_EQ(r.status, arc::Status::Unsupported) << e.name;
    // The refusal has to come before the first byte is delivered, so that no undecrypted data
    // reaches a caller.
    EXPECT_EQ(received, 0u);
  }
  EXPECT_EQ(reader.Test().status, arc::Status::Unsupported);
}

QByteArray FixtureBytes(const char* name) {
  QFile f(QString::fromStdString(FixturePath(name)));
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// Writes every variant under the same name, replacing the one before. The file is closed when f
// goes out of scope, so the content is complete before the path is used; the path is valid only
// while dir lives.
std::string WriteTemp(const QTemporaryDir& dir, const QByteArray& bytes) {
  QString path = dir.filePath("damaged.arj");
  QFile f(path);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(bytes);
  return path.toStdString();
}

// Opens, then decodes every entry, counting what reached the sink; the
// total may never exceed what the headers declare.
arc::Status OpenAndTest(const std::string& path) {
  ArjReader reader;
  arc::Outcome r = reader.Open(path);
  if (!r.Ok())
    return r.status;
  for (const ArjEntry& e : reader.Entries()) {
    uint64_t received = 0;
    r = reader.Extract(e, [&](const uint8_t*, size_t n) {
      received += n;
      return true;
    });
    // Checked before the status, so the limit also holds for an entry whose decoding fails
    // halfway.
    EXPECT_LE(received, e.originalSize);
    if (!r.Ok())
      return r.status;
  }
  return arc::Status::Ok;
}

TEST(ArjReader, TruncatedCopiesFail) {
  QTemporaryDir dir;
  for (const char* name : {"arj_sc_method1.arj", "arj_sc_method4.arj"}) {
    QByteArray bytes = FixtureBytes(name);
    // The cuts run from an empty file, through 3 bytes, too few for the marker and size that open
    // a header, to a file that lacks only its last 5 bytes.
    for (qsizetype cut :
         {qsizetype(0), qsizetype(3), qsizetype(40), qsizetype(200), bytes.size() / 2, bytes.size() - 5}) {
      arc::Status s = OpenAndTest(WriteTemp(dir, bytes.left(cut)));
      // Which error comes back depends on where the cut falls, so only success is ruled out.
      EXPECT_NE(s, arc::Status::Ok) << name << " cut at " << cut;
    }
  }
}

// Finds the local header of TECT.TXT and patches a field, fixing the
// header CRC so that only the field itself is wrong.
QByteArray PatchHeader(QByteArray bytes, int fieldOffset, uint32_t value, int width = 4) {
  qsizetype name = bytes.indexOf("TECT.TXT");
  // Searching backwards from the name finds the nearest marker before it, which opens the header
  // that holds the name.
  qsizetype start = bytes.lastIndexOf("\x60\xEA", name);
  auto* p = reinterpret_cast<uint8_t*>(bytes.data());
  // A header is laid out as two marker bytes, a little-endian 16-bit size, that many bytes of
  // basic header, then a 4-byte CRC. Field offsets count from the basic header, so from start + 4.
  uint16_t size = static_cast<uint16_t>(p[start + 2] | (p[start + 3] << 8));
  uint8_t* basic = p + start + 4;
  for (int i = 0; i < width; ++i)
    basic[fieldOffset + i] = static_cast<uint8_t>(value >> (8 * i));
  // The CRC covers the basic header alone, without marker and size, and must be computed after the
  // patch.
  uint32_t crc = Crc32::Update(0, basic, size);
  for (int i = 0; i < 4; ++i)
    basic[size + i] = static_cast<uint8_t>(crc >> (8 * i));
  return bytes;
}

// Puts an extended header after the basic header of TECT.TXT.
QByteArray WithExtendedHeader(QByteArray bytes, bool goodCrc) {
  qsizetype name = bytes.indexOf("TECT.TXT");
  qsizetype start = bytes.lastIndexOf("\x60\xEA", name);
  auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
  uint16_t size = static_cast<uint16_t>(p[start + 2] | (p[start + 3] << 8));
  const QByteArray body("extra data");
  // Flipping the lowest bit is enough to make the CRC wrong while the body stays intact.
  uint32_t crc = Crc32::Update(0, reinterpret_cast<const uint8_t*>(body.constData()), body.size()) ^ (goodCrc ? 0 : 1);
  QByteArray ext;
  // The size is a 16-bit little-endian number: 10 for this body, so the bytes 10 and 0.
  ext.append(static_cast<char>(body.size())).append('\0').append(body);
  for (int i = 0; i < 4; ++i)
    ext.append(static_cast<char>(crc >> (8 * i)));
  // The position skips marker and size (4), the basic header (size) and its CRC (4). What followed
  // there now follows the inserted header.
  bytes.insert(start + 4 + size + 4, ext);
  return bytes;
}

TEST(ArjReader, ExtendedHeadersAreCheckedAndSkipped) {
  QTemporaryDir dir;
  QByteArray bytes = FixtureBytes("arj_sc_method1.arj");
  EXPECT_EQ(OpenAndTest(WriteTemp(dir, WithExtendedHeader(bytes, true))), arc::Status::Ok);
  EXPECT_EQ(OpenAndTest(WriteTemp(dir, WithExtendedHeader(bytes, false))), arc::Status::BrokenHeader);
}

// Gives an entry another name of the same length, fixing its header CRC.
QByteArray Renamed(QByteArray bytes, const QByteArray& from, const QByteArray& to) {
  qsizetype at = bytes.indexOf(from);
  // The new name must have the same length, or the size field and all later offsets would no
  // longer fit.
  bytes.replace(at, from.size(), to);
  qsizetype start = bytes.lastIndexOf("\x60\xEA", at);
  auto* p = reinterpret_cast<uint8_t*>(bytes.data());
  uint16_t size = static_cast<uint16_t>(p[start + 2] | (p[start + 3] << 8));
  uint32_t crc = Crc32::Update(0, p + start + 4, size);
  for (int i = 0; i < 4; ++i)
    p[start + 4 + size + i] = static_cast<uint8_t>(crc >> (8 * i));
  return bytes;
}

// Names are stored in the MS-DOS code page; in Shift-JIS the second byte of
// a character may be the backslash, which must not split the name.
TEST(ArjReader, ShiftJisNamesBecomeUtf8) {
  QTemporaryDir dir;
  // The name has 4 bytes of Shift-JIS and 4 of extension, 8 in all like TECT.TXT. Its second byte,
  // 0x5C, is the backslash.
  QByteArray bytes = Renamed(FixtureBytes("arj_sc_store.arj"), "TECT.TXT", QByteArray("\x95\x5c\x8e\xa6.TXT", 8));

  ArjReader reader;
  ASSERT_TRUE(reader.Open(WriteTemp(dir, bytes)).Ok());
  const ArjEntry& e = reader.Entries().front();
  // The raw name keeps the stored bytes, while name is the converted UTF-8 form.
  EXPECT_EQ(e.rawName, std::string("\x95\x5c\x8e\xa6.TXT", 8));
  EXPECT_EQ(e.name, "\u8868\u793a.TXT");
}

TEST(ArjReader, HostileHeadersAndDataFail) {
  QTemporaryDir dir;
  for (const char* name : {"arj_sc_method1.arj", "arj_sc_method4.arj", "arj_sc_store.arj"}) {
    QByteArray bytes = FixtureBytes(name);
    struct Case {
      const char* what;
      QByteArray data;
      arc::Status expected;
    };
    QByteArray flipped = bytes;
    qsizetype headerAt = flipped.indexOf("TECT.TXT");
    // Changes eight bytes, 60 to 739 bytes after the start of the name. XOR with a value other
    // than zero guarantees that each one really differs.
    for (int i = 0; i < 8; ++i)
      flipped[headerAt + 60 + i * 97] = static_cast<char>(flipped[headerAt + 60 + i * 97] ^ 0x5A);
    QByteArray badHeaderCrc = bytes;
    // The header CRC is left alone here, unlike in PatchHeader, so the mismatch itself must be
    // noticed.
    badHeaderCrc[headerAt] = 'X';
    // Ok in the last column does not mean success: it stands for any error, where the exact one
    // depends on the method. The other values must match exactly.
    const Case cases[] = {
        {"huge original size", PatchHeader(bytes, 16, 0xFFFFFFF0u), arc::Status::Ok},
        {"huge compressed size", PatchHeader(bytes, 12, 0xFFFFFFF0u), arc::Status::BrokenHeader},
        {"wrong data CRC", PatchHeader(bytes, 20, 0x12345678u), arc::Status::CrcMismatch},
        {"damaged data", flipped, arc::Status::Ok},
        {"damaged header", badHeaderCrc, arc::Status::BrokenHeader},
    };
    for (const Case& c : cases) {
      arc::Status s = OpenAndTest(WriteTemp(dir, c.data));
      if (c.expected == arc::Status::Ok)
        EXPECT_NE(s, arc::Status::Ok) << name << ": " << c.what;
      else
        EXPECT_EQ(s, c.expected) << name << ": " << c.what;
    }
  }
  // The first marker byte repeated 5000 times, never followed by the second, so no header can be
  // found.
  EXPECT_EQ(OpenAndTest(WriteTemp(dir, QByteArray(5000, '\x60'))), arc::Status::NotArchive);
}

}  // namespace
