// Pictures against what independent readers make of them: 16-bit PNGs,
// interlaced files against their non-interlaced twins, files cut off,
// run-length TGA, BMP data that cannot cover its picture, EXIF orientation.

#include "contents/BmpReader.h"
#include "contents/JpegCodec.h"
#include "contents/PngCodec.h"
#include "contents/TSPlug.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

QByteArray Read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The largest difference of one channel over the whole picture, and the
// number of rows with any difference above tolerance.
struct Difference {
  int largest = 0;
  int rowsOff = 0;
};

Difference Compare(const QImage& a, const QImage& b, int tolerance) {
  Difference d;
  for (int y = 0; y < a.height(); ++y) {
    bool off = false;
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      const int diff = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                 std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
      d.largest = std::max(d.largest, diff);
      off = off || diff > tolerance;
    }
    d.rowsOff += off;
  }
  return d;
}

}  // namespace

TEST(PictureFidelity, InterlacedSixteenBitPngsMatchTheirTwins) {
  for (const char* name : {"0g16", "2c16", "6a16"}) {
    QImage interlaced, plain;
    ASSERT_EQ(PngCodec::Decode(Read(TestSupport::Fixture(QStringLiteral("png/basi%1.png").arg(name))), interlaced),
              PictureStatus::Shown)
        << name;
    ASSERT_EQ(PngCodec::Decode(Read(TestSupport::Fixture(QStringLiteral("png/basn%1.png").arg(name))), plain),
              PictureStatus::Shown)
        << name;
    ASSERT_EQ(interlaced.size(), plain.size());
    ASSERT_EQ(interlaced.hasAlphaChannel(), plain.hasAlphaChannel());
    const Difference d = Compare(interlaced, plain, 1);
    EXPECT_EQ(d.rowsOff, 0) << name;
    EXPECT_LE(d.largest, 1) << name;
  }
}

// A 16-bit file without gAMA or sRGB holds sRGB samples: the high byte is
// what every other reader shows.
TEST(PictureFidelity, SixteenBitPngWithoutGammaIsTakenAsSrgb) {
  QImage wide(4, 1, QImage::Format_RGBX64);
  const quint16 levels[] = {0x0000, 0x4000, 0x8080, 0xC0C0};
  for (int x = 0; x < 4; ++x)
    wide.setPixelColor(x, 0, QColor::fromRgba64(levels[x], levels[3 - x], 0x2020));
  QTemporaryDir dir;
  const QString path = dir.filePath("wide.png");
  ASSERT_TRUE(wide.save(path, "PNG"));
  const QByteArray file = Read(path);
  ASSERT_EQ(file[24], 16);  // Qt wrote 16 bits a sample
  ASSERT_EQ(file.indexOf("gAMA"), -1);
  QImage bitmap;
  ASSERT_TRUE(PngCodec::Decode(file, bitmap));
  for (int x = 0; x < 4; ++x) {
    EXPECT_NEAR(qRed(bitmap.pixel(x, 0)), levels[x] >> 8, 1) << x;
    EXPECT_NEAR(qGreen(bitmap.pixel(x, 0)), levels[3 - x] >> 8, 1) << x;
    EXPECT_NEAR(qBlue(bitmap.pixel(x, 0)), 0x20, 1) << x;
  }
}

// One rule for a file cut off: the rows before the cut show as the whole
// file shows them; a cut-off file whose format cannot be denser than its
// raw rows is refused.
TEST(PictureFidelity, CutOffPicturesShowThePartThatIsThere) {
  TPlugIn host;
  host.AutoSusie = false;
  QTemporaryDir dir;
  struct Case {
    const char* fixture;
    const char* name;
    double keep;  // share of the file kept
    PictureStatus expected;
  };
  const Case cases[] = {
      {"jpeg/ljt_testorig.jpg", "cut.jpg", 0.5, PictureStatus::CutOff},
      {"jpeg/moz_jpg-progressive.jpg", "cut-progressive.jpg", 0.6, PictureStatus::CutOff},
      {"png/z00n2c08.png", "cut.png", 0.5, PictureStatus::CutOff},
      {"png/basi6a16.png", "cut-interlaced.png", 0.5, PictureStatus::CutOff},
      {"png/basn6a16.png", "cut16.png", 0.5, PictureStatus::CutOff},
      {"bmp/g_rgb24.bmp", "cut.bmp", 0.5, PictureStatus::Broken},
      {"bmp/g_pal8rle.bmp", "cutrle.bmp", 0.5, PictureStatus::Broken},
      {"jpeg/ljt_testorig.jpg", "header-only.jpg", 0.02, PictureStatus::Broken},
  };
  for (const Case& c : cases) {
    const QByteArray whole = Read(TestSupport::Fixture(c.fixture));
    const QString path = dir.filePath(c.name);
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(whole.left(qsizetype(whole.size() * c.keep)));
    out.close();
    QImage full, cut;
    ASSERT_TRUE(host.LoadFromFile(TestSupport::Fixture(c.fixture), full)) << c.fixture;
    const PictureOutcome outcome = host.Load(path, cut);
    ASSERT_EQ(outcome.status, c.expected) << c.name;
    if (c.expected != PictureStatus::CutOff)
      continue;
    ASSERT_EQ(cut.size(), full.size()) << c.name;
    // Their first scans or passes cover everything, coarsely.
    if (QByteArray(c.name).contains("progressive") || QByteArray(c.name).contains("interlaced"))
      continue;
    EXPECT_EQ(Compare(cut.copy(0, 0, full.width(), 8), full.copy(0, 0, full.width(), 8), 0).rowsOff, 0) << c.name;
  }
}

