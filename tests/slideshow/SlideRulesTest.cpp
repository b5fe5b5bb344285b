// Caption, zoom, interval, window bounds and trimming geometry.

#include "slideshow/SlideRules.h"

#include <gtest/gtest.h>

using namespace SlideRules;

TEST(SlideRules, CaptionZoomAndInterval) {
  EXPECT_EQ(Caption(2, 12, "photo.jpg", {1024, 768}, 100), "[3/12] - photo.jpg (1024x768) @ 100%");
  int zoom = kZoomNormal;
  for (int i = 0; i < 7; ++i)
    zoom = ZoomStep(zoom, true);
  EXPECT_EQ(ZoomPercent(zoom), 1000);
  for (int i = 0; i < 13; ++i)
    zoom = ZoomStep(zoom, false);
  EXPECT_EQ(ZoomPercent(zoom), 10);
  const struct {
    const char* text;
    int result;
  } intervals[] = {{"5", 5}, {"0", 3}, {"a", 3}, {"-2", 3}, {"", 3}, {" 7 ", 7}};
  for (const auto& c : intervals)
    EXPECT_EQ(ParseInterval(c.text, 3), c.result) << c.text;
}

TEST(SlideRules, AFittedWindowStaysInTheWorkArea) {
  const QRect work(0, 0, 1000, 700);
  // Fits: frame + picture + 4, panel included.
  EXPECT_EQ(FitBounds({10, 20}, {8, 27}, {300, 200}, 22, false, work), QRect(10, 20, 312, 253));
  // Too low: moved up.
  EXPECT_EQ(FitBounds({10, 600}, {8, 27}, {300, 200}, 22, false, work), QRect(10, 447, 312, 253));
  // Too tall: the height is cut to the work area and a scroll bar's width added...
  EXPECT_EQ(FitBounds({10, 20}, {8, 27}, {300, 1000}, 22, false, work), QRect(10, 0, 328, 700));
  // ... or, shrinking, the width follows the shrunken picture: 300 - 300 * (1053 - 700) / 1000.
  EXPECT_EQ(FitBounds({10, 20}, {8, 27}, {300, 1000}, 22, true, work), QRect(10, 0, 8 + 194 + 4, 700));
  // Too wide: moved left, then cut.
  EXPECT_EQ(FitBounds({900, 20}, {8, 27}, {300, 200}, 22, false, work), QRect(688, 20, 312, 253));
  EXPECT_EQ(FitBounds({10, 20}, {8, 27}, {3000, 200}, 22, false, work), QRect(0, 20, 1000, 253));
  EXPECT_EQ(SizeBounds({10, 20}, {8, 27}, {640, 480}, work), QRect(10, 20, 652, 533));
  EXPECT_EQ(SizeBounds({10, 20}, {8, 27}, {800, 800}, work), QRect(10, 0, 828, 700));
}

TEST(SlideRules, HitTestOfTheSelection) {
  const QRect s(100, 100, 101, 51);  // 100..200 x 100..150
  const struct {
    QPoint at;
    Hit hit;
  } cases[] = {{{103, 103}, Hit::TopLeft},     {{197, 101}, Hit::TopRight}, {{104, 147}, Hit::BottomLeft},
               {{197, 147}, Hit::BottomRight}, {{100, 125}, Hit::Left},     {{202, 125}, Hit::Right},
               {{150, 98}, Hit::Top},          {{150, 152}, Hit::Bottom},   {{130, 130}, Hit::Inside},
               {{90, 90}, Hit::None},          {{250, 125}, Hit::None}};
  for (const auto& c : cases)
    EXPECT_EQ(HitTest(s, c.at), c.hit) << c.at.x() << "," << c.at.y();
  EXPECT_EQ(HitTest(QRect(), {0, 0}), Hit::None);
}

TEST(SlideRules, DraggingAndCroppingStayOnThePicture) {
  const QRect drawn(10, 10, 200, 100);
  EXPECT_EQ(Dragged(QRect(50, 50, 1, 1), Hit::BottomRight, {300, 300}, drawn), QRect(QPoint(50, 50), QPoint(209, 109)));
  EXPECT_EQ(Dragged(QRect(50, 50, 1, 1), Hit::BottomRight, {-100, -100}, drawn), QRect(QPoint(10, 10), QPoint(50, 50)));
  EXPECT_EQ(Dragged(QRect(20, 20, 50, 50), Hit::Inside, {500, 0}, drawn), QRect(160, 20, 50, 50));
  // The picture 400 x 200 at 50 % is drawn whole at (10, 10): one screen pixel is one displayed pixel.
  EXPECT_EQ(CropRect(QRect(QPoint(20, 30), QPoint(59, 49)), drawn, {200, 100}, 50, {400, 200}),
            QRect(QPoint(20, 40), QPoint(98, 78)));
  // Drawn shrunk to half of the displayed bitmap at 100 %.
  EXPECT_EQ(CropRect(QRect(QPoint(10, 10), QPoint(109, 59)), drawn, {400, 200}, 100, {400, 200}),
            QRect(QPoint(0, 0), QPoint(198, 98)));
  EXPECT_TRUE(CropRect(QRect(300, 300, 10, 10), drawn, {200, 100}, 100, {200, 100}).isEmpty());
  EXPECT_TRUE(CropRect(QRect(), drawn, {200, 100}, 100, {200, 100}).isEmpty());
}
