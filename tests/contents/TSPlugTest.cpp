/*
 * Exercises the picture host TPlugIn from its extension list through plug-in loading to decoded
 * QImages. Two small helpers set the scene: one builds a temporary folder of linked test plug-ins,
 * the other writes a registry file that lives as long as one scope. A test points a host at such a
 * folder or lets it find its own, then loads fixtures and compares sizes and pixels. The built-in
 * readers come first and a plug-in gets what they cannot show, so some tests switch AutoSusie off
 * to see the built-in readers alone. The later tests write their own TIFF, WebP and TGA files and
 * read them back through the bundled plug-in.
 */
#include "contents/TSPlug.h"

#include "contents/BitmapUtils.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

QString TestPlugin(const QString& name) { return TestSupport::BuildPath("tests/spi/" + name + ".spi"); }

// A plug-in folder holding links to the named test plug-ins.
class PluginFolder {
public:
  // Links are used instead of copies, so two names in the folder can lead to one and the same
  // library file, which the alias test depends on.
  explicit PluginFolder(const QStringList& names) {
    for (const QString& name : names)
      QFile::link(TestPlugin(name), dir_.filePath(name + ".spi"));
  }
  QString path() const { return dir_.path(); }
  void Alias(const QString& name, const QString& alias) const { QFile::link(TestPlugin(name), dir_.filePath(alias)); }

private:
  // Deletes the folder with its links when it goes out of scope. The tests declare the folder
  // before the host, so the host is destroyed first and its folder outlives it.
  QTemporaryDir dir_;
};

// Writes the registry stand-in for one test and removes it afterwards.
class RegistryFile {
public:
  // The folder of the registry file may not exist yet, hence mkpath. The local QFile closes when
  // the constructor ends, so the contents are on disk before a host made afterwards looks for
  // them.
  explicit RegistryFile(const QByteArray& contents) {
    QDir().mkpath(QFileInfo(Registry::FilePath()).path());
    QFile file(Registry::FilePath());
    file.open(QIODevice::WriteOnly);
    file.write(contents);
  }
  // Without the removal the next test would still see this path or activation list, and the tests
  // would depend on the order they run in.
  ~RegistryFile() { QFile::remove(Registry::FilePath()); }
};

// File names in the order the host holds its plug-ins. The folder part is dropped because it is a
// different temporary path on each run.
QStringList Paths(const TPlugIn& host) {
  QStringList names;
  for (int i = 0; i < host.PluginCount(); ++i)
    names << QFileInfo(host.Plugin(i)->path).fileName();
  return names;
}

}  // namespace

TEST(TSPlug, StartsWithTheBuiltInExtensions) {
  TPlugIn host;
  // Left on, the host loads plug-ins by itself as soon as a question needs them; the registry test
  // further down relies on that. Here it would add their extensions to the ten built-in ones.
  host.AutoSusie = false;
  QStringList list;
  EXPECT_EQ(host.GetExtensions(list), 10);
  EXPECT_EQ(list, QStringList({".bmp", ".jpg", ".jpeg", ".jpe", ".png", ".ico", ".emf", ".wmf", ".cur", ".ani"}));
  EXPECT_TRUE(host.IsSupported("/x/Photo.JPG"));
  EXPECT_FALSE(host.IsSupported("/x/anim.gif"));
  EXPECT_FALSE(host.IsSupported("/x/README"));
  EXPECT_FALSE(host.Loaded());
  // An index past the end gives a null pointer, so callers can probe without asking for the count
  // first.
  EXPECT_EQ(host.Plugin(0), nullptr);
}

