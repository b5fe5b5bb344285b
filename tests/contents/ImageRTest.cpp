/*
 * Checks how the picture control places and scales a bitmap, and how the scrolling box around it
 * centres and drags it. Placement and drag arithmetic are tested as plain functions over tables of
 * numbers; the rest uses real widgets, grabbed pixels and synthetic mouse events. The box tests
 * read the viewport size after showing the widget, because the scroll bars take part of it.
 */
#include "contents/ImageR.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

QImage Filled(int w, int h, QColor color = Qt::red) {
  QImage image(w, h, QImage::Format_BGR888);
  image.fill(color);
  return image;
}

// One-pixel black and white checks: any 2:1 area average is mid grey.
QImage Checkerboard(int w, int h) {
  QImage image(w, h, QImage::Format_BGR888);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixelColor(x, y, (x + y) % 2 ? Qt::white : Qt::black);
  return image;
}

void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  // A move carries no button of its own; the held ones are passed in buttons, which is how a drag
  // differs from mere hovering.
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, buttons, Qt::NoModifier);
  // sendEvent returns after the widget has handled the event, so the tests can check scroll bars
  // and cursor right away.
  QApplication::sendEvent(target, &event);
}

}  // namespace

TEST(ImageR, DestRectPerStretchMode) {
  const struct {
    QSize picture;
    TStretchOption stretch;
    bool center;
    QRect expected;
  } cases[] = {
      {{40, 20}, soNone, false, {0, 0, 40, 20}},
      {{40, 20}, soNone, true, {30, 40, 40, 20}},
      {{400, 50}, soNone, true, {-150, 25, 400, 50}},
      {{40, 20}, soReduceFix, true, {30, 40, 40, 20}},   // smaller: natural size
      {{400, 50}, soReduceFix, false, {0, 0, 100, 12}},  // wider: s = 0.25, truncated
      {{50, 300}, soReduceFix, true, {42, 0, 16, 100}},  // taller: s = 1/3
      {{40, 20}, soAllFix, true, {0, 25, 100, 50}},      // enlarged to fit
      {{400, 300}, soAllFix, false, {0, 0, 100, 75}},
      {{40, 20}, soAllClient, true, {0, 0, 100, 100}},
      {{400, 50}, soAllClient, false, {0, 0, 100, 100}},
      {{0, 0}, soAllFix, true, {50, 50, 0, 0}},
  };
  // The control is 100 x 100 throughout. A centred 400 x 50 picture at natural size starts at (100
  // - 400) / 2 = -150, outside the control. Reducing 50 x 300 gives 50 / 3, cut to 16, and so a
  // left edge of (100 - 16) / 2 = 42. An empty picture gives an empty rectangle, with no division
  // by zero.
  for (const auto& c : cases) {
    EXPECT_EQ(TImageR::DestRectFor(c.picture, QSize(100, 100), c.stretch, c.center), c.expected)
        << c.picture.width() << "x" << c.picture.height() << " mode " << c.stretch;
  }
  TImageR image;
  image.resize(100, 100);
  image.SetBitmap(Filled(400, 50));
  image.SetStretch(soReduceFix);
  image.SetCenter(true);
  // 50 * 0.25 is cut to 12, and (100 - 12) / 2 puts the top at 44.
  EXPECT_EQ(image.DestRect(), QRect(0, 44, 100, 12));
}

