#pragma once
// TImageR draws one picture with a choice of scaling modes and optional
// smooth reduction; TImageBox is the scrolling box around one TImageR that
// centres it, shows the middle of a large picture first and lets the user
// drag the picture with the mouse.
//
// Threading: UI thread only, except the static DestRectFor and ReducesFor,
// which are pure (the picture worker uses them to reduce ahead of paint).

#include <QImage>
#include <QRect>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <memory>

#include <QStringList>

class QPainter;
class TPlugIn;

// Ordinals are stored in settings; keep them.
enum TStretchOption : int {
  soNone = 0,       // natural size
  soReduceFix = 1,  // shrink to fit keeping the aspect ratio, never enlarge
  soAllFix = 2,     // shrink or enlarge to fit keeping the aspect ratio
  soAllClient = 3,  // fill the control
};

class TImageR : public QWidget {
  Q_OBJECT

public:
  explicit TImageR(QWidget* parent = nullptr);
  ~TImageR() override;

  // Where a picture of size picture is drawn in a control of size control.
  static QRect DestRectFor(QSize picture, QSize control, TStretchOption stretch, bool center);
  QRect DestRect() const;

  // Whether a picture of size picture is drawn smoothly reduced in a control
  // of size control (with Smooth on).
  static bool ReducesFor(QSize picture, QSize control, TStretchOption stretch);

  QImage Bitmap() const { return FPicture; }
  // Takes a copy; a null image empties the picture. drawn, when it has the
  // size the picture is drawn at, is taken as its smooth reduction (made on
  // a worker), so that painting does not resample again.
  void SetBitmap(const QImage& bitmap, const QImage& drawn = QImage());
  // Rotations and flips of the shown picture go through here.
  void ChangeBitmap(const std::function<void(QImage&)>& change);

  TStretchOption Stretch() const { return FStretch; }
  void SetStretch(TStretchOption value);
  bool Center() const { return FCenter; }
  void SetCenter(bool value);
  bool Smooth() const { return FSmooth; }
  void SetSmooth(bool value);
  // The own plug-in host loads its plug-ins when first needed; switching it
  // on loads them at once, off frees them.
  bool Susie() const { return FSusie; }
  void SetSusie(bool value);
  // Follow the picture's size (kept when the picture is emptied).
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);

  // Use the own host, made on first use (the image viewer loads through
  // the shared one and never makes it); with no picture readable they
  // answer false/0.
  bool IsSupported(const QString& fileName);
  int GetExtensions(QStringList& strings);
  // Loads into Bitmap; on false the picture is emptied.
  bool LoadFromFile(const QString& fileName);
  bool LoadFromStream(const QByteArray& stream);

  // Called after the picture has been drawn, also when drawing failed.
  std::function<void(TImageR* sender, QPainter& canvas)> OnPaint;
  std::function<void(TImageR* sender)> OnChange;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void PictureChanged();
  const QImage& Reduced(const QRect& dest);
  TPlugIn& PlugIn();

  QImage FPicture;
  TStretchOption FStretch = soNone;
  bool FCenter = false;
  bool FSmooth = true;
  bool FSusie = false;
  bool FAutoSize = false;
  std::unique_ptr<TPlugIn> FPlugIn;
  // The smooth reduction of the picture for the last destination size, so
  // that scrolling and partial repaints do not resample again.
  QImage FReduced;
  qint64 FReducedKey = 0;
};

class TImageBox : public QScrollArea {
  Q_OBJECT

public:
  explicit TImageBox(QWidget* parent = nullptr);

  TImageR* Image() const { return FImage; }

  bool Center() const;
  void SetCenter(bool value);
  TStretchOption Stretch() const;
  void SetStretch(TStretchOption value);
  bool Susie() const;
  void SetSusie(bool value);
  bool DragScroll() const { return FDragScroll; }
  void SetDragScroll(bool value);
  // Off: the bars stay hidden and a large picture scrolls by dragging only.
  bool ScrollBars() const { return FScrollBars; }
  void SetScrollBars(bool value);

  // One axis of drag scrolling: the new scroll position for the cursor at x,
  // re-anchoring at the edges so that reversing there moves the picture at
  // once. anchor and anchorPosition are updated.
  static int DragAxis(int x, int& anchor, int& anchorPosition, int maximum);

  // The image's mouse events in box coordinates while DragScroll is on.
  std::function<void(QMouseEvent* event)> OnMouseDown;
  std::function<void(QMouseEvent* event)> OnMouseMove;
  std::function<void(QMouseEvent* event)> OnMouseUp;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void LayoutImage();
  void ImageChanged();
  // The middle of a new large picture is shown first, once the box is laid out.
  void ShowMiddle();
  bool Draggable() const;
  void MouseDown(QMouseEvent* event);
  void MouseMove(QMouseEvent* event);
  void MouseUp(QMouseEvent* event);

  TImageR* FImage;
  bool FDragScroll = true;
  bool FScrollBars = true;
  bool FMiddlePending = false;
  QPoint FAnchor;
  int FAnchorX = 0;
  int FAnchorY = 0;
};
