/*
 * Paints a picture scaled to its widget and scrolls it inside a box when it is larger than the
 * view. A change of picture, stretch or centring drops the cached reduction, may resize the widget
 * to the picture, schedules a repaint and then calls OnChange. The box hangs on that callback to
 * set its scroll bars and cursor again and to move to the middle, at once if visible and otherwise
 * when shown. It also filters the image's mouse events and turns drags into scroll bar positions.
 */
#include "contents/ImageR.h"

#include "contents/BitmapUtils.h"
#include "contents/TSPlug.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

TImageR::TImageR(QWidget* parent) : QWidget(parent) { resize(105, 105); }

TImageR::~TImageR() = default;

QRect TImageR::DestRectFor(QSize picture, QSize control, TStretchOption stretch, bool center) {
  int w = picture.width();
  int h = picture.height();
  const int cw = control.width();
  const int ch = control.height();
  if (w > 0 && h > 0) {
    const bool fit = stretch == soAllFix || (stretch == soReduceFix && (w > cw || h > ch));
    if (fit) {
      // The tighter axis decides: 800 x 600 in 400 x 400 gives min(0.5, 0.67) = 0.5, so 400 x 300,
      // centred at (0, 50).
      const double s = std::min(double(cw) / w, double(ch) / h);
      w = static_cast<int>(w * s);
      h = static_cast<int>(h * s);
    } else if (stretch == soAllClient) {
      w = cw;
      h = ch;
    }
  }
  // The offset turns negative for a picture larger than the control: 500 wide in 300 starts at
  // -100, which shows its middle.
  if (center)
    return QRect((cw - w) / 2, (ch - h) / 2, w, h);
  return QRect(0, 0, w, h);
}

QRect TImageR::DestRect() const { return DestRectFor(FPicture.size(), size(), FStretch, FCenter); }

// One axis too large is enough, so soAllClient counts as reducing even when it enlarges the other
// axis.
bool TImageR::ReducesFor(QSize picture, QSize control, TStretchOption stretch) {
  return stretch != soNone && (picture.width() > control.width() || picture.height() > control.height());
}

void TImageR::SetBitmap(const QImage& bitmap, const QImage& drawn) {
  FPicture = bitmap;
  // Must come before the check below: it clears the old reduction and, with AutoSize, changes the
  // widget's size, on which both ReducesFor and DestRect depend.
  PictureChanged();
  if (!drawn.isNull() && FSmooth && ReducesFor(FPicture.size(), size(), FStretch) &&
      drawn.size() == DestRect().size()) {
    FReduced = drawn;
    FReducedKey = FPicture.cacheKey();
  }
}

void TImageR::ChangeBitmap(const std::function<void(QImage&)>& change) {
  change(FPicture);
  PictureChanged();
}

void TImageR::SetStretch(TStretchOption value) {
  if (FStretch == value)
    return;
  FStretch = value;
  PictureChanged();
}

void TImageR::SetCenter(bool value) {
  if (FCenter == value)
    return;
  FCenter = value;
  PictureChanged();
}

// Smoothing changes neither the size nor the place of the picture, so a repaint is enough and
// OnChange is not called.
void TImageR::SetSmooth(bool value) {
  FSmooth = value;
  update();
}

void TImageR::SetSusie(bool value) {
  // Set before PlugIn() is called, because a host created there copies FSusie. Switching off does
  // not create a host just to free its plug-ins.
  FSusie = value;
  if (value)
    PlugIn().LoadPlugins();
  else if (FPlugIn)
    FPlugIn->FreePlugins();
  if (FPlugIn)
    FPlugIn->AutoSusie = value;
}

TPlugIn& TImageR::PlugIn() {
  if (!FPlugIn) {
    FPlugIn = std::make_unique<TPlugIn>();
    FPlugIn->AutoSusie = FSusie;
  }
  return *FPlugIn;
}

void TImageR::SetAutoSize(bool value) {
  FAutoSize = value;
  if (FAutoSize && !FPicture.isNull())
    resize(FPicture.size());
}

bool TImageR::IsSupported(const QString& fileName) { return PlugIn().IsSupported(fileName); }

int TImageR::GetExtensions(QStringList& strings) { return PlugIn().GetExtensions(strings); }

bool TImageR::LoadFromFile(const QString& fileName) {
  QImage bitmap;
  const bool ok = PlugIn().LoadFromFile(fileName, bitmap);
  SetBitmap(ok ? bitmap : QImage());
  return ok;
}

bool TImageR::LoadFromStream(const QByteArray& stream) {
  QImage bitmap;
  const bool ok = PlugIn().LoadFromStream(stream, bitmap);
  SetBitmap(ok ? bitmap : QImage());
  return ok;
}