// Five plug-ins are linked and two bad entries are added, yet three load: testoldapi and
// testnoentry are turned down along with the junk file and the directory.
TEST(TSPlug, LoadsOnlyWellFormedPluginsAndTheirPatterns) {
  PluginFolder folder({"testjpeg", "teststar", "testoldapi", "testnoentry", "testhostile"});
  QFile junk(folder.path() + "/junk.spi");
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a shared object");
  junk.close();
  // A directory whose name ends like a plug-in must be passed over too.
  QDir(folder.path()).mkdir("folder.spi");
  TPlugIn host;
  host.SetPluginPath(folder.path());
  EXPECT_EQ(host.LoadPlugins(), 3);
  // The order is alphabetical and not the order of linking, which is why testjpeg is plug-in 1 and
  // teststar plug-in 2 below.
  EXPECT_EQ(Paths(host), QStringList({"testhostile.spi", "testjpeg.spi", "teststar.spi"}));
  const TPlug* jpeg = host.Plugin(1);
  EXPECT_EQ(jpeg->apiVersion, "00IN");
  EXPECT_EQ(jpeg->about, "test: any JPEG start");
  EXPECT_EQ(jpeg->extensions, "*.jpg");
  EXPECT_EQ(jpeg->formatList, "JPEG (test)|*.jpg|");
  EXPECT_EQ(host.Plugin(2)->extensions, "*;*.star");
  // "*" ends the star plug-in's list before ".star"; ".jpg" is there already.
  QStringList list;
  host.GetExtensions(list);
  // The ".hst" entry comes from testhostile, which loads first and so adds its pattern before the
  // "*" of the star plug-in is met.
  EXPECT_EQ(list, TPlugIn::BuiltInExtensions() + QStringList{".hst"});
  EXPECT_FALSE(host.IsSupported("a.star"));
  // The folder was set without a trailing slash; the host adds it, so a file name can be appended
  // directly.
  EXPECT_TRUE(host.PluginPath().endsWith('/'));
}

TEST(TSPlug, SameLibraryIsLoadedOnceAndFreedWholly) {
  PluginFolder folder({"testjpeg"});
  // The alias sorts after testjpeg.spi and leads to the same file, so the host meets an already
  // loaded library under a second name and must not count it again.
  folder.Alias("testjpeg", "zz_alias.spi");
  TPlugIn host;
  host.SetPluginPath(folder.path());
  EXPECT_EQ(host.LoadPlugins(), 1);
  // A repeated call returns the number of plug-ins held, not the number newly added, and leaves
  // the list as it was.
  EXPECT_EQ(host.LoadPlugins(), 1);
  EXPECT_EQ(host.FreePlugins(), 1);
  EXPECT_EQ(host.PluginCount(), 0);
  EXPECT_FALSE(host.Loaded());
  QStringList list;
  // Must be off before the extensions are asked for, or the host would load the freed plug-ins
  // again and ".jpg" patterns and the rest would be collected anew.
  host.AutoSusie = false;
  host.GetExtensions(list);
  EXPECT_EQ(list, TPlugIn::BuiltInExtensions());
  EXPECT_EQ(host.FreePlugins(), 0);
}

// The value 0 keeps a plug-in out and 1 lets it in. testhostile has no entry at all and still
// loads, so a newly installed plug-in is active until it is switched off.
TEST(TSPlug, ActivationListSwitchesPluginsOff) {
  PluginFolder folder({"testjpeg", "teststar", "testhostile"});
  RegistryFile registry("[Software\\Kivo\\Susie\\Plug-in\\Activate]\ntestjpeg.spi=0\nteststar.spi=1\n");
  TPlugIn host;
  host.SetPluginPath(folder.path());
  host.LoadPlugins();
  EXPECT_EQ(Paths(host), QStringList({"testhostile.spi", "teststar.spi"}));
}

TEST(TSPlug, FolderComesFromTheRegistryElseTheInstalledOne) {
  PluginFolder folder({"teststar"});
  {
    // The inner block ends the life of this registry file, so the second host below finds no path
    // and has to fall back to the installed folder.
    RegistryFile registry("[Software\\Kivo\\Susie\\Plug-in]\nPath=" + folder.path().toUtf8() + "\n");
    TPlugIn host;
    host.LoadPlugins();
    EXPECT_EQ(host.PluginPath(), folder.path() + "/");
    EXPECT_EQ(Paths(host), QStringList{"teststar.spi"});
  }
  TPlugIn host;
  // No LoadPlugins call comes before this. ".gif" is not a built-in extension, so the question
  // itself makes the host load the installed plug-in, whose path and name are checked next.
  EXPECT_TRUE(host.IsSupported("a.gif"));
  // Both sides are made canonical because the host's path ends in a slash and either may run
  // through links.
  EXPECT_EQ(QDir(host.PluginPath()).canonicalPath(), QDir(TestSupport::BuildPath("lib/kivo/spi")).canonicalPath());
  EXPECT_EQ(Paths(host), QStringList{"kvqtimage.spi"});
}

