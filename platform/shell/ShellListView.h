#pragma once
// The file list: one folder of the shell namespace in report style (the
// columns "名前", "サイズ", "ファイルの種類", "更新日時"), large-icon style or an
// owner-drawn tile style. It follows changes made by other programs,
// sorts by column, renames in place, pastes from the clipboard, drags and
// drops files, and tells its owner about focus, selection, filling and
// execution with the quiet times the window relies on.
// Threading: UI thread only.

#include "platform/shell/FolderModel.h"
#include "platform/shell/ShellContextMenu.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QAbstractItemView;
class QItemSelectionModel;
class QKeyEvent;
class QLabel;
class QListView;
class QStackedLayout;
class QTreeView;
class FolderWatcher;
class ShellContextMenu;
class ShellListDelegate;
class ShellTileDrawer;
class ShellTreeView;

class ShellListView : public QWidget {
  Q_OBJECT
public:
  enum ViewStyle { vsIcon = 0, vsTile = 1, vsReport = 2 };

  explicit ShellListView(QWidget* parent = nullptr);
  ~ShellListView() override;

  // Folder.
  bool SetFolder(const QString& pathOrMoniker);  // false when it names nothing
  QString FolderPath() const;                    // file-system path of the folder, "" for virtual folders
  QString Location() const;                      // path or moniker last given
  QString ErrorText() const;                     // why the folder shows empty; "" when it was read
  bool IsLoading() const;
  void Refresh();
  // While suspended, changes on disk are not shown (a command is changing
  // the folder itself); Resume shows them at once.
  void SuspendWatching();
  void ResumeWatching();

