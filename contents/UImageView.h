#pragma once
// TFImageView ("イメージビュー") is the contents viewer for pictures: an image
// box with zoom modes, rotation and flips of the shown picture, copying to
// the clipboard, wallpaper, Save As in five types and printing. It loads
// through the main window's shared picture loader; files larger than
// SyncBytes are decoded on a worker (PictureLoader), in the fit modes reduced
// first and whole a moment later, so that stepping through photographs never
// freezes the window.
// A picture that cannot be shown says why in the status panel.
//
// Threading: UI thread only.

#include "contents/UContentsView.h"
#include "contents/ImageR.h"
#include "contents/PictureLoader.h"
#include "contents/PictureOutcome.h"

#include <QString>

#include <vector>

class QActionGroup;
class QLabel;
class TPlugIn;

class TFImageView : public TContentsView {
  Q_OBJECT

public:
  // statusPanel may be null; plugIn is not owned.
  TFImageView(QWidget* owner, QLabel* statusPanel, TPlugIn* plugIn);
  ~TFImageView() override;

  bool LoadFile(const QString& path) override;
  void SaveAs() override;
  void Print() override;
  bool CanPrint() const override { return true; }
  bool CanSaveAs() const override { return true; }

  TImageBox* ImageBox1;

  // JPEG qualities of the three JPEG types of Save As.
  static constexpr int HighQuality = 90;
  static constexpr int MediumQuality = 75;
  static constexpr int LowQuality = 50;
  static const QString SaveFilter;
  // The Save As type preselected for a shown file (1-based).
  static int SaveTypeFor(const QString& fileName);
  // Saves bitmap as the given Save As type; false when it cannot be written.
  static bool SaveAsType(const QImage& bitmap, const QString& path, int type);

  // Files up to this size are decoded at once; larger ones on the worker.
  static constexpr qint64 SyncBytes = 256 * 1024;
  // After a reduced picture is shown, the whole one is asked for this much later.
  static constexpr int WholeDelayMs = 250;
  // True while a picture is being decoded on the worker.
  bool Loading() const { return FLoading; }

  // The menu and button action with tag t.
  void ActionClick(int tag) override;

Q_SIGNALS:
  // A picture decoded on the worker could not be shown after LoadFile had
  // answered true; the status panel already says why.
  void LoadFailed(const QString& path);
  // A picture decoded on the worker is shown (reduced or whole).
  void Shown(const QString& path);

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void ReadSettings();
  void SetZoom(int tag);
  void Loaded(quint64 generation, const QImage& bitmap, const QImage& drawn, QSize fullSize, PictureOutcome outcome,
              bool reduced);
  void ShowOutcome(const QImage& bitmap, const QImage& drawn, QSize fullSize, PictureOutcome outcome);
  // A worker request for path in this generation, with the control's size
  // and mode so the worker can make the smooth reduction too.
  PictureLoader::Request Request(const QString& path, QSize fitBox) const;
  // Makes the shown picture whole: a reduced one is decoded whole at once
  // (a command asked for every pixel before the worker delivered them).
  void EnsureWhole();
  QSize FitBox() const;

  QLabel* FStatusPanel;
  TPlugIn* FPlugIn;
  PictureLoader* FLoader;
  QActionGroup* FZoomItems;
  QActionGroup* FZoomButtons;
  QString FCurrentFile;
  QString FStatusText;
  bool FLoaded = false;
  bool FLoading = false;
  bool FReduced = false;    // the shown bitmap is a reduced decode
  std::vector<int> FTurns;  // rotations applied to a reduced bitmap
  quint64 FGeneration = 0;
};
