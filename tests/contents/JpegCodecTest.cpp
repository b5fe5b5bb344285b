/*
 * Checks how the JPEG codec picks a reduction and how decoding reports reduced, damaged and
 * cancelled pictures.
 */
#include "contents/JpegCodec.h"

#include "contents/BitmapUtils.h"

#include <gtest/gtest.h>

TEST(JpegCodec, ChoosesTheLargestReductionThatCoversTheBox) {
  struct Case {
    int w, h, boxW, boxH, scale;
  };
  // Scale n divides both sides by 2^n, with 3 as the limit. 1280 x 960 becomes 160 x 120 at 3 and
  // just covers the box, while 1279 x 959 falls short and gets 2. 4000 x 200 stays at 0, since
  // half of 200 is below 120.
  const Case cases[] = {
      {1000, 750, 160, 120, 2}, {4000, 3000, 160, 120, 3}, {1280, 960, 160, 120, 3}, {1279, 959, 160, 120, 2},
      {320, 240, 160, 120, 1},  {319, 240, 160, 120, 0},   {100, 80, 160, 120, 0},   {4000, 200, 160, 120, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(JpegCodec::ChooseScale(c.w, c.h, c.boxW, c.boxH), c.scale) << c.w << "x" << c.h;
}

TEST(JpegCodec, DecodesScaledAndReportsTheFullSize) {
  QImage picture(1000, 750, QImage::Format_BGR888);
  picture.fill(qRgb(30, 60, 90));
  const QByteArray jpeg = EncodeJpeg(picture, 80);
  QSize size;
  ASSERT_TRUE(JpegCodec::ReadSize(jpeg, size));
  EXPECT_EQ(size, QSize(1000, 750));
  QImage quarter;
  ASSERT_TRUE(JpegCodec::Decode(jpeg, quarter, 2));
  EXPECT_EQ(quarter.size(), QSize(250, 188));
  EXPECT_EQ(JpegCodec::Decode(jpeg.left(jpeg.size() / 2), quarter), PictureStatus::CutOff);
  EXPECT_EQ(JpegCodec::Decode(QByteArray("not a jpeg"), quarter), PictureStatus::Broken);
  // Asked to stop, the decode ends unfinished.
  int rows = 0;
  // The callback first answers true on its eleventh call, and a final count of 11 shows that it is
  // not asked again.
  EXPECT_FALSE(JpegCodec::Decode(jpeg, quarter, 0, [&] { return ++rows > 10; }));
  EXPECT_EQ(rows, 11);
}
