#pragma once
// TKvContents owns the contents pane of the main window: it creates the
// viewers on demand, routes a file to one of them, falls back to the
// "No Preview" panel and connects the main window's Save, Save As and Print
// items to the active viewer.
//
// The main window creates it with the pane (pnlCont) as host, then sets
// Examine, ViewerMenu ("コンテンツ(&C)"), ToolBar (ToolBar1), StatusPanel (the
// sixth status panel), ToolImages (its tool-bar image list) and hands over
// the three file items; it calls ShowChoice (or ShowFile/ShowAs) whenever
// the focused file or the "コンテンツ(&C)" choice changes.
//
// Threading: UI thread only.

#include "contents/ArchivePanelLink.h"
#include "contents/KvExamine.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>

class ProfileFile;
class QAction;
class QIcon;
class QLabel;
class QMenu;
class QToolBar;
class QWidget;
class TContentsView;

class TKvContents : public QObject {
  Q_OBJECT

public:
  TKvContents(QWidget* owner, QWidget* host);
  ~TKvContents() override;

  // The three file items; their clicks go to the active viewer.
  void SetSaveItem(QAction* item);
  void SetSaveAsItem(QAction* item);
  void SetPrintItem(QAction* item);

  TKvExamine* Examine = nullptr;
  QPointer<QMenu> ViewerMenu;
  QPointer<QToolBar> ToolBar;
  QPointer<QLabel> StatusPanel;
  std::function<QIcon(int index)> ToolImages;

  bool ShowFix = false;
  bool AnimeGif = true;
  int ArcMaxSize = 15;

  ContentKind KindOf(const QString& path) const;
  bool ShowFile(const QString& path);
  bool ShowAs(const QString& path, ContentKind kind);
  // The main window's "コンテンツ(&C)" radio items: 0 "拡張子で判別(&C)",
  // 1 "テキストで表示(&T)", 2 "16進ダンプで表示(&D)".
  bool ShowChoice(const QString& path, int choice);

  TContentsView* ActiveViewer();
  ContentKind CurrentKind() const { return FCurrentKind; }
  QString CurrentFile() const { return FCurrentFile; }
  QLabel* NoPreviewPanel() const { return FNoPreviewPanel; }

  int ArchiveHeight() const;
  void SetArchiveHeight(int height);

  // Makes the archive panel the first time an archive is shown; without one
  // an archive shows "No Preview".
  TArchivePanelFactory ArchivePanelFactory;
  QWidget* ArchivePanel() const { return FArchive.Panel; }
  // Shows or hides the panel (a pinned panel stays); whether it is visible.
  bool ShowArchivePanel(bool show);
  // Previews the listing's focused entry, keeping the listing in place.
  void ArchiveEntrySelected();
  void ArchiveListed(bool listed);
  void ShowEntryFile(const QString& file);

  void ReadSettings(const ProfileFile& ini);

  void FileMenuClick(QAction* sender);

private:
  TContentsView* CreateViewer(ContentKind kind);
  void EnableFileItems(TContentsView* viewer);
  // The pane shows "No Preview" instead of viewer.
  void FallBack(TContentsView* viewer);
  // Hides a viewer that is no longer active and takes its items back.
  void Retire(TContentsView* viewer);
  // The separator under the three fixed entries shows only above viewer items.
  void ShowSeparator();

  QPointer<QWidget> FHost;
  QPointer<QLabel> FNoPreviewPanel;
  QPointer<QAction> FSaveItem;
  QPointer<QAction> FSaveAsItem;
  QPointer<QAction> FPrintItem;
  std::array<QPointer<TContentsView>, 5> FViewers;
  ContentKind FCurrentKind = ckNone;
  QString FCurrentFile;
  int FArchiveHeight = 200;
  TArchivePanelLink FArchive;
  QPointer<QWidget> FArchiveSplitter;
  bool MakeArchivePanel();
};