TEST(TSPlug, DamagedJpegFallsThroughToAPlugin) {
  const QString damaged = TestSupport::Fixture("jpeg/pil_truncated_jpeg.jpg");
  QImage bitmap;
  TPlugIn plain;
  plain.AutoSusie = false;
  // The built-in reader alone reports the file as cut off. This status is the starting point for
  // the second half, where the same file is given to a host with a plug-in.
  EXPECT_EQ(plain.Load(damaged, bitmap), PictureStatus::CutOff);

  PluginFolder folder({"testjpeg"});
  TPlugIn host;
  host.SetPluginPath(folder.path());
  QList<std::pair<int, int>> progress;
  // The callback gets the host itself as sender and the progress as a fraction; the plug-in
  // reports exactly once, 1 of 2.
  host.OnWorking = [&](TPlugIn* sender, int num, int denom) {
    EXPECT_EQ(sender, &host);
    progress.append({num, denom});
  };
  ASSERT_TRUE(host.LoadFromFile(damaged, bitmap));
  // The size is the plug-in's own small picture, not that of the JPEG, which proves who answered.
  // It is an ASSERT because the pixel reads below need these bounds.
  ASSERT_EQ(bitmap.size(), QSize(3, 2));
  EXPECT_EQ(bitmap.pixel(0, 0), qRgb(255, 0, 0));  // bottom-up rows: the top row came last
  EXPECT_EQ(bitmap.pixel(2, 1), qRgb(0, 0, 255));
  EXPECT_EQ(progress, (QList<std::pair<int, int>>{{1, 2}}));
  // A good JPEG never reaches the plug-in.
  ASSERT_TRUE(host.LoadFromFile(TestSupport::Fixture("jpeg/pil_hopper.jpg"), bitmap));
  // The plug-in's answer would again be 3 by 2, so 128 by 128 can only come from the built-in
  // reader.
  EXPECT_EQ(bitmap.size(), QSize(128, 128));
}