TEST(ImageR, SmoothReductionOnlyWhenThePictureExceedsTheControl) {
  TImageR image;
  image.resize(50, 50);
  image.SetStretch(soAllFix);
  image.SetBitmap(Checkerboard(100, 100));
  const QColor reduced = image.grab().toImage().pixelColor(25, 25);
  // Each target pixel covers two black and two white ones, an average of 127.5, hence the
  // tolerance of one.
  EXPECT_NEAR(reduced.red(), 128, 1);
  EXPECT_NEAR(reduced.green(), 128, 1);

  image.SetSmooth(false);
  const QColor plain = image.grab().toImage().pixelColor(25, 25);
  // Without smoothing a target pixel takes over a single source pixel, so no grey can appear;
  // which of the two colours it is depends on the sampling.
  EXPECT_TRUE(plain == QColor(Qt::black) || plain == QColor(Qt::white)) << plain.name().toStdString();

  // Enlarging always stretches plainly: the checks stay pure black and white.
  image.SetSmooth(true);
  image.SetBitmap(Checkerboard(10, 10));
  const QImage enlarged = image.grab().toImage();
  // Each check is now five pixels wide: (2, 2) falls in source pixel (0, 0), which is black, and
  // (7, 2) in (1, 0), which is white.
  EXPECT_EQ(enlarged.pixelColor(2, 2), QColor(Qt::black));
  EXPECT_EQ(enlarged.pixelColor(7, 2), QColor(Qt::white));
}

TEST(ImageR, EmptyingTheBitmapKeepsTheLastSize) {
  TImageR image;
  image.SetAutoSize(true);
  image.SetBitmap(Filled(30, 20));
  EXPECT_EQ(image.size(), QSize(30, 20));
  image.SetBitmap(QImage());
  EXPECT_TRUE(image.Bitmap().isNull());
  // Automatic sizing does not follow an empty picture, so the control does not shrink to nothing.
  EXPECT_EQ(image.size(), QSize(30, 20));
}

TEST(ImageR, LoadFailureEmptiesThePicture) {
  TImageR image;
  // A picture is set first, since an empty result would otherwise prove nothing.
  image.SetBitmap(Filled(30, 20));
  EXPECT_FALSE(image.LoadFromFile("/nonexistent/picture.png"));
  EXPECT_TRUE(image.Bitmap().isNull());
}

TEST(ImageBox, DragAxisReanchorsAtTheEdges) {
  const struct {
    int anchor, anchorPosition, maximum, x;
    int position, newAnchor, newAnchorPosition;
  } cases[] = {
      {100, 50, 200, 80, 70, 100, 50},                                    // follows the mouse one to one
      {100, 50, 200, 130, 20, 100, 50},  {100, 50, 200, 170, 0, 170, 0},  // past the left edge: re-anchored there
      {100, 190, 200, 60, 200, 60, 200},                                  // past the right edge
      {100, 0, 200, 120, 0, 120, 0},                                      // already at 0, still pulling
  };
  // The position is anchorPosition + anchor - x, kept between 0 and the maximum. From 100 and 50,
  // x = 80 gives 70, while x = 170 gives -20, which becomes 0 and moves the anchor to 170. The
  // anchors are changed in place, so each case works on copies.
  for (const auto& c : cases) {
    int anchor = c.anchor, anchorPosition = c.anchorPosition;
    EXPECT_EQ(TImageBox::DragAxis(c.x, anchor, anchorPosition, c.maximum), c.position);
    EXPECT_EQ(anchor, c.newAnchor);
    EXPECT_EQ(anchorPosition, c.newAnchorPosition);
  }
  // Reversing at an edge moves the picture at once.
  int anchor = 100, anchorPosition = 50;
  TImageBox::DragAxis(170, anchor, anchorPosition, 200);
  // The first call moved the anchor to 170 at position 0, so 165 gives 5. With the old anchor it
  // would be -15 and the picture would stick to the edge.
  EXPECT_EQ(TImageBox::DragAxis(165, anchor, anchorPosition, 200), 5);
}

