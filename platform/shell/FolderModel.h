#pragma once
// The rows of one folder for the file list: the four report columns over
// raw entries. Texts (size, type, date) are made when a row is asked for,
// so a folder of 100,000 files costs only what is painted. Virtual folders
// (Desktop, My Computer, Network, Trash) come from ShellNamespace.
//
// A folder fills in phases, what is seen first:
//   1. the virtual items, at once;
//   2. the names (sorted by name): the first 200 as soon as they are found,
//      before the rest is sorted, then the rest in chunks;
//   3. sizes, times and kinds in one update; then Loaded;
//   4. with ShowFolderSize, the folders' totals in the background.
// Sorted by another column, phases 2 and 3 arrive together.
//
// Threading: UI thread only; the reading is done by FolderLister.

#include "platform/shell/FolderEntry.h"
#include "platform/shell/FolderLister.h"
#include "platform/shell/FolderSort.h"
#include "platform/shell/ShellNamespace.h"

#include <QAbstractTableModel>
#include <QVector>

class FolderModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Role {
    PathRole = Qt::UserRole + 1,  // full path ("" for a virtual item without one)
    IsFolderRole,
    SizeRole,  // qint64 bytes, -1 when unknown
  };

  explicit FolderModel(QObject* parent = nullptr);
  ~FolderModel() override;

  // Starts reading pathOrMoniker; Loaded follows when every row is in.
  // False (and nothing changes) when it names nothing.
  bool SetFolder(const QString& pathOrMoniker);
  // Reads the folder again, keeping the rows until the new listing is in;
  // RowsReplaced follows.
  void Reload();
  bool IsLoading() const;

  QString Folder() const { return folder_; }      // file-system path, "" for virtual folders
  QString Location() const { return location_; }  // what SetFolder was given
  ShellNamespace::Kind Kind() const { return kind_; }
  // Why the folder shows empty ("" when it was read).
  QString ErrorText() const { return errorText_; }

  const FolderEntry& Entry(int row) const;
  FolderEntry& Entry(int row);
  // "::{...}" of a virtual item, "" for files, folders and drives.
  QString MonikerOf(int row) const;
  QString PathOf(int row) const;
  // The name shown: in the trash the original name, elsewhere the name.
  QString DisplayName(int row) const;
  int RowOfName(const QString& name) const;  // exact; -1 when absent
  int RowOfPath(const QString& path, Qt::CaseSensitivity cs) const;
  QString SizeText(int row) const;
  QString TypeText(int row) const;
  QString DateText(int row) const;

  FolderSort Sort() const { return sort_; }
  // Choosing the column already sorted by reverses the order.
  void SortByColumn(int column);
  void SetSort(FolderSort sort);
  // After a successful rename on disk: the row shows newName at once.
  void ApplyRename(int row, const QString& newName);
  // Rows at the top that are virtual items (Home, My Computer ...).
  int VirtualCount() const { return int(virtual_.size()); }
  // Rows shown per turn of the event loop while a folder fills.
  void SetChunkSize(int rows) { chunkSize_ = qMax(1, rows); }

  // Folder sizes (recursive byte totals) are worked out in the background.
  bool ShowFolderSize() const { return showFolderSize_; }
  void SetShowFolderSize(bool on);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDropActions() const override;
  Qt::DropActions supportedDragActions() const override;
  bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                       const QModelIndex& parent) const override;
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;

Q_SIGNALS:
  // Every row of a new folder (or a reload) is in.
  void Loaded();
  // A reload replaced the rows; views restore selection and focus by name.
  void AboutToReplaceRows();
  void RowsReplaced();
  // An in-place rename was asked for (the view carries it out, then calls
  // ApplyRename).
  void RenameRequested(int row, const QString& newName);
  // Files were dropped on the list or one of its folders: the view copies
  // or moves them (ShellDragDrop::DropInto), so the drop returns at once.
  void DropAsked(const QMimeData* data, Qt::DropAction action, const QString& folder);

private:
  void OnListed(quint64 generation, QVector<FolderEntry> rows, int error);
  void OnNamedHead(quint64 generation, QVector<FolderEntry> rows);
  void OnNamed(quint64 generation, QVector<FolderEntry> rows);
  void OnStatted(quint64 generation, QVector<FolderStat> stats);
  void ShowMore(quint64 generation);
  void Finish();
  void FinishLater(int error);
  void StartFolderSizes();
  void StopFolderSizes();
  void OnFolderSize(quint64 generation, int row, const QString& name, qint64 size);
  void ApplySort();
  void Begin(const QString& location, const ShellNamespace::Location& where);
  void TakeVirtualRows();
  void ReadTrashNames();
  QString TargetFolder(const QModelIndex& parent) const;

  FolderLister lister_;
  // Virtual items first (with what they stand for), then the files; only
  // the first shown_ files are rows yet while a folder fills.
  QList<ShellNamespace::VirtualItem> virtual_;
  QVector<FolderEntry> virtualRows_;
  QVector<FolderEntry> files_;
  int shown_ = 0;
  int chunkSize_ = 50000;
  QString location_;
  QString folder_;
  QString listPath_;                    // the folder on disk that is read ("" for none)
  QHash<QString, QString> trashNames_;  // name in the trash -> original name
  bool listing_ = false;
  bool statsPending_ = false;  // names are shown, sizes and times still coming
  bool resort_ = false;        // the stats changed what is a folder
  FolderSort listedSort_;
  ShellNamespace::Kind kind_ = ShellNamespace::Kind::FileSystem;
  QString errorText_;
  FolderSort sort_;
  quint64 generation_ = 0;
  bool reloading_ = false;
  bool showFolderSize_ = false;
  Job sizer_{QStringLiteral("FolderSizer"), nullptr, QThread::LowPriority, Job::Ending::Leave};
};
