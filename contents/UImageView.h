#pragma once
// TFImageView ("イメージビュー") is the contents viewer for pictures: an image
// box with zoom modes, rotation and flips of the shown picture, copying to
// the clipboard, wallpaper, Save As in five types and printing. It loads
// through the main window's shared picture loader.
//
// Threading: UI thread only.

#include "contents/UContentsView.h"
#include "contents/ImageR.h"

#include <QString>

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

  // The menu and button action with tag t.
  void ActionClick(int tag) override;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void ReadSettings();
  void SetZoom(int tag);

  QLabel* FStatusPanel;
  TPlugIn* FPlugIn;
  QActionGroup* FZoomItems;
  QActionGroup* FZoomButtons;
  QString FCurrentFile;
  QString FStatusText;
  bool FLoaded = false;
};