TEST(TSPlug, PluginHeadersAreCheckedAgainstTheirBlocks) {
  QTemporaryDir dir;
  // The suffix leads to testhostile, the plug-in that adds ".hst". The load has to fail and leave
  // the bitmap null.
  QFile file(dir.filePath("x.hst"));
  file.open(QIODevice::WriteOnly);
  file.write("HST and a few bytes");
  file.close();
  PluginFolder folder({"testhostile"});
  TPlugIn host;
  host.SetPluginPath(folder.path());
  QImage bitmap;
  EXPECT_FALSE(host.LoadFromFile(dir.filePath("x.hst"), bitmap));
  EXPECT_TRUE(bitmap.isNull());

  // infoBytes is the real size of the header block and biSize the size the header claims;
  // pixelBytes is the real size of the pixel block. A case is good when the claims fit the blocks.
  struct Case {
    const char* what;
    quint32 infoBytes, biSize;
    qint32 width, height;
    quint16 bits;
    quint32 compression, used, pixelBytes;
    bool good;
  };
  // Rows are padded to 4 bytes: 2 pixels of 24 bits take 6 bytes, padded to 8, so two rows need
  // 16. A full 8-bit palette adds 256 * 4 = 1024 bytes to the header, two colours add 8 (48 in
  // all), three masks add 12 (52 in all). The "huge" case would need 3 * 2^40 bytes, far past what
  // 32-bit arithmetic can hold.
  const Case cases[] = {
      {"24-bit 2x2", 40, 40, 2, 2, 24, 0, 0, 16, true},
      {"top-down", 40, 40, 2, -2, 24, 0, 0, 16, true},
      {"8-bit with its palette", 40 + 1024, 40, 4, 1, 8, 0, 0, 4, true},
      {"8-bit, 2 colours used", 48, 40, 4, 1, 8, 0, 2, 4, true},
      {"16-bit with masks", 52, 40, 2, 1, 16, 3, 0, 4, true},
      {"header longer than its block", 40, 124, 2, 2, 24, 0, 0, 16, false},
      {"palette missing", 40, 40, 4, 1, 8, 0, 0, 4, false},
      {"more colours than the depth", 40 + 1024, 40, 4, 1, 8, 0, 300, 4, false},
      {"masks missing", 40, 40, 2, 1, 16, 3, 0, 4, false},
      {"pixels short of the rows", 40, 40, 100, 100, 24, 0, 0, 16, false},
      {"huge", 40, 40, 1 << 20, 1 << 20, 24, 0, 0, 16, false},
      {"zero width", 40, 40, 0, 2, 24, 0, 0, 16, false},
      {"bit count 7", 40, 40, 2, 2, 7, 0, 0, 16, false},
      {"unknown compression", 40, 40, 2, 2, 24, 9, 0, 16, false},
  };
  for (const Case& c : cases) {
    HLOCAL info = LocalAlloc(LHND, c.infoBytes);
    HLOCAL pixels = LocalAlloc(LHND, c.pixelBytes);
    // The image size field stays 0, so the check for enough pixels has to be worked out from
    // width, height and depth.
    auto* h = static_cast<SusieBitmapInfoHeader*>(LocalLock(info));
    *h = SusieBitmapInfoHeader{c.biSize, c.width, c.height, 1, c.bits, c.compression, 0, 0, 0, c.used, 0};
    if (c.compression == 3) {
      const quint32 masks[3] = {0xF800, 0x07E0, 0x001F};
      // The copy is limited to what the block has behind its 40-byte header: 12 bytes in the good
      // case, 0 in the "masks missing" case, so the test itself never writes past the block.
      std::memcpy(reinterpret_cast<char*>(h) + 40, masks, std::min<size_t>(12, c.infoBytes - 40));
    }
    const QByteArray file = TPlugIn::AssembleBmp(info, pixels);
    EXPECT_EQ(!file.isEmpty(), c.good) << c.what;
    if (c.good) {
      QImage image;
      // Either reader will do, since the point is that the assembled file is a valid BMP. Only the
      // width is compared below, as the top-down case states its height as -2.
      EXPECT_TRUE(host.LoadFromStream(file, image) || image.loadFromData(file, "BMP")) << c.what;
      EXPECT_EQ(image.width(), c.width) << c.what;
    }
    LocalFree(info);
    LocalFree(pixels);
  }
  // The address of a stack variable is no handle from LocalAlloc. The result must be empty,
  // without reading through it.
  int notFromLocalAlloc = 0;
  EXPECT_TRUE(TPlugIn::AssembleBmp(&notFromLocalAlloc, &notFromLocalAlloc).isEmpty());
}

