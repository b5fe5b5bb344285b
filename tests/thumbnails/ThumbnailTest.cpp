// The thumbnail maker: kinds, reduced JPEG decoding, fitting into the box,
// the text, folder and MP3 cards.

#include "thumbnails/KvThumbnail.h"

#include "contents/JpegCodec.h"
#include "contents/KvExamine.h"
#include "contents/MP3Info.h"
#include "contents/TSPlug.h"
#include "platform/ProfileFile.h"
#include "MakerFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

void Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A picture whose left half is black and right half white.
QImage Halves(int w, int h) {
  QImage image(w, h, QImage::Format_BGR888);
  image.fill(Qt::white);
  // The middle column belongs to the white half: for a width of 200, x 0 to 99 are black and 100
  // to 199 white.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w / 2; ++x)
      image.setPixelColor(x, y, Qt::black);
  return image;
}

QByteArray WithOrientation(QByteArray jpeg, int orientation) {
  QByteArray exif("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 32);
  exif[22] = char(orientation);
  // Offset 2 is right after the start-of-image marker, where the APP1 segment belongs. Its length
  // is stored high byte first and counts its own two bytes: 32 + 2 = 34, so the high byte is 0.
  jpeg.insert(2, QByteArray("\xFF\xE1") + char(0) + char(exif.size() + 2) + exif);
  return jpeg;
}

int Gray(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)); }

class Maker : public MakerFixture {
protected:
  void SetUp() override {
    MakerFixture::SetUp();
    dest = QImage(160, 120, QImage::Format_BGR888);
    // Red occurs in none of the expected results, so an area the maker failed to paint would show
    // up in the colour checks.
    dest.fill(Qt::red);
  }
  QString File(const QString& name) const { return dir.filePath(name); }

  QImage dest;
};

// Exposes the text card before it is fitted, to compare pages.
class TextCardMaker : public TThumbnail {
public:
  QImage Card(const QString& path) {
    QImage card;
    // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function returning an
    // image cannot do.
    EXPECT_TRUE(DrawTextFile(card, path));
    return card;
  }
};

}  // namespace

TEST_F(Maker, LargeJpegFillsTheBoxAndReportsItsFullSize) {
  // 1000 x 750 has the box's own 4:3 shape, so the picture fills it without margins and the
  // corners can be sampled.
  Write(File("big.jpg"), JpegCodec::Encode(Halves(1000, 750), 90));
  ASSERT_TRUE(maker.MakeThumbnail(dest, File("big.jpg")));
  // The size reported is the file's, even if the JPEG was decoded at a reduced scale.
  EXPECT_EQ(maker.SourceWidth, 1000);
  EXPECT_EQ(maker.SourceHeight, 750);
  EXPECT_EQ(JpegCodec::ChooseScale(1000, 750, 160, 120), 2);
  // The limits leave room for JPEG loss and smoothing; exact black and white cannot be expected
  // here.
  EXPECT_LT(Gray(dest, 2, 2), 40);
  EXPECT_GT(Gray(dest, 157, 117), 215);
}

TEST_F(Maker, TurnedPhotographIsThumbnailedUpright) {
  // Stored 200 x 100 on its side (orientation 6: turn 90 degrees clockwise
  // to show), so the stored left half shows on top.
  Write(File("turned.jpg"), WithOrientation(JpegCodec::Encode(Halves(200, 100), 90), 6));
  ASSERT_TRUE(maker.MakeThumbnail(dest, File("turned.jpg")));
  // The reported size is the upright one, with the stored sides swapped.
  EXPECT_EQ(maker.SourceWidth, 100);
  EXPECT_EQ(maker.SourceHeight, 200);
  // Shown 60 x 120 in the middle of the box.
  EXPECT_LT(Gray(dest, 80, 20), 40);
  EXPECT_GT(Gray(dest, 80, 100), 215);
  // The shown picture covers x 50 to 109, as (160 - 60) / 2 = 50; x 30 and 130 lie in the white
  // margins.
  EXPECT_EQ(dest.pixelColor(30, 60), QColor(Qt::white));
  EXPECT_EQ(dest.pixelColor(130, 60), QColor(Qt::white));
}

