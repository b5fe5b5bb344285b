#pragma once
// TFSlideWindow shows the pictures of a folder one at a time, in a window or
// full screen, steps through them by hand or on a timer (forwards or
// backwards, once or repeating) and offers light editing of the current
// picture: zoom, rotation, colour effects, trimming, undo, saving, printing,
// copying and the wallpaper. TFSlideWindowEx is the stand-alone image
// viewer: it registers on the instance bus, where other processes hand it
// files by copy-data records.
//
// Pictures are decoded on workers (TSlideDecoder); a step shows its picture
// when the decoder delivers it, and the next picture is decoded ahead.
// UI thread only.

#include "slideshow/SlideDecoder.h"
#include "slideshow/SlidePlayList.h"
#include "slideshow/SlideRules.h"

#include <QEvent>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

class BusEndpoint;
struct BusMessage;
class QAction;
class QActionGroup;
class QMenu;
class QTimer;
class QToolBar;
class TImageBox;
class TImageR;

class TFSlideWindow : public QWidget {
  Q_OBJECT

public:
  explicit TFSlideWindow(QWidget* parent = nullptr);
  ~TFSlideWindow() override;

  // Press Play when the window is first shown.
  bool AutoPlay = true;
  // Non-empty: the settings are read at once and written when the window goes.
  void SetSettingsFile(const QString& path);
  QString SettingsFile() const { return FSettingsFile; }

  int Interval = 2;  // seconds between slides
  bool RepeatPlay = true;
  bool Reverse = false;
  int Zoom = SlideRules::kZoomNormal;
  bool ShowFileMenu = true;
  bool SubDir = false;
  QImage BaseImage;  // the current picture as loaded and then edited

  int Current() const { return FList.Current; }
  QStringList Files() const;
  bool Playing() const;
  bool FullScreen() const { return FFullScreen; }
  bool Trimming() const { return FTrimming; }
  QRect Selection() const { return FHasSelection ? FSelection : QRect(); }
  // The picture as displayed (BaseImage at the zoom).
  QImage Displayed() const;

  // Controls, named as the form names them.
  TImageBox* ImageBox1;
  QWidget* Panel1;
  QToolBar* ToolBar1;
  QTimer* Timer1;
  QMenu* PopupMenu1;
  QAction* btnList;
  QAction* btnRevers;
  QAction* btnStop;
  QAction* btnPlay;
  QAction* btnFirst;
  QAction* btnPrev;
  QAction* btnNext;
  QAction* btnLast;
  QMenu* mnFileList;
  QAction* mnSaveAs;
  QAction* mnPrint;
  QMenu* mnEdit;
  QAction* mnUndo;
  QAction* mnTliming;
  QAction* mnZoomIn;
  QAction* mnZoomOut;
  QAction* mnMono;
  QAction* mnGrayScale;
  QAction* mnSepia;
  QAction* mnNega;
  QAction* mn90turn;
  QAction* mn180turn;
  QAction* mn270turn;
  QAction* mnHorzTurn;
  QAction* mnVertTurn;
  QAction* mnFullScreen;
  QAction* mnStretch;
  QAction* mnFit;
  QMenu* mnSize;
  QAction* mnClipbrd;
  QAction* mnWallPaper;
  QAction* mnSetup;
  QAction* mnExit;

  // The largest displayed picture a zoom may make, in pixels.
  static constexpr qint64 kMaxDisplayPixels = 120'000'000;

Q_SIGNALS:
  // A step has ended: a picture is shown (ok) or none could be.
  void StepDone(bool ok);

protected:
  // A file handed to the window: the list of its folder, then the file.
  void ReceiveFile(const QString& path);

  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  using Done = std::function<void(bool ok)>;
  class TimerPause;

  void FormShow();
  void FormKeyDown(QKeyEvent* event);
  void Execute(int tag);
  void MenuOptionClick(int tag);
  void MenuEditClick(int tag);
  void MenuSizeClick(int tag);
  void Timer1Timer();
  void ShowIndex(int index, int direction, Done done = {});
  void OnDecoded(const QString& path, const QImage& bitmap, const QImage& drawn, PictureOutcome outcome);
  void UpdateButtons();
  void UpdateCaption();
  void RebuildFileMenu();
  void FileMenuAboutToShow();
  void PopupAt(QPoint global);
  void OpenMenuUnderToolBar();
  void SetTimerInterval(int ms);
  void PressStop();
  void Redisplay();
  void FitWindow();
  void SetFrameBounds(const QRect& bounds);
  QSize FrameExtent() const;
  void SetFullScreen(bool on);
  void SetStretch(bool on);
  void SetFit(bool on);
  void SetTrimming(bool on);
  void UpdateSizeMenu();
  void SaveAs();
  void Print();
  void Setup();
  void LoadSettings();
  void SaveSettings();
  void ImageMouse(QMouseEvent* event, QEvent::Type type);
  void TrimPaint(TImageR* sender, QPainter& canvas);
  void Crop();
  void ShowPanelFor(int y);
  QAction* Item(QMenu* menu, const char* name, const QString& caption, int tag,
                const std::function<void(int)>& handler);

  QString FSettingsFile;
  TSlidePlayList FList;
  TSlideDecoder* FDecoder;
  QImage FLoadedImage;  // the current picture as loaded, for undo
  bool FShownOnce = false;
  bool FFullScreen = false;
  bool FStretch = false;
  bool FFit = false;
  bool FTrimming = false;
  bool FReadFullScreen = false;
  QRect FNormalBounds;
  int FTimerMs = 0;
  bool FStepping = false;  // a timer step waits for its picture
  quint64 FStepToken = 0;  // a Stop or a new step makes older steps' timer starts void
  // The step under way: the decoder has been asked for FPendingPath.
  bool FPending = false;
  int FPendingIndex = -1;
  int FPendingDirection = 1;
  QString FPendingPath;
  Done FPendingDone;
  // Trimming.
  QRect FSelection;
  bool FHasSelection = false;
  QPoint FDragStart;
  QRect FDragFrom;
  QRect FDragRect;
  bool FPressed = false;
  bool FDragging = false;
  SlideRules::Hit FGrabbed = SlideRules::Hit::None;
  int FPauseDepth = 0;
  bool FPausedActive = false;
  QActionGroup* FPlayGroup;
};

class TFSlideWindowEx : public TFSlideWindow {
  Q_OBJECT

public:
  explicit TFSlideWindowEx(QWidget* parent = nullptr);
  ~TFSlideWindowEx() override;

  // The copy-data handler: the record's text is the file to show.
  qint64 WMCopyData(const BusMessage& message);
  BusEndpoint* Endpoint() const { return FEndpoint; }

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  qint64 HandleBusMessage(const BusMessage& message);

  BusEndpoint* FEndpoint;
};