TEST(ImageBox, ShowsTheMiddleOfALargePictureFirstAndDragsIt) {
  TImageBox box;
  box.resize(300, 200);
  box.show();
  box.Image()->SetBitmap(Filled(2000, 1500));
  const QSize client = box.viewport()->size();
  EXPECT_TRUE(box.horizontalScrollBar()->isVisible());
  EXPECT_TRUE(box.verticalScrollBar()->isVisible());
  // The middle of the picture lies in the middle of the viewport when half of the hidden part is
  // scrolled away.
  EXPECT_EQ(box.horizontalScrollBar()->value(), (2000 - client.width()) / 2);
  EXPECT_EQ(box.verticalScrollBar()->value(), (1500 - client.height()) / 2);
  EXPECT_EQ(box.Image()->cursor().shape(), Qt::OpenHandCursor);

  const int h = box.horizontalScrollBar()->value();
  const int v = box.verticalScrollBar()->value();
  TImageR* image = box.Image();
  const QPoint start = image->mapFrom(&box, QPoint(150, 100));
  SendMouse(image, QEvent::MouseButtonPress, start, Qt::LeftButton);
  EXPECT_EQ(image->cursor().shape(), Qt::ClosedHandCursor);
  SendMouse(image, QEvent::MouseMove, start - QPoint(40, 30), Qt::LeftButton);
  // The picture follows the hand: moving the mouse 40 to the left raises the scroll value by 40.
  EXPECT_EQ(box.horizontalScrollBar()->value(), h + 40);
  EXPECT_EQ(box.verticalScrollBar()->value(), v + 30);
  SendMouse(image, QEvent::MouseButtonRelease, start - QPoint(40, 30), Qt::NoButton);
  EXPECT_EQ(image->cursor().shape(), Qt::OpenHandCursor);
}

TEST(ImageBox, PictureLoadedWhileHiddenShowsItsMiddleWhenShown) {
  TImageBox box;
  box.resize(300, 200);
  // The viewport does not have its final size yet, so the centring has to be done or repeated when
  // the box is shown.
  box.Image()->SetBitmap(Filled(1000, 1000));
  box.show();
  const QSize client = box.viewport()->size();
  EXPECT_EQ(box.horizontalScrollBar()->value(), (1000 - client.width()) / 2);
  EXPECT_EQ(box.verticalScrollBar()->value(), (1000 - client.height()) / 2);
}

TEST(ImageBox, ScrollBarsAndDraggingFollowSizeAndMode) {
  TImageBox box;
  box.resize(300, 200);
  box.show();
  // This is the viewport's size without scroll bars, so it stays a valid reference when bars come
  // and go below.
  const QSize client = box.maximumViewportSize();

  // Exactly as wide as the box but taller: both bars.
  box.Image()->SetBitmap(Filled(client.width(), client.height() + 50));
  // The vertical bar takes some of the width, so a picture that fitted exactly no longer does and
  // needs the horizontal bar too.
  EXPECT_TRUE(box.horizontalScrollBar()->isVisible());
  EXPECT_TRUE(box.verticalScrollBar()->isVisible());

  // A picture that fits: no bars, no dragging, centred.
  box.Image()->SetBitmap(Filled(100, 50));
  EXPECT_FALSE(box.horizontalScrollBar()->isVisible());
  EXPECT_FALSE(box.verticalScrollBar()->isVisible());
  EXPECT_NE(box.Image()->cursor().shape(), Qt::OpenHandCursor);
  EXPECT_EQ(box.Image()->geometry(), QRect((client.width() - 100) / 2, (client.height() - 50) / 2, 100, 50));

  // Any mode but natural size fills the box and cannot be dragged.
  box.Image()->SetBitmap(Filled(2000, 1500));
  box.SetStretch(soReduceFix);
  EXPECT_FALSE(box.horizontalScrollBar()->isVisible());
  EXPECT_EQ(box.Image()->size(), client);
  EXPECT_NE(box.Image()->cursor().shape(), Qt::OpenHandCursor);

  box.SetStretch(soNone);
  // The control was shrunk to the box, so going back to natural size has to take the size from the
  // bitmap again.
  EXPECT_EQ(box.Image()->size(), QSize(2000, 1500));
  EXPECT_EQ(box.Image()->cursor().shape(), Qt::OpenHandCursor);
  box.SetDragScroll(false);
  // The picture is still larger than the box here, so it is the switch alone that takes the hand
  // cursor away.
  EXPECT_NE(box.Image()->cursor().shape(), Qt::OpenHandCursor);
}