TEST(TSPlug, GoodFixturesLoadAtTheirSize) {
  struct Case {
    const char* file;
    int width, height;
  };
  const Case cases[] = {
      {"bmp/g_rgb24.bmp", 127, 64},         {"bmp/g_pal1.bmp", 127, 64},
      {"bmp/g_pal4rle.bmp", 127, 64},       {"bmp/g_pal8rle.bmp", 127, 64},
      {"bmp/g_pal8os2.bmp", 127, 64},       {"bmp/g_pal8topdown.bmp", 127, 64},
      {"bmp/g_rgb16-565.bmp", 127, 64},     {"bmp/g_rgb32bf.bmp", 127, 64},
      {"jpeg/pil_hopper.jpg", 128, 128},    {"jpeg/ljt_testorig.jpg", 227, 149},
      {"jpeg/moz_jpg-gray.jpg", 32, 32},    {"jpeg/moz_jpg-progressive.jpg", 32, 32},
      {"jpeg/moz_jpg-cmyk-1.jpg", 32, 32},  {"jpeg/pil_sample_cmyk.jpg", 100, 100},
      {"png/basn6a08.png", 32, 32},         {"png/basn3p01.png", 32, 32},
      {"png/basi0g16.png", 32, 32},         {"ico/pil_hopper.ico", 16, 16},
      {"ico/pil_python.ico", 16, 16},       {"ico/pil_deerstalker.cur", 32, 32},
      {"ico/katahiromz_wait.ani", 32, 32},  {"gif/pil_hopper.gif", 128, 128},
      {"gif/pil_chi.gif", 320, 240},        {"wmf/pil_drawing.wmf", 109, 109},
      {"wmf/libwmf_arrow01.wmf", 169, 158}, {"wmf/pil_drawing.emf", 110, 110},
      {"wmf/emf2svg_test-007.emf", 55, 54},
  };
  // AutoSusie stays on here because the GIF fixtures have no built-in reader and need the
  // installed plug-in.
  TPlugIn host;
  for (const Case& c : cases) {
    // A fresh bitmap for each file, so that a failed load cannot pass with the size of the one
    // before.
    QImage bitmap;
    EXPECT_TRUE(host.LoadFromFile(TestSupport::Fixture(c.file), bitmap)) << c.file;
    EXPECT_EQ(bitmap.size(), QSize(c.width, c.height)) << c.file;
  }
  // The drawing's half-transparent red circle shows on white.
  QImage wmf;
  ASSERT_TRUE(host.LoadFromFile(TestSupport::Fixture("wmf/pil_drawing.wmf"), wmf));
  EXPECT_EQ(wmf.pixel(3, 3), qRgb(255, 255, 255));
  EXPECT_EQ(qRed(wmf.pixel(54, 54)), 255);
  // Red at half strength over white leaves about half of the white's green, 255 / 2 or roughly
  // 128, while red stays at 255.
  EXPECT_NEAR(qGreen(wmf.pixel(54, 54)), 128, 2);
  // The enhanced metafile: a red disc with a white diamond on it.
  QImage emf;
  ASSERT_TRUE(host.LoadFromFile(TestSupport::Fixture("wmf/pil_drawing.emf"), emf));
  EXPECT_EQ(emf.pixel(1, 1), qRgb(255, 255, 255));
  EXPECT_EQ(emf.pixel(20, 20), qRgb(255, 0, 0));
  EXPECT_EQ(emf.pixel(55, 55), qRgb(255, 255, 255));
  // CMYK pictures, Adobe-inverted or not, come out in the colours Qt's own reader gives.
  for (const char* file : {"jpeg/pil_sample_cmyk.jpg", "jpeg/moz_jpg-cmyk-1.jpg"}) {
    QImage ours;
    ASSERT_TRUE(host.LoadFromFile(TestSupport::Fixture(file), ours));
    const QImage theirs(TestSupport::Fixture(file));
    // The points must lie inside the smaller of the two pictures, which is 32 by 32; (31, 31) is
    // its last pixel.
    for (QPoint p : {QPoint(2, 2), QPoint(20, 10), QPoint(31, 31)}) {
      EXPECT_NEAR(qRed(ours.pixel(p)), qRed(theirs.pixel(p)), 3) << file;
      EXPECT_NEAR(qGreen(ours.pixel(p)), qGreen(theirs.pixel(p)), 3) << file;
      EXPECT_NEAR(qBlue(ours.pixel(p)), qBlue(theirs.pixel(p)), 3) << file;
    }
  }
}