TEST(FitBitmap, SmallSourceIsCentredOrEnlarged) {
  QImage source(100, 50, QImage::Format_BGR888);
  source.fill(Qt::black);
  struct Case {
    bool enlarge;
    // Not enlarged, the margins are (160 - 100) / 2 = 30 and (120 - 50) / 2 = 35. Enlarged, the
    // width limits the factor: 160 / 100 = 1.6 against 120 / 50 = 2.4, giving 160 x 80 with (120 -
    // 80) / 2 = 20 above.
    QRect placed;
  } cases[] = {{false, QRect(30, 35, 100, 50)}, {true, QRect(0, 20, 160, 80)}};
  for (const Case& c : cases) {
    TThumbnail maker;
    maker.Enlarge = c.enlarge;
    // Deliberately another format: the destination must come back as BGR888.
    QImage dest(160, 120, QImage::Format_RGB32);
    dest.fill(Qt::red);
    ASSERT_TRUE(maker.FitBitmap(dest, 0, 0, 160, 120, source));
    EXPECT_EQ(dest.format(), QImage::Format_BGR888);
    // A source of one colour stays that colour when scaled, so every pixel can be compared
    // exactly, edges included.
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 160; ++x)
        ASSERT_EQ(dest.pixelColor(x, y), c.placed.contains(x, y) ? QColor(Qt::black) : QColor(Qt::white))
            << c.enlarge << " at " << x << "," << y;
  }
  TThumbnail maker;
  QImage dest(10, 10, QImage::Format_BGR888);
  // The image has columns 0 to 9, so a box starting at x 10 lies wholly outside it. Like the null
  // source below, this is refused.
  EXPECT_FALSE(maker.FitBitmap(dest, 10, 0, 160, 120, source));
  EXPECT_FALSE(maker.FitBitmap(dest, 0, 0, 160, 120, QImage()));
}

TEST_F(Maker, FolderCardListsTwoColumnsOfFive) {
  const QString folder = File("photos");
  ASSERT_TRUE(QDir().mkpath(folder));
  // Seven entries: five fill the first column and two start the second. Names of 40 letters are
  // too long for a column, so each runs up to where it is cut.
  for (char c = 'a'; c < 'a' + 7; ++c)
    Write(folder + "/" + QString(QLatin1Char(c)).repeated(40) + ".txt", "x");
  ASSERT_TRUE(maker.MakeThumbnail(dest, folder));
  // The card is drawn over this picture, so any pixel that differs from it is ink.
  const QImage& ground = TThumbnail::FolderPicture();
  const auto inked = [&](int left, int right, int top) {
    for (int y = top; y < top + 17; ++y)
      for (int x = left; x < right; ++x)
        if (dest.pixel(x, y) != ground.pixel(x, y))
          return true;
    return false;
  };
  // Entries 0 and 1 stop at x 79 (entries 5 and 6 beside them); 2 to 4 run on.
  for (int row = 0; row < 5; ++row) {
    // Rows are 17 pixels high and start at y 26, which gives tops of 26, 43, 60, 77 and 94.
    const int top = 26 + 17 * row;
    EXPECT_EQ(inked(79, 81, top), row >= 2) << row;
  }
  // Entries 5 and 6 stand in the second column, level with rows 0 and 1.
  EXPECT_TRUE(inked(98, 148, 26));
  EXPECT_TRUE(inked(98, 148, 43));
}

TEST_F(Maker, TextCardExpandsTabsAfterCuttingLines) {
  const struct {
    QByteArray text;
    QByteArray same;
  } cases[] = {
      {"\tX\n", "    X\n"},
      {"ab\tX\r\n", "ab  X\n"},
      {"abc\tX", "abc X"},
      {QByteArray(100, 'w') + "\tX", QByteArray(55, 'w')},  // 160 * 2 / 6 + 2 columns
  };
  TextCardMaker cards;
  for (const auto& c : cases) {
    Write(File("a.txt"), c.text);
    Write(File("b.txt"), c.same);
    EXPECT_EQ(cards.Card(File("a.txt")), cards.Card(File("b.txt"))) << c.text.constData();
  }
  // The card is drawn at twice the 160 x 120 box and reduced later.
  EXPECT_EQ(cards.Card(File("a.txt")).size(), QSize(320, 240));
}