// The resize comes before OnChange, so that a listener measuring the widget sees its final size.
void TImageR::PictureChanged() {
  FReduced = QImage();
  if (FAutoSize && FPicture.width() > 0 && FPicture.height() > 0)
    resize(FPicture.size());
  update();
  if (OnChange)
    OnChange(this);
}

const QImage& TImageR::Reduced(const QRect& dest) {
  // The key ties the reduction to the picture's present content. After PictureChanged the cached
  // image is null, so its size differs from any non-empty dest and it is made again even if the
  // key still matches.
  if (FReducedKey != FPicture.cacheKey() || FReduced.size() != dest.size()) {
    FReduced = QImage(dest.size(), QImage::Format_BGR888);
    Resample(FReduced, 0, 0, dest.width(), dest.height(), FPicture, 0, 0, FPicture.width(), FPicture.height());
    FReducedKey = FPicture.cacheKey();
  }
  return FReduced;
}

void TImageR::paintEvent(QPaintEvent* event) {
  QPainter canvas(this);
  if (!FPicture.isNull()) {
    const QRect dest = DestRect();
    const bool reduce = FSmooth && ReducesFor(FPicture.size(), size(), FStretch);
    // A very thin picture can shrink to nothing: 1000 x 1 in 100 x 100 gets height 0, and no
    // reduction is made for that.
    if (reduce && !dest.isEmpty()) {
      canvas.drawImage(dest.topLeft(), Reduced(dest));
    } else if (dest.size() == FPicture.size()) {
      // Natural size: only the exposed part, which keeps large pictures cheap to scroll.
      // Copying the exposed part first keeps the painter from converting
      // the whole picture to the screen format.
      const QRect area = event->rect() & dest;
      // The translation turns widget into picture coordinates: with dest starting at x = 50,
      // exposed column 60 is picture column 10.
      if (!area.isEmpty())
        canvas.drawImage(area.topLeft(), FPicture.copy(area.translated(-dest.topLeft())));
    } else {
      // Reached by enlargements, and by reductions while smoothing is off.
      canvas.drawImage(dest, FPicture);
    }
  }
  if (OnPaint)
    OnPaint(this, canvas);
}

TImageBox::TImageBox(QWidget* parent) : QScrollArea(parent), FImage(new TImageR) {
  resize(105, 105);
  setBackgroundRole(QPalette::Base);
  FImage->SetAutoSize(true);
  FImage->SetCenter(true);
  FImage->OnChange = [this](TImageR*) { ImageChanged(); };
  // The scroll area takes ownership of the image here.
  setWidget(FImage);
  setAlignment(Qt::AlignCenter);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FImage->installEventFilter(this);
  LayoutImage();
}

bool TImageBox::Center() const { return FImage->Center(); }

