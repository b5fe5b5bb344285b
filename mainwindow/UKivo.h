#pragma once
// The explorer window: folder tree, file list and contents pane under the
// menu bar, toolbar and address bar, above the status bar. The class is
// split by concern: life cycle, settings and the instance protocol
// (UKivo.cpp), layout, modes and bars (UKivoLayout.cpp), the command table
// with the menus and tool buttons built from it and the command handlers
// (UKivoCommands.cpp), file-list events, status bar and the navigation aids
// (UKivoListEvents.cpp). The contents pane belongs to the
// contents controller (contents/): the window gives it the focused file and
// lends it the file items, the "コンテンツ(&C)" menu, the toolbar and the
// sixth status panel. Decisions with rules live in the logic classes it
// calls (KivoSettings, WindowModes, SlideShow, StatusText, CommandRules,
// FolderMoniker, KvExtColor with ListColoring, and navigation/). The tree, list, shell menu and
// address-box base come from platform/shell.
// Threading: UI thread only.

#include "thumbnails/AutoThumbnail.h"
#include "mainwindow/CommandTable.h"
#include "mainwindow/KvExtColor.h"
#include "mainwindow/WindowModes.h"
#include "navigation/History.h"
#include "navigation/KvStringList.h"
#include "navigation/RecentFolders.h"

#include <QHash>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <span>

class BusEndpoint;
class FileManagerService;
class HotKey;
struct BusMessage;
class ProfileFile;
struct TKivoSettings;
class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QSplitter;
class QStatusBar;
class QToolBar;
class QToolButton;
class QTreeWidgetItem;
class ShellContextMenu;
class ShellListView;
class ShellTreeView;
class TOftenDir;
class TISearchBar;
class TLanchMenu;
class TKvContents;
class TKvExamine;
class TListColoring;
class TKvCatalog;
class TKvShellIcon;
class TKvThumbnail;
class TShComboBox;
class TSlideShow;

class TFKivo : public QMainWindow {
  Q_OBJECT
public:
  // arguments excludes the program name; argument 1 may be a start path.
  explicit TFKivo(const QStringList& arguments, QWidget* parent = nullptr);
  ~TFKivo() override;

  void NavigateTo(const QString& path);
  bool OtherMainWindowVisible() const;
  void LoadSettings();
  void SaveSettings();
  void LoadCustomSettings(const ProfileFile& ini);
  QString FolderMoniker(QTreeWidgetItem* node) const;

  void SetWindowMode(WindowMode mode);
  void SetViewStyle(ViewStyle style);
  void ShowContents(const QString& path);
  void SetToolBarVisible(bool on);
  void SetAddressBarVisible(bool on);
  void SetISearchBarVisible(bool on);
  void SetStatusBarVisible(bool on);
  void SetContentsView(bool on);
  void SetThumbView(bool on);
  void SetAutoContents(bool on);
  void SetToolCaptions(bool on);
  void ApplyAutoViewStyle();

  void UpdateMoveCommands();
  int CollectSelection(QStringList& list, bool keepFolders) const;
  void CreateNewItem(int kind);
  void RunGrep(const QString& templ);
  void OpenInViewer(const QString& path);
  void StartSlideShow();
  void StopSlideShow();
  bool SlideShowRunning() const;
  void UpdateRecentMenu();
  // Replaces the registered global hot key; 0 registers none. A key that
  // cannot be grabbed is not reported.
  void SetHotKey(quint32 value);
  quint32 HotKeyValue() const { return FHotKey; }

  // The item of a command by its object name (mnXxx, ppXxx, spXxx, btnXxx;
  // a sub-menu's name gives its menu item); null for a name not in the table.
  QAction* Command(const QString& name) const;
  QAction* Command(const char* name) const { return Command(QString::fromLatin1(name)); }
  // A menu or popup of the table by its object name.
  QMenu* Menu(const QString& name) const;