  // Items, in display order.
  int Count() const;
  QString ItemPath(int index) const;
  QString ItemName(int index) const;  // as shown (in the trash: the original name)
  // Report sub-items: size, type, date texts.
  QStringList SubItems(int index) const;
  qint64 ItemSize(int index) const;  // -1 for folders without a known size
  bool ItemIsFolder(int index) const;
  // The attributes the list colours go by: read-only (no write permission
  // for the owner), hidden (a leading "."), system (devices, sockets, pipes).
  enum ItemAttribute { iaReadOnly = 1, iaHidden = 2, iaSystem = 4 };
  int ItemAttributes(int index) const;
  int ItemThumbPos(int index) const;
  void SetItemThumbPos(int index, int pos);
  int IndexOfPath(const QString& path, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
  int IndexOfName(const QString& name) const;
  int ColumnCount() const { return 4; }
  int ColumnWidth(int column) const;
  void SetColumnWidth(int column, int width);

  // Selection and focus.
  int SelCount() const;
  QList<int> SelectedIndexes() const;  // ascending
  QStringList SelectedPaths() const;
  quint32 SelectedSize() const;  // 32-bit total, as the status bar shows it
  int FocusedIndex() const;      // -1 when none
  void SetFocused(int index);
  bool IsSelected(int index) const;
  void SetSelected(int index, bool on);
  void ClearSelection();
  void SelectAll();
  void InvertSelection();
  void SelectRange(int from, int to);  // exactly [from, to], everything else off
  void MakeVisible(int index);
  bool IsEditing() const;
  void EditName(int index);  // in-place rename

  // Styles and tiles.
  ViewStyle Style() const { return style_; }
  void SetStyle(ViewStyle style);
  void SetTileDrawer(ShellTileDrawer* drawer);
  ShellTileDrawer* TileDrawer() const { return drawer_; }
  QSize TileSize() const { return tileSize_; }
  void SetTileSize(QSize size);  // default 162 x 122: the thumbnail box plus 2 px
  QSize IconSpacing() const;
  void SetIconSpacing(QSize cell);       // grid cell of the icon styles
  QRect ItemRect(int index) const;       // in viewport coordinates; empty when not laid out
  QPair<int, int> VisibleRange() const;  // first and last visible index; (-1, -1) when none
  void RedrawItem(int index);
  QAbstractItemView* CurrentView() const;

  // Sorting and the folder-size option.
  FolderSort Sort() const;
  void SortByColumn(int column);  // the sorted column again reverses the order
  bool ShowFolderSize() const;
  void SetShowFolderSize(bool on);

  // Commands of the list.
  bool CanPaste() const;  // a file-system folder and files on the clipboard
  void PasteFromClipboard();
  void CopySelection(bool cut);
  void TrashSelection();
  void DeleteSelection();  // asks first
  void ShowProperties();   // of the focused item

  void SetPopupMenu(ShellContextMenu* menu);
  ShellContextMenu* PopupMenu() const { return popup_; }
  // The coupled tree: folders opened in the list are shown through it.
  void SetTreeView(ShellTreeView* tree);
  ShellTreeView* TreeView() const;
  FolderModel* Model() const { return model_; }
  // Path, or the moniker of a virtual item: what the menu and the tree take.
  QString ItemLocation(int index) const;

  // The quiet time the pending focus-change notice waits for; 0 when none
  // is pending.
  int PendingFocusInterval() const;

Q_SIGNALS:
  // The focused item, its selected state or the number of selected items
  // changed and then stayed so for the quiet time; -1 when nothing has focus.
  void OnFocusChange(int index);
  // The list has been filled anew for its folder (new folder or Refresh).
  void OnShListChange();
  // The selection changed; size is the selection's total bytes.
  void OnShSelChange(quint32 size);
  // The user executed index (Enter or double click). The handler sets
  // *defaultAction to let the list open a folder itself.
  void OnShExecute(int index, bool* defaultAction);
  // Right click with nothing selected: the owner shows its own menu.
  void ContextMenuWithoutSelection(const QPoint& globalPos);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  struct FocusState {
    QString path;
    bool selected = false;
    int count = -1;
    bool operator==(const FocusState&) const = default;
  };

  void BuildViews();
  void AttachView(QAbstractItemView* view);
  void ApplyStyle();
  void OnLoaded();
  void OnAboutToReplace();
  void OnReplaced();
  void OnSelectionChanged();
  void ScheduleFocusChange();
  void EmitFocusChange();
  FocusState CurrentFocusState() const;
  bool HandleKey(QKeyEvent* event);
  void Execute(int index);
  void OpenFolder(const QString& location);
  void ShowContextMenu(const QPoint& viewportPos, QAbstractItemView* view);
  // The menu the menu key (or Shift+F10) opens: at the focused item.
  void ShowContextMenuAtFocus();
  // Backspace: the folder above, through the tree when there is one.
  void OpenParent();
  // Scrolls the focused item into sight once the view has placed it,
  // waiting at most turns turns of the event loop.
  void ScrollToFocusedWhenLaidOut(int turns);
  static constexpr int kLayoutTurns = 200;
  ShellMenuContext MenuContext();
  void OnRenameRequested(int row, const QString& newName);
  void OnFolderChanged();
  void UpdateMessage();
  QModelIndex IndexAt(int row) const;
  std::vector<int> SelectedRows() const;

  FolderModel* model_ = nullptr;
  QItemSelectionModel* selection_ = nullptr;
  QTreeView* report_ = nullptr;
  QListView* icons_ = nullptr;
  QStackedLayout* stack_ = nullptr;
  QLabel* message_ = nullptr;
  ShellListDelegate* reportDelegate_ = nullptr;
  ShellListDelegate* iconDelegate_ = nullptr;
  FolderWatcher* watcher_ = nullptr;
  QPointer<ShellContextMenu> popup_;
  QPointer<ShellTreeView> tree_;
  ShellTileDrawer* drawer_ = nullptr;
  ViewStyle style_ = vsReport;
  QSize tileSize_{162, 122};
  QSize iconSpacing_{96, 72};
  QSize tileSpacing_;  // empty: the tile plus its caption line
  QTimer focusTimer_;
  QTimer selTimer_;
  bool keyHeld_ = false;
  bool notifyListChange_ = false;
  bool pendingReload_ = false;
  FocusState lastFocus_;
  QStringList keptSelection_;
  QString keptFocus_;
  int keptScroll_ = 0;
};