// Every good BMP of the suite and every PNG of the suite not marked broken
// ("x" names) loads at the size its header states.
TEST(TSPlug, WholeGoodSuitesLoad) {
  TPlugIn host;
  // Without plug-ins, a gap in the built-in BMP and PNG readers cannot be hidden by a plug-in that
  // reads the file instead.
  host.AutoSusie = false;
  int count = 0;
  for (const QFileInfo& f : QDir(TestSupport::Fixture("bmp")).entryInfoList({"g_*.bmp"}, QDir::Files) +
                                QDir(TestSupport::Fixture("png")).entryInfoList({"*.png"}, QDir::Files)) {
    if (f.fileName().startsWith('x') || f.fileName().startsWith("iphone_"))
      continue;
    QFile file(f.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(32);
    QSize size;
    // A PNG states its width at byte 16, after the 8-byte signature and the length and type of the
    // first chunk, and its height at byte 20, both big-endian.
    if (f.suffix() == "png") {
      size = QSize(qFromBigEndian<qint32>(head.constData() + 16), qFromBigEndian<qint32>(head.constData() + 20));
    } else if (qFromLittleEndian<quint32>(head.constData() + 14) == 12) {
      size = QSize(qFromLittleEndian<qint16>(head.constData() + 18), qFromLittleEndian<qint16>(head.constData() + 20));
    } else {
      // A negative height marks a top-down BMP; the loaded picture has the positive one.
      size = QSize(qFromLittleEndian<qint32>(head.constData() + 18),
                   qAbs(qFromLittleEndian<qint32>(head.constData() + 22)));
    }
    QImage bitmap;
    EXPECT_TRUE(host.LoadFromFile(f.filePath(), bitmap)) << qPrintable(f.fileName());
    EXPECT_EQ(bitmap.size(), size) << qPrintable(f.fileName());
    ++count;
  }
  // If the fixture folders were empty or not found, the loop would run zero times and the test
  // would pass without checking anything.
  EXPECT_GT(count, 60);
}

TEST(TSPlug, BrokenFixturesFailCleanly) {
  const char* broken[] = {
      "bmp/b_badbitcount.bmp",
      "bmp/b_badheadersize.bmp",
      "bmp/b_badplanes.bmp",
      "bmp/b_badwidth.bmp",
      "bmp/b_reallybig.bmp",
      "bmp/b_shortfile.bmp",
      "bmp/b_badrle.bmp",
      "bmp/b_rletopdown.bmp",
      "jpeg/jd_empty.jpg",
      "jpeg/jd_missing-sof.jpg",
      "jpeg/jd_missing-sos.jpg",
      "jpeg/jd_invalid-dimensions.jpg",
      "jpeg/jd_null_height.jpg",
      "png/xc1n0g08.png",
      "png/xd0n2c08.png",
      "png/xs1n0g01.png",
      "png/xhdn0g08.png",
      "png/xlfn0g04.png",
      "png/iphone_basi0g01.png",
      "gif/pil_zero_width.gif",
      "ico/pil_no_cursors.cur",
      "wmf/emf2svg_bad_corrupted_2014-12-02-215338.emf",
      "wmf/emf2svg_bad_corrupted_2014-12-02-215425.emf",
      "wmf/emf2svg_bad_corrupted_2014-12-14-080539.emf",
  };
  // Plug-ins are left on, so a file refused by the built-in readers must be refused by the
  // installed plug-in as well.
  TPlugIn host;
  for (const char* name : broken) {
    QImage bitmap;
    EXPECT_FALSE(host.LoadFromFile(TestSupport::Fixture(name), bitmap)) << name;
  }
  // Odd and hostile files may load or not, but never as more than the cap.
  for (const QString kind : {"bmp", "jpeg", "png", "gif", "ico", "wmf"}) {
    for (const QFileInfo& f : QDir(TestSupport::Fixture(kind)).entryInfoList(QDir::Files)) {
      QImage bitmap;
      if (host.LoadFromFile(f.filePath(), bitmap)) {
        // The cap is 2^26 pixels, for instance 8192 by 8192. The product is taken in 64 bits so
        // that a huge size cannot wrap round to a small one.
        EXPECT_LE(qint64(bitmap.width()) * bitmap.height(), qint64(1) << 26) << qPrintable(f.fileName());
      }
    }
  }
  QImage bitmap;
  EXPECT_FALSE(host.LoadFromFile("/nonexistent/x.png", bitmap));
  EXPECT_FALSE(host.LoadFromMemory(nullptr, 10, nullptr, bitmap));
}

TEST(TSPlug, ConvertToBmpWritesWhatWasRead) {
  QTemporaryDir dir;
  TPlugIn host;
  ASSERT_TRUE(host.ConvertToBmp(TestSupport::Fixture("gif/pil_hopper.gif"), dir.filePath("h.bmp")));
  QImage bmp;
  ASSERT_TRUE(host.LoadFromFile(dir.filePath("h.bmp"), bmp));
  EXPECT_EQ(bmp.size(), QSize(128, 128));
  EXPECT_FALSE(host.ConvertToBmp(TestSupport::Fixture("jpeg/jd_empty.jpg"), dir.filePath("e.bmp")));
  // A failed conversion must not leave an empty or half-written target behind.
  EXPECT_FALSE(QFile::exists(dir.filePath("e.bmp")));
}

// A new user's default plug-in folder holds our plug-in, which shows the
// formats the built-in readers lack.
TEST(TSPlug, InstalledPluginReadsTiffWebpAndTga) {
  QTemporaryDir dir;
  // The factors keep each channel within a byte: 11 * 22 = 242 and 15 * 16 = 240. Each pixel has
  // its own colour, so swapped or shifted rows and columns show.
  QImage picture(23, 17, QImage::Format_RGB32);
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 23; ++x)
      picture.setPixel(x, y, qRgb(11 * x, 15 * y, 128));
  // Qt writes no TGA: an uncompressed 24-bit one, rows bottom-up.
  QByteArray tga(18, '\0');
  // Type 2 is uncompressed true colour; bytes 12 and 14 are the low bytes of width and height, and
  // byte 16 is the depth. Byte 17 stays 0, which means the first row stored is the bottom one.
  tga[2] = 2;
  tga[12] = 23;
  tga[14] = 17;
  tga[16] = 24;
  for (int y = 16; y >= 0; --y)
    for (int x = 0; x < 23; ++x) {
      const QRgb c = picture.pixel(x, y);
      tga.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
    }
  TPlugIn host;
  for (const char* format : {"tif", "tiff", "webp", "tga"}) {
    const QString path = dir.filePath(QStringLiteral("p.") + format);
    if (QByteArray(format) == "tga") {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(tga);
    } else {
      // Qt names the format "tiff" only, so the "tif" file needs the name translated; its suffix
      // is what the host gets to see.
      QImageWriter writer(path, QByteArray(format) == "tif" ? "tiff" : format);
      writer.setQuality(100);
      ASSERT_TRUE(writer.write(picture)) << format;
    }
    QImage bitmap;
    ASSERT_TRUE(host.LoadFromFile(path, bitmap)) << format;
    ASSERT_EQ(bitmap.size(), picture.size()) << format;
    // WebP is compressed with loss here and may differ slightly; the other formats must give back
    // the exact colours.
    const int tolerance = QByteArray(format) == "webp" ? 8 : 0;
    for (QPoint p : {QPoint(0, 0), QPoint(22, 0), QPoint(5, 16), QPoint(12, 8)}) {
      EXPECT_NEAR(qRed(bitmap.pixel(p)), qRed(picture.pixel(p)), tolerance) << format;
      EXPECT_NEAR(qGreen(bitmap.pixel(p)), qGreen(picture.pixel(p)), tolerance) << format;
    }
  }
  QFile junk(dir.filePath("junk.tif"));
  junk.open(QIODevice::WriteOnly);
  // The length is given because of the zero byte in the signature; without it the write would stop
  // after the first three characters.
  junk.write("II*\0 but nothing else of a TIFF", 31);
  junk.close();
  QImage bitmap;
  EXPECT_FALSE(host.LoadFromFile(junk.fileName(), bitmap));
}