  QString CurrentFolder() const { return FCurrentFolder; }
  QString FocusedFile() const { return FFocusedFile; }
  ::WindowMode Mode() const { return FModes.Mode; }
  ::ViewStyle Style() const { return FViewStyle; }
  ::ViewStyle UserStyle() const { return FUserViewStyle; }
  const TWindowModes& Modes() const { return FModes; }
  const THistory& History() const { return FHistory; }
  TOftenDir* OftenDir() const { return FOftenDir.get(); }
  TLanchMenu* Lancher() const { return FLancher.get(); }
  TISearchBar* ISearchBar() const { return FISearchBar; }
  // The colour value the list draws row's name in.
  quint32 ListColor(int row) const;
  QString StatusText(int panel) const;
  bool ListFillsArea() const;

  TKvExamine* Examine() const { return FExamine.get(); }
  TKvContents* Contents() const { return FContents.get(); }

  // Controls, by the names the window's layout gives them.
  QWidget* pnlMenu = nullptr;
  QToolBar* ToolBar1 = nullptr;
  QWidget* AddrBar1 = nullptr;
  QLabel* lblAddr1 = nullptr;
  TShComboBox* ShComboBox1 = nullptr;
  QWidget* pnlSplit = nullptr;
  QSplitter* splTree = nullptr;
  QWidget* pnlTree = nullptr;
  ShellTreeView* ShellTreeView1 = nullptr;
  QSplitter* splList = nullptr;
  QWidget* pnlRight = nullptr;
  QWidget* pnlList = nullptr;
  ShellListView* ShellListView1 = nullptr;
  QWidget* pnlCont = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QMenu* PopupMenu2 = nullptr;
  ShellContextMenu* ShellPopupMenu1 = nullptr;
  QToolButton* btnPrev = nullptr;
  QToolButton* btnNext = nullptr;
  QToolButton* btnParentDir = nullptr;
  QToolButton* btnNewDir = nullptr;
  QToolButton* btnViewStyle = nullptr;
  QToolButton* btnContents = nullptr;
  QToolButton* btnExtract = nullptr;

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // Life cycle and protocol.
  void FormCreate(const QStringList& arguments);
  void CreateHelpers();
  void InitState(const QStringList& arguments);
  void FormShow();
  void FormDestroy();
  // The "Custom" and "Thumbnail" keys, also re-read after the options dialog.
  void ApplyCustomSettings(const TKivoSettings& settings);
  qint64 HandleBusMessage(const BusMessage& message);
  void WMKvCommand(int code);
  void WMCopyData(const BusMessage& message);

  // Layout.
  void BuildControls();
  void BuildToolBar();
  // Icon number image of the toolbar's image list; the viewers' buttons use it too.
  static QIcon ToolImage(int image);
  // The checked "コンテンツ(&C)" choice.
  ContentChoice ContentsChoice() const;
  void PlaceList(bool withPane);
  int ListExtent() const;
  bool ListAligned(::WindowMode mode) const;
  TBarStates CheckedBars() const;
  void ShowTree(bool on);
  void SetViewStyle(::ViewStyle style, bool shift);
  // Thumbnails and catalog wait for the thumbnail view; the others are built.
  static bool StyleBuilt(::ViewStyle style);
  // The stored tree width and list size, once the window is laid out.
  void ApplyStoredSizes();
  void ShowList(bool on);

  // Menus and commands.
  // Every menu item, sub-menu, separator and tool button of the window, in
  // menu order.
  static std::span<const TCommandRow> CommandTable();
  static const TCommandRow* CommandRow(const char* name);
  void AddCommand(const TCommandRow& row);
  // The menu bar and the popups; the toolbar's rows follow in BuildToolBar.
  void BuildMenus();
  void BuildMoveMenu();
  void MenuFileClick(QAction* item);
  void MenuShowClick(QAction* item);
  void MenuMoveClick(QAction* item);
  void MenuToolClick(QAction* item);
  void MenuContentsClick(QAction* item);
  void MenuHelpClick(QAction* item);
  void CopyToClipboard(ToolTag tag, const QStringList& entries);
  void PopupMenu1Popup();
  bool FormKeyDown(QKeyEvent* event, QWidget* target);
  bool SelectHistory(const std::optional<THistory::Entry>& entry, int previousIndex);
  void FillHistoryMenu(QMenu* menu, bool forward);
  void OpenNewWindow(const QString& location);