void TImageBox::SetCenter(bool value) {
  FImage->SetCenter(value);
  setAlignment(value ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
  LayoutImage();
}

TStretchOption TImageBox::Stretch() const { return FImage->Stretch(); }

void TImageBox::SetStretch(TStretchOption value) {
  FImage->SetStretch(value);
  // Only one side drives the image's size: the scroll area fits it to the viewport when
  // stretching, the picture sets it at soNone. LayoutImage runs again at the end because the
  // OnChange fired by the call above came before this switch.
  setWidgetResizable(value != soNone);
  FImage->SetAutoSize(value == soNone);
  LayoutImage();
}

bool TImageBox::Susie() const { return FImage->Susie(); }

void TImageBox::SetSusie(bool value) { FImage->SetSusie(value); }

void TImageBox::SetDragScroll(bool value) {
  FDragScroll = value;
  LayoutImage();
}

// With anchor 100 at position 20, a cursor at 150 asks for -30 and gets 0, and the anchor moves to
// 150 with position 0. Going back to 140 then scrolls to 10 at once; with the old anchor nothing
// would move until the cursor was back past 120.
int TImageBox::DragAxis(int x, int& anchor, int& anchorPosition, int maximum) {
  const int d = x - anchor;
  const int position = std::clamp(anchorPosition - d, 0, std::max(maximum, 0));
  if (position == 0 && d >= 1) {
    anchor = x;
    anchorPosition = 0;
  } else if (position == maximum && d < 0) {
    anchor = x;
    anchorPosition = maximum;
  }
  return position;
}

bool TImageBox::Draggable() const {
  const QSize client = maximumViewportSize();
  return FDragScroll && Stretch() == soNone && (FImage->width() > client.width() || FImage->height() > client.height());
}

void TImageBox::SetScrollBars(bool value) {
  FScrollBars = value;
  LayoutImage();
}

void TImageBox::LayoutImage() {
  if (Stretch() == soNone) {
    // One condition for both bars, so the picture never reflows when one appears.
    const QSize client = maximumViewportSize();
    // maximumViewportSize is the room without any bars, so the answer does not flip when the bars
    // appear and take space.
    const bool bars = FScrollBars && (FImage->width() > client.width() || FImage->height() > client.height());
    const Qt::ScrollBarPolicy policy = bars ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    setHorizontalScrollBarPolicy(policy);
    setVerticalScrollBarPolicy(policy);
  } else {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  if (Draggable())
    FImage->setCursor(Qt::OpenHandCursor);
  else
    FImage->unsetCursor();
}

void TImageBox::ImageChanged() {
  LayoutImage();
  // A hidden box keeps the request until showEvent, when its layout is known.
  FMiddlePending = Stretch() == soNone && Center();
  if (isVisible())
    ShowMiddle();
}

void TImageBox::ShowMiddle() {
  if (!FMiddlePending)
    return;
  FMiddlePending = false;
  // Lay the viewport out for the bars just switched and update the scroll
  // ranges to the image's new size before moving to the middle.
  setViewportMargins(0, 0, 0, 0);
  QEvent request(QEvent::LayoutRequest);
  // Sent rather than posted, so the ranges are updated before setValue, which limits its argument
  // to the range. A 1000 wide image in a 400 wide viewport then goes to 300.
  QCoreApplication::sendEvent(this, &request);
  const QSize client = viewport()->size();
  if (FImage->width() > client.width())
    horizontalScrollBar()->setValue((FImage->width() - client.width()) / 2);
  if (FImage->height() > client.height())
    verticalScrollBar()->setValue((FImage->height() - client.height()) / 2);
}

void TImageBox::showEvent(QShowEvent* event) {
  QScrollArea::showEvent(event);
  ShowMiddle();
}

void TImageBox::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  LayoutImage();
}

bool TImageBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FImage && FDragScroll) {
    // Returning true consumes these three events, so the image does not handle them itself;
    // others, such as double clicks, pass on.
    switch (event->type()) {
      case QEvent::MouseButtonPress: MouseDown(static_cast<QMouseEvent*>(event)); return true;
      case QEvent::MouseMove: MouseMove(static_cast<QMouseEvent*>(event)); return true;
      case QEvent::MouseButtonRelease: MouseUp(static_cast<QMouseEvent*>(event)); return true;
      default: break;
    }
  }
  // Catches size changes that come without OnChange, such as switching AutoSize on.
  if (watched == FImage && event->type() == QEvent::Resize)
    LayoutImage();
  return QScrollArea::eventFilter(watched, event);
}

namespace {

// The same event with its position in the coordinates of box.
QMouseEvent InBox(QMouseEvent* event, QWidget* image, QWidget* box) {
  // The image moves under the cursor while it scrolls, so positions relative to it would shift
  // with every step; the box stays put.
  const QPointF at = image->mapTo(box, event->position().toPoint());
  return QMouseEvent(event->type(), at, event->globalPosition(), event->button(), event->buttons(), event->modifiers());
}

}  // namespace

void TImageBox::MouseDown(QMouseEvent* event) {
  QMouseEvent inBox = InBox(event, FImage, this);
  if (event->button() == Qt::LeftButton && Draggable()) {
    // FAnchor is the cursor's place in the box, while FAnchorX and FAnchorY are the scroll bar
    // values at that moment.
    FAnchor = inBox.position().toPoint();
    FAnchorX = horizontalScrollBar()->value();
    FAnchorY = verticalScrollBar()->value();
    FImage->setCursor(Qt::ClosedHandCursor);
  }
  if (OnMouseDown)
    OnMouseDown(&inBox);
}

void TImageBox::MouseMove(QMouseEvent* event) {
  QMouseEvent inBox = InBox(event, FImage, this);
  if (Draggable()) {
    const QPoint at = inBox.position().toPoint();
    if (event->buttons() & Qt::LeftButton) {
      // Outside the box the scrolling pauses and the anchor is kept, so the drag goes on from the
      // same anchor when the cursor returns.
      if (at.x() > 0 && at.x() < width() && at.y() > 0 && at.y() < height()) {
        int anchorX = FAnchor.x();
        int anchorY = FAnchor.y();
        horizontalScrollBar()->setValue(DragAxis(at.x(), anchorX, FAnchorX, horizontalScrollBar()->maximum()));
        verticalScrollBar()->setValue(DragAxis(at.y(), anchorY, FAnchorY, verticalScrollBar()->maximum()));
        // DragAxis may have moved the anchor at an edge; the scroll values were updated in place,
        // the cursor position only in local copies.
        FAnchor = QPoint(anchorX, anchorY);
      }
    } else {
      FImage->setCursor(Qt::OpenHandCursor);
    }
  }
  if (OnMouseMove)
    OnMouseMove(&inBox);
}

void TImageBox::MouseUp(QMouseEvent* event) {
  QMouseEvent inBox = InBox(event, FImage, this);
  if (Draggable())
    FImage->setCursor(Qt::OpenHandCursor);
  if (OnMouseUp)
    OnMouseUp(&inBox);
}