namespace {

// A TGA of picture: true colour (24 or 32 bits) or grey, raw or run-length
// (runs of equal pixels as run packets, the rest as raw packets), rows from
// the top or from the bottom.
QByteArray Tga(const QImage& picture, int depth, bool runLength, bool topDown, bool grey = false) {
  QByteArray tga(18, '\0');
  // The type is 2 for true colour or 3 for grey, and 8 more for run-length: a run-length grey
  // picture gets 11.
  tga[2] = char((grey ? 3 : 2) + (runLength ? 8 : 0));
  tga[12] = char(picture.width()), tga[13] = char(picture.width() >> 8);
  tga[14] = char(picture.height()), tga[15] = char(picture.height() >> 8);
  tga[16] = char(grey ? 8 : depth);
  // Bit 0x20 says that the first row is the top one, and the low bits give the number of alpha
  // bits, 8 for 32-bit pixels.
  tga[17] = char((topDown ? 0x20 : 0) | (depth == 32 ? 8 : 0));
  // The pixels are gathered in file order first, so a packet may run on from the end of one row
  // into the next, which a reader has to cope with.
  QList<QByteArray> pixels;
  for (int row = 0; row < picture.height(); ++row) {
    const int y = topDown ? row : picture.height() - 1 - row;
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb c = picture.pixel(x, y);
      QByteArray px;
      if (grey)
        px.append(char(qRed(c)));
      else
        px.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
      if (depth == 32 && !grey)
        px.append(char(qAlpha(c)));
      pixels.append(px);
    }
  }
  for (qsizetype i = 0; i < pixels.size();) {
    if (!runLength) {
      tga.append(pixels[i++]);
      continue;
    }
    qsizetype run = 1;
    while (i + run < pixels.size() && run < 128 && pixels[i + run] == pixels[i])
      ++run;
    if (run > 1) {
      // The top bit marks a run and the low seven bits hold its length less one: 12 equal pixels
      // give 0x8B, and the longest run of 128 gives 0xFF.
      tga.append(char(0x80 | (run - 1))).append(pixels[i]);
      i += run;
      continue;
    }
    // A raw packet goes on until a pixel equals the one before it. For A B C C it takes A B C with
    // count byte 2, and the last C follows in a packet of its own with count byte 0.
    qsizetype raw = 1;
    while (i + raw < pixels.size() && raw < 128 && pixels[i + raw] != pixels[i + raw - 1])
      ++raw;
    tga.append(char(raw - 1));
    for (qsizetype k = 0; k < raw; ++k)
      tga.append(pixels[i + k]);
    i += raw;
  }
  return tga;
}

}  // namespace

