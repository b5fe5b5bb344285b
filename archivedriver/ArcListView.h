#pragma once
// TArcListView: the program's own list of an archive's entries, in report
// form with six columns (name, folder, size, type, time, ratio). Rows are
// drawn on demand from the control's items. Entries open, copy and drag out
// as files extracted into the listing's private scratch folder; files
// dropped or pasted onto it are added to the archive; Delete removes the
// selected entries after a question. FocusChange reports the focused entry
// a moment after the user stops moving, so key repeat does not preview
// every row on the way.
//
// Threading: UI thread; extracting, adding and deleting block it while the
// module works.

#include "archivedriver/ArcListRules.h"
#include "archivedriver/ArcTempFolders.h"
#include "archivedriver/ArchiveItem.h"

#include <QAbstractTableModel>
#include <QPoint>
#include <QStringList>
#include <QTimer>
#include <QTreeView>

#include <vector>

class ShellContextMenu;
class TArchiveControl;
class QMenu;

class TArcListModel : public QAbstractTableModel {
  Q_OBJECT
public:
  using QAbstractTableModel::QAbstractTableModel;
  void SetItems(std::vector<TArchiveItem*> items);
  TArchiveItem* Item(int row) const;
  const std::vector<TArchiveItem*>& Items() const { return FItems; }
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
  std::vector<TArchiveItem*> FItems;
};

class TArcListView : public QTreeView {
  Q_OBJECT

public:
  static constexpr int DefaultWidths[TArcListRules::ColumnCount] = {140, 232, 86, 140, 116, 50};

  explicit TArcListView(QWidget* parent = nullptr);
  ~TArcListView() override;

  // Shows the archive; true when its entries can be extracted.
  bool OpenArchive(const QString& fileName);
  // reset: also lets the control go of the archive and stops taking drops.
  void ClearList(bool reset);
  QString EntryName(const TArchiveItem* item) const;
  // The entry as a file in the scratch folder, extracted first when missing;
  // empty when it cannot be extracted (or would land outside the folder).
  QString ExtractedFileName(const TArchiveItem* item);
  void OpenEntry(const TArchiveItem* item);
  // The extracted files of the selected entries that exist.
  int GetSelectedFiles(QStringList& list);

  TArchiveControl* ArchiveControl() const { return FControl; }
  TArcListModel* ListModel() const { return FModel; }
  QString ArchiveFile() const { return FFileName; }
  QString TempFolder() const { return FTempFolder; }
  TArchiveItem* FocusedItem() const;
  int SelectedCount() const;
  int SortColumn() const { return FSortColumn; }
  bool Ascending() const { return FAscending; }
  // As a click on the column's header.
  void ColumnClick(int column);
  QMenu* PastePopup() const { return FPastePopup; }
  // Adds files as a drop or a paste does (the work runs from the event loop).
  void AddDroppedFiles(const QStringList& paths);

Q_SIGNALS:
  void FocusChange(TArchiveItem* item);

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
  void FillList();
  void SortItems();
  void Reload();
  void ItemChanged();
  void ReportFocus();
  void AddPending();
  void DeleteSelected();
  void Paste();
  void RunShellCommand(int command);
  QStringList ExpandFolder(const QString& folder) const;

  TArchiveControl* FControl;
  TArcListModel* FModel;
  TArcTempFolders FTempFolders;
  ShellContextMenu* FContextMenu;
  QMenu* FPastePopup;
  QTimer FFocusTimer;
  QString FFileName;
  bool FCanExtract = false;
  QString FTempFolder;
  QStringList FPending;
  int FSortColumn = TArcListRules::colFolder;
  bool FAscending = true;
  bool FOpening = false;
  bool FKeyDown = false;
  QPoint FPressPoint;
  bool FPressed = false;
  bool FDragged = false;
  int FLastFocus = -1;
  int FLastCount = -1;
  bool FLastSelected = false;
};