  // List events.
  // One step of the slide show: false when no file in the list has a viewer.
  bool SlideStep();
  void ShellListView1FocusChange(int index);
  void ShellListView1ShListChange();
  void ShellListView1ShSelChange(quint32 size);
  void ShellListView1ShExecute(int index, bool* defaultAction);
  bool ShellListView1KeyDown(QKeyEvent* event);
  void ShellPopupMenu1ShBeforPopup(const QStringList& paths);
  void ShComboBox1ExecEnter(const QString& text);
  void HistoryMenuClick(QAction* item);
  void OftenDirClick(QAction* item);
  static QString ShownPath(const QString& path);
  // The desktop's "show in folder" requests (UKivoDesktop.cpp).
  void ServeFileManagerRequests();
  void ShowRequested(const QString& path);
  // "検索(&F)...": the find-files window for the current folder.
  void ShowFindFiles();
  // "設定(&T)..." (UKivoSetup.cpp).
  void ShowSetupDialog();

  BusEndpoint* FEndpoint = nullptr;
  std::unique_ptr<TOftenDir> FOftenDir;
  std::unique_ptr<TLanchMenu> FLancher;
  TISearchBar* FISearchBar = nullptr;
  std::unique_ptr<TListColoring> FColoring;
  TKvStringList FThumbDisable{QStringLiteral("ThumbDisable")};
  THistory FHistory;
  TRecentFolders FRecent;
  TKvExtColor FExtColor;
  std::unique_ptr<TKvExamine> FExamine;
  std::unique_ptr<TKvContents> FContents;
  // The thumbnail maker, the folder's catalog and the tiles of the
  // thumbnail and catalog styles.
  std::unique_ptr<TKvThumbnail> FThumbMaker;
  std::unique_ptr<TKvCatalog> FCatalog;
  std::unique_ptr<TKvShellIcon> FShellIcon;
  TWindowModes FModes;
  std::unique_ptr<TSlideShow> FSlideShow;
  std::unique_ptr<FileManagerService> FFileManager;
  std::unique_ptr<HotKey> FHotKeyGrab;
  quint32 FHotKey = 0;
  QString FExeDir;
  QString FFocusedFile;
  QString FCurrentFolder;
  QString FPendingPath;
  QString FGrepExe;
  int FSlideTick = 3;
  bool FBuildViewer = false;
  ::ViewStyle FUserViewStyle = ViewStyle::Details;
  ::ViewStyle FViewStyle = ViewStyle::Details;
  bool FModeChanging = false;
  bool FByHistory = false;
  int FLastFocusIndex = -1;
  int FThumbHeight = 200;
  int FTreeWidth = 200;
  bool AutoThumbnail = false;
  TAutoThumbnail FAutoThumbnail;
  ::ViewStyle FAutoViewStyle = ViewStyle::Thumbnails;
  bool FDestroyed = false;
  bool FStarting = false;
  bool FShownOnce = false;
  QHash<QString, QAction*> FCommands;
  QHash<QString, QMenu*> FMenus;
  QHash<int, QActionGroup*> FRadioGroups;
  QMenu* mnMove = nullptr;
  QMenu* mnOftenDir = nullptr;
  QAction* mnSpaRecent = nullptr;
  QMenu* mnRecentSub = nullptr;
  QAction* mnRecentFolders = nullptr;
  QMenu* FBackMenu = nullptr;
  QMenu* FForwardMenu = nullptr;
};
