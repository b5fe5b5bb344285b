#pragma once
// TArcListView: the program's own list of an archive's entries, in report
// form with six columns (name, folder, size, type, time, ratio). Rows are
// drawn on demand from the control's items, and all have one height, so a
// listing of any size is shown without laying out its rows first. Entries open, copy and drag out
// as files extracted into the listing's private scratch folder; files
// dropped or pasted onto it are added to the archive; Delete removes the
// selected entries after a question. FocusChange reports the focused entry
// a moment after the user stops moving, so key repeat does not preview
// every row on the way.
//
// Threading: UI thread. The archive is read on the control's worker
// (OpenArchive returns at once; Listed follows, and opening another archive
// drops a listing still going); extracting, adding and deleting run there
// too, with a progress window after a moment, and what needs the extracted
// files acts when they are in.

#include "archivedriver/ArcListRules.h"
#include "archivedriver/ArcTempFolders.h"
#include "archivedriver/ArchiveItem.h"
#include "platform/Job.h"

#include <QAbstractTableModel>
#include <QPoint>
#include <QStringList>
#include <QTimer>
#include <QTableView>

#include <deque>
#include <functional>
#include <vector>

class ShellContextMenu;
class TArcJobProgress;
class TArchiveControl;
class QMenu;
class QMimeData;

class TArcListModel : public QAbstractTableModel {
  Q_OBJECT
public:
  using QAbstractTableModel::QAbstractTableModel;
  void SetItems(std::vector<TArchiveItem*> items);
  TArchiveItem* Item(int row) const;
  const std::vector<TArchiveItem*>& Items() const { return FItems; }
  // index and flags answer without asking rowCount and columnCount: the
  // view asks them for every cell it paints and every row it selects.
  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
  std::vector<TArchiveItem*> FItems;
};

class TArcListView : public QTableView {
  Q_OBJECT

public:
  static constexpr int DefaultWidths[TArcListRules::ColumnCount] = {140, 232, 86, 140, 116, 50};

  explicit TArcListView(QWidget* parent = nullptr);
  ~TArcListView() override;

  // Starts showing the archive: true while it is being read or once it
  // was found extractable (false for an empty name or a missing file).
  // Listed tells how the reading ended.
  bool OpenArchive(const QString& fileName);
  bool IsListing() const;
  // reset: also lets the control go of the archive and stops taking drops.
  void ClearList(bool reset);
  QString EntryName(const TArchiveItem* item) const;
  // Where the entry's file goes in the scratch folder; empty when it would
  // land outside the folder (or there is none).
  QString ScratchPath(const TArchiveItem* item) const;
  // Extracts the entries missing from the scratch folder (each at most once
  // per opened archive, unless the list has since replaced or deleted
  // it), then calls done with the files of the entries
  // that are there (never with none), in the order given; at once when
  // none is missing.
  // Nothing is called when another archive is opened first or the user
  // cancels.
  using FilesDone = std::function<void(const QStringList& files)>;
  void ExtractEntries(const std::vector<const TArchiveItem*>& items, FilesDone done);
  // As ExtractEntries for a preview of the entry: a newer preview drops one
  // still waiting for its turn.
  void ExtractForPreview(const TArchiveItem* item, FilesDone done);
  // Extracts the entry and opens it with the desktop.
  void OpenEntry(const TArchiveItem* item);
  // The selected entries in row order.
  std::vector<const TArchiveItem*> SelectedItems() const;
  TArcJobProgress* Progress() const { return FProgress; }

  TArchiveControl* ArchiveControl() const { return FControl; }
  TArcListModel* ListModel() const { return FModel; }
  QString ArchiveFile() const { return FFileName; }
  // The listing's scratch folder, made when first asked for; empty when the
  // archive cannot be extracted or no folder could be made.
  QString TempFolder() const;
  TArchiveItem* FocusedItem() const;
  int SelectedCount() const;
  int SortColumn() const { return FSortColumn; }
  bool Ascending() const { return FAscending; }
  // As a click on the column's header.
  void ColumnClick(int column);
  QMenu* PastePopup() const { return FPastePopup; }
  // Adds files as a drop or a paste does (the work runs from the event loop);
  // the list's own extracted entries are left out.
  void AddDroppedFiles(const QStringList& paths);

Q_SIGNALS:
  // item is nullptr when an add, a delete or an outside change took away
  // the rows after an entry was reported.
  void FocusChange(TArchiveItem* item);
  // The reading ended: listed is false when nothing could be shown.
  void Listed(bool listed);
  // A line for the status bar (a damaged archive).
  void Message(const QString& text);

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
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  struct Extraction {
    quint64 serial;
    QStringList names;
    QStringList paths;
    FilesDone done;
    bool preview = false;
    // The paths whose files are out.
    QStringList FilesThere() const;
  };
  void Extract(const std::vector<const TArchiveItem*>& items, FilesDone done, bool preview);
  void StartListing();
  void ShowListing(std::vector<TArchiveItem*> items, int status);
  void FocusFirstRow();
  void FitRowHeight();
  void UpdateRow(int row);
  void SortItems();
  void Reload();
  void ItemChanged();
  void ReportFocus();
  void AddPending();
  void DeleteSelected();
  void Paste();
  void RunShellCommand(int command);
  void AddNames(const QString& base, const QStringList& names);
  void DeleteNames(const QStringList& names);
  QString ScratchPathOf(const QString& entryName) const;
  void ForgetExtracted(const QStringList& names);
  // The long forms of paths, without what lies in the scratch folder.
  QStringList AddableFiles(const QStringList& paths) const;
  bool TakesDrop(const QMimeData* data) const;
  void RunNextExtraction();
  void OperationFinished(int operation, int result);

  TArchiveControl* FControl;
  TArcListModel* FModel;
  mutable TArcTempFolders FTempFolders;
  ShellContextMenu* FContextMenu;
  QMenu* FPastePopup;
  QTimer FFocusTimer;
  QString FFileName;
  bool FCanExtract = false;
  mutable QString FTempFolder;
  QStringList FPending;
  TArcJobProgress* FProgress;
  // Walks dropped folders; it uses only its own copies, so the list's end does not wait for a slow disk.
  Job FDropJob{QStringLiteral("arcdrop"), nullptr, QThread::InheritPriority, Job::Ending::Leave};
  std::deque<Extraction> FExtractions;
  // Adds and deletes asked for while another operation ran.
  std::deque<std::function<void()>> FWaiting;
  bool FExtracting = false;
  bool FCancelled = false;
  bool FFocusTimerHeld = false;
  // An entry was reported since the archive was opened (the owner may be showing it).
  bool FEntryReported = false;
  // Counts the archives opened, so work for an earlier one is dropped.
  quint64 FSerial = 0;
  int FSortColumn = TArcListRules::colFolder;
  bool FAscending = true;
  int FArrangedColumn = -1;
  bool FArrangedAscending = true;
  bool FOpening = false;
  bool FKeyDown = false;
  QPoint FPressPoint;
  bool FPressed = false;
  bool FDragged = false;
  int FLastFocus = -1;
  int FLastCount = -1;
  bool FLastSelected = false;
};