// Run-length TGA, rows from either end, grey and with alpha: the bundled
// plug-in reads them all; data that ends before the picture is refused.
TEST(TSPlug, InstalledPluginReadsEveryKindOfTga) {
  // The first 12 columns have one colour and give runs; the next ones change from pixel to pixel
  // and give raw packets. The largest values, 7 * 36 = 252 and 12 * 20 = 240, still fit a byte.
  QImage picture(37, 21, QImage::Format_ARGB32);
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 37; ++x)
      picture.setPixel(x, y, x < 12 ? qRgb(200, 10, 10) : qRgb(7 * x, 12 * y, x < 30 ? 255 : 0));
  // Turned back to RGB32 so that its three channels are equal, the writer can take red as the grey
  // value and the loaded pixels can be compared directly.
  QImage greyPicture = picture.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB32);
  struct Case {
    const char* name;
    int depth;
    bool runLength, topDown, grey;
  };
  const Case cases[] = {
      {"raw-bottom-up", 24, false, false, false}, {"raw-top-down", 24, false, true, false},
      {"rle-bottom-up", 24, true, false, false},  {"rle-top-down", 24, true, true, false},
      {"rle-32", 32, true, false, false},         {"rle-grey", 8, true, true, true},
  };
  QTemporaryDir dir;
  TPlugIn host;
  for (const Case& c : cases) {
    const QImage& source = c.grey ? greyPicture : picture;
    const QByteArray tga = Tga(source, c.depth, c.runLength, c.topDown, c.grey);
    const QString path = dir.filePath(QStringLiteral("%1.tga").arg(c.name));
    // Each file is written whole and then again without its last 20 bytes, which is less than
    // seven 24-bit pixels, so even a small shortage must be noticed.
    for (bool cut : {false, true}) {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(cut ? tga.left(tga.size() - 20) : tga);
      file.close();
      QImage bitmap;
      if (cut) {
        EXPECT_FALSE(host.LoadFromFile(path, bitmap)) << c.name;
        continue;
      }
      ASSERT_TRUE(host.LoadFromFile(path, bitmap)) << c.name;
      ASSERT_EQ(bitmap.size(), source.size()) << c.name;
      int wrong = 0;
      // The source is made opaque for the comparison. Mismatches are counted so that a wrong
      // reader gives one failure and not up to 37 * 21 = 777.
      for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
          wrong += bitmap.pixel(x, y) != (source.pixel(x, y) | 0xFF000000);
      EXPECT_EQ(wrong, 0) << c.name;
    }
  }
}