TEST_F(Maker, TextCardsOfAnyBytesAreMade) {
  QByteArray junk;
  // 37 is odd, so 256 steps pass through all 256 byte values, zero and control bytes included;
  // 5000 bytes repeat that almost twenty times.
  for (int i = 0; i < 5000; ++i)
    junk.append(char((i * 37) & 0xFF));
  Write(File("junk.txt"), junk);
  EXPECT_TRUE(maker.MakeThumbnail(dest, File("junk.txt")));
  // A text card has no picture size to report, so the width is 0.
  EXPECT_EQ(maker.SourceWidth, 0);
  EXPECT_FALSE(maker.MakeThumbnail(dest, File("missing.txt")));
}

TEST_F(Maker, Mp3CardOnlyForATaggedMp3) {
  TMP3Info tag;
  tag.Title = "Song";
  tag.Artist = "Band";
  tag.TrackNo = 3;
  Write(File("tagged.mp3"), QByteArray(400, '\0') + tag.Render());
  Write(File("bare.mp3"), QByteArray(400, '\0'));
  // The same bytes as the tagged file under another extension: the tag alone does not earn a card.
  Write(File("sound.wav"), QByteArray(400, '\0') + tag.Render());
  ASSERT_TRUE(maker.MakeThumbnail(dest, File("tagged.mp3")));
  EXPECT_EQ(maker.SourceWidth, 0);
  bool inked = false;
  // One pixel row through the card's first line; any pixel that is not white there counts as text.
  for (int x = 56; x < 100; ++x)
    inked |= dest.pixelColor(x, 8) != QColor(Qt::white);
  EXPECT_TRUE(inked);
  EXPECT_FALSE(maker.MakeThumbnail(dest, File("bare.mp3")));
  EXPECT_FALSE(maker.MakeThumbnail(dest, File("sound.wav")));
}

TEST_F(Maker, VideoGivesItsMiddleFrameAtItsOwnSize) {
  const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
  if (ffmpeg.isEmpty())
    GTEST_SKIP() << "ffmpeg (scripts/setup installs it) makes the test film";
  QProcess make;
  // Two seconds of black at 10 frames a second, so there is a middle frame to take, and its
  // darkness stands out from the white margin.
  make.start(ffmpeg, {"-v", "error", "-f", "lavfi", "-i", "color=c=black:s=64x48:r=10:d=2", "-y", File("film.avi")});
  ASSERT_TRUE(make.waitForFinished(20000));
  ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
  ASSERT_TRUE(maker.MakeThumbnail(dest, File("film.avi")));
  EXPECT_EQ(maker.SourceWidth, 64);
  EXPECT_EQ(maker.SourceHeight, 48);
  EXPECT_LT(Gray(dest, 80, 60), 40);
  // The frame is not enlarged: 64 x 48 is centred at (48, 36), so x 47 is the last white column
  // and (48, 36) the first pixel of the film.
  EXPECT_EQ(dest.pixelColor(47, 60), QColor(Qt::white));
  EXPECT_LT(Gray(dest, 48, 36), 40);
}

TEST_F(Maker, NoThumbnailWithoutClassifierOrForTheRoot) {
  EXPECT_FALSE(maker.MakeThumbnail(dest, "/"));
  EXPECT_TRUE(maker.MakeThumbnail(dest, dir.path()));
  // No classifier is set here. The same folder has just given a thumbnail, so that alone makes the
  // difference.
  TKvThumbnail bare;
  EXPECT_FALSE(bare.MakeThumbnail(dest, dir.path()));
}

TEST_F(Maker, ReadSettingsKeepsTextPatternInRange) {
  // 0 and 3 are kept as stored; values outside the range, here 7 and -1, are read as 2.
  for (const auto& [stored, read] : {std::pair{0, 0}, {3, 3}, {7, 2}, {-1, 2}}) {
    ProfileFile ini(home.file("pattern.ini"));
    ini.WriteInteger("Thumbnail", "TxtPtn", stored);
    maker.ReadSettings(ini);
    EXPECT_EQ(maker.TextPattern, read) << stored;
  }
}