// A 1.4 KB RLE8 file claiming 7600 x 7600 pixels (58 MB) is refused before
// the picture is allocated: its runs cannot cover it. One with an
// end-of-picture mark covers it legitimately (the rest stays blank).
TEST(PictureFidelity, RunLengthBmpMustCoverItsPictureBeforeItIsAllocated) {
  // Rows of 38 runs of 200 pixels each, closed by an end-of-line mark.
  const auto make = [](int height, int rows, bool endMark) {
    QByteArray file(14 + 40 + 1024, '\0');
    auto* p = reinterpret_cast<uchar*>(file.data());
    p[0] = 'B', p[1] = 'M';
    qToLittleEndian<quint32>(14 + 40 + 1024, p + 10);
    qToLittleEndian<quint32>(40, p + 14);
    qToLittleEndian<qint32>(7600, p + 18);
    qToLittleEndian<qint32>(height, p + 22);
    qToLittleEndian<quint16>(1, p + 26);
    qToLittleEndian<quint16>(8, p + 28);
    qToLittleEndian<quint32>(1, p + 30);  // RLE8
    for (int row = 0; row < rows; ++row) {
      for (int i = 0; i < 38; ++i)
        file.append(char(200)).append(char(row * 38 + i));
      file.append(char(0)).append(char(0));
    }
    if (endMark)
      file.append(char(0)).append(char(1));
    qToLittleEndian<quint32>(file.size(), reinterpret_cast<uchar*>(file.data()) + 2);
    return file;
  };
  QImage bitmap;
  const QByteArray hostile = make(7600, 5, false);
  ASSERT_LT(hostile.size(), 1500);
  EXPECT_EQ(BmpReader::Decode(hostile, bitmap), PictureStatus::Broken);
  EXPECT_TRUE(bitmap.isNull());
  ASSERT_EQ(BmpReader::Decode(make(3, 2, true), bitmap), PictureStatus::Shown);
  EXPECT_EQ(bitmap.size(), QSize(7600, 3));
  EXPECT_EQ(bitmap.pixelIndex(0, 2), 0);  // bottom row first
  EXPECT_EQ(bitmap.pixelIndex(7599, 2), 37);
  EXPECT_EQ(bitmap.pixelIndex(0, 1), 38);
  EXPECT_EQ(bitmap.pixelIndex(0, 0), 0);  // after the end mark: blank
}

// The hopper photograph stored turned seven ways with an EXIF orientation
// that says how: every one shows upright, as the plain one does.
TEST(PictureFidelity, ExifOrientationShowsPicturesUpright) {
  TPlugIn host;
  host.AutoSusie = false;
  QImage upright;
  ASSERT_TRUE(host.LoadFromFile(TestSupport::Fixture("jpeg/pil_hopper.jpg"), upright));
  for (int orientation = 2; orientation <= 8; ++orientation) {
    const QString file = TestSupport::Fixture(QStringLiteral("jpeg/pil_hopper_orientation_%1.jpg").arg(orientation));
    EXPECT_EQ(JpegCodec::ReadOrientation(Read(file)), orientation);
    QImage shown;
    ASSERT_TRUE(host.LoadFromFile(file, shown)) << orientation;
    ASSERT_EQ(shown.size(), upright.size()) << orientation;
    qint64 total = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        total += std::abs(qGray(shown.pixel(x, y)) - qGray(upright.pixel(x, y)));
    EXPECT_LT(total / (shown.width() * shown.height()), 8) << orientation;
  }
  // A turned photograph reports its turned size also from a reduced decode.
  QImage wide(64, 32, QImage::Format_BGR888);
  wide.fill(Qt::gray);
  QByteArray jpeg = JpegCodec::Encode(wide, 90);
  QByteArray exif("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 32);
  jpeg.insert(2, QByteArray("\xFF\xE1") + char(0) + char(exif.size() + 2) + exif);
  QTemporaryDir dir;
  QFile file(dir.filePath("turned.jpg"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(jpeg);
  file.close();
  QImage reduced;
  QSize full;
  ASSERT_TRUE(host.Load(file.fileName(), reduced, {QSize(4, 8), {}}, &full));
  EXPECT_EQ(full, QSize(32, 64));
  EXPECT_EQ(reduced.size(), QSize(4, 8));
}
