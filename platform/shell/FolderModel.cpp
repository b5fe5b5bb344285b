/*
 * Serves one folder, or a place such as the trash, as a four-column table: virtual rows first,
 * then the entries a FolderLister reads on a worker. Begin and Reload start a listing under a new
 * generation_, and answers carrying an older one are dropped. Rows sit in files_, but views see
 * only the first shown_ of them, which ShowMore raises in steps. Finish closes a listing, sorts
 * again if the order is out of date and starts the folder sizes. Renames and drops are not carried
 * out here but passed on as signals.
 */
#include "platform/shell/FolderModel.h"

#include "platform/FileName.h"
#include "platform/ShellIcons.h"
#include "platform/shell/ListTexts.h"
#include "platform/shell/ShellClipboard.h"
#include "platform/shell/Trash.h"
#include "platform/shell/ShellDragDrop.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QMimeDatabase>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The common errno values get a fixed text; others fall back to strerror, whose bytes are in the
// locale's encoding and so need fromLocal8Bit.
QString ReadErrorText(int error) {
  switch (error) {
    case EACCES:
    case EPERM: return QStringLiteral("アクセスが拒否されました。");
    case ENOENT: return QStringLiteral("フォルダが見つかりません。");
    case ENOTDIR: return QStringLiteral("フォルダではありません。");
    default: return QString::fromLocal8Bit(strerror(error));
  }
}

}  // namespace

FolderModel::FolderModel(QObject* parent) : QAbstractTableModel(parent) {
  connect(&lister_, &FolderLister::Listed, this, &FolderModel::OnListed);
  connect(&lister_, &FolderLister::NamedHead, this, &FolderModel::OnNamedHead);
  connect(&lister_, &FolderLister::Named, this, &FolderModel::OnNamed);
  connect(&lister_, &FolderLister::Statted, this, &FolderModel::OnStatted);
}

FolderModel::~FolderModel() { StopFolderSizes(); }

// Resolves before anything is touched, so a location that does not resolve returns false and
// leaves the current list as it was.
bool FolderModel::SetFolder(const QString& pathOrMoniker) {
  const std::optional<ShellNamespace::Location> where = ShellNamespace::Resolve(pathOrMoniker);
  if (!where)
    return false;
  Begin(pathOrMoniker, *where);
  return true;
}

void FolderModel::Begin(const QString& location, const ShellNamespace::Location& where) {
  lister_.Cancel();
  StopFolderSizes();
  // From here, answers still queued for the previous folder fail the generation check in their
  // handlers.
  ++generation_;
  location_ = location;
  kind_ = where.kind;
  folder_ = where.path;
  // folder_ is the place itself, while listPath_ is the directory actually read; the two can
  // differ for the trash. Paths of file rows are built on listPath_.
  listPath_ = kind_ == ShellNamespace::Kind::Trash ? ShellNamespace::TrashFilesPath() : where.path;
  errorText_.clear();
  reloading_ = false;
  statsPending_ = false;
  resort_ = false;
  // Needs kind_ and listPath_ of the new folder, so it must follow their assignment.
  ReadTrashNames();
  beginResetModel();
  TakeVirtualRows();
  files_.clear();
  shown_ = 0;
  endResetModel();
  listing_ = true;
  // Remembers the order the lister was asked for. If the user picks another while rows arrive,
  // Finish sees the difference and sorts once.
  listedSort_ = sort_;
  // A trash directory that does not exist counts as empty, not as an error; for other kinds the
  // lister reports a failed open itself.
  if (!listPath_.isEmpty() && (kind_ != ShellNamespace::Kind::Trash || QFileInfo(listPath_).isDir()))
    lister_.Start(listPath_, sort_, generation_, true);
  else
    FinishLater(0);
}

// Reads the same location again while the old rows stay visible. The lister is not asked for names
// first, so the answer is a single Listed, which OnListed swaps in at once instead of in chunks.
void FolderModel::Reload() {
  if (location_.isEmpty())
    return;
  const std::optional<ShellNamespace::Location> where = ShellNamespace::Resolve(location_);
  lister_.Cancel();
  StopFolderSizes();
  ++generation_;
  reloading_ = true;
  statsPending_ = false;
  listing_ = true;
  listedSort_ = sort_;
  if (!where) {
    // The folder itself has gone: the list empties with the reason.
    FinishLater(ENOENT);
    return;
  }
  kind_ = where->kind;
  folder_ = where->path;
  ReadTrashNames();
  if (!listPath_.isEmpty() && QFileInfo(listPath_).isDir())
    lister_.Start(listPath_, sort_, generation_);
  else
    FinishLater(0);
}

// A folder without files on disk (My Computer, an empty trash) or one that
// has gone still answers through the event loop, as a listing does.
void FolderModel::FinishLater(int error) {
  // Captured by value: if another folder is opened before the event loop gets here, this answer is
  // stale and OnListed ignores it.
  const quint64 generation = generation_;
  QMetaObject::invokeMethod(
      this, [this, generation, error] { OnListed(generation, {}, error); }, Qt::QueuedConnection);
}

bool FolderModel::IsLoading() const { return listing_; }

void FolderModel::ReadTrashNames() {
  // Maps the file name inside the trash to the original name. Only items lying directly in
  // listPath_ are taken, since the key is a bare file name. For other kinds the map stays empty,
  // which DisplayName uses as its quick test.
  trashNames_.clear();
  if (kind_ != ShellNamespace::Kind::Trash)
    return;
  // The list shows each item under the name it had.
  for (const TrashedItem& item : Trash::Items())
    if (QFileInfo(item.filePath).absolutePath() == listPath_)
      trashNames_.insert(QFileInfo(item.filePath).fileName(), QFileInfo(item.originalPath).fileName());
}

// Fills virtual_ and virtualRows_ in step, so one row number indexes both. Callers do this inside
// a model reset because the number of virtual rows may change.
void FolderModel::TakeVirtualRows() {
  virtual_ = ShellNamespace::VirtualChildren(kind_);
  virtualRows_.clear();
  for (const ShellNamespace::VirtualItem& item : std::as_const(virtual_)) {
    FolderEntry entry;
    entry.name = item.name;
    entry.isDir = true;
    entry.size = -1;
    entry.typeName = item.moniker.isEmpty() ? QStringLiteral("ドライブ") : QStringLiteral("システム フォルダ");
    virtualRows_.append(entry);
  }
}

void FolderModel::OnListed(quint64 generation, QVector<FolderEntry> rows, int error) {
  if (generation != generation_)
    return;
  errorText_ = error == 0 ? QString()
                          : QStringLiteral("フォルダ「%1」を読み取れません: %2").arg(listPath_, ReadErrorText(error));
  // The flag is cleared at once, as ShowMore refuses to run while it is set. A reset invalidates
  // the views' persistent indexes, so the two signals around it let listeners save and restore
  // what they need; RowsReplaced comes after Finish, when the rows are in their final order.
  if (std::exchange(reloading_, false)) {
    Q_EMIT AboutToReplaceRows();
    beginResetModel();
    TakeVirtualRows();
    files_ = std::move(rows);
    shown_ = int(files_.size());
    endResetModel();
    Finish();
    Q_EMIT RowsReplaced();
    return;
  }
  files_ = std::move(rows);
  shown_ = 0;
  ShowMore(generation);
}

void FolderModel::OnNamedHead(quint64 generation, QVector<FolderEntry> rows) {
  if (generation != generation_)
    return;
  // Must be set before ShowMore: a head that fits in the first chunk would otherwise finish the
  // listing before the full list has come.
  statsPending_ = true;
  files_ = std::move(rows);
  shown_ = 0;
  ShowMore(generation);
}

void FolderModel::OnNamed(quint64 generation, QVector<FolderEntry> rows) {
  if (generation != generation_)
    return;
  statsPending_ = true;
  // Rows shown from the head are the first rows of the whole list.
  files_ = std::move(rows);
  // shown_ is kept, so the rows already on screen stay and counting goes on from there. With 200
  // shown from the head, the next row inserted is files_[200].
  ShowMore(generation);
}

void FolderModel::OnStatted(quint64 generation, QVector<FolderStat> stats) {
  if (generation != generation_ || !statsPending_)
    return;
  // Rows keep their order (and number) until the stats are in.
  Q_ASSERT(stats.size() == files_.size());
  statsPending_ = false;
  for (qsizetype at = 0; at < files_.size(); ++at) {
    const FolderStat& stat = stats[at];
    FolderEntry& entry = files_[at];
    if (!stat.present)
      continue;
    // readdir reports a link to a folder as a link, so it was sorted as a non-folder; the stat
    // follows it and finds a folder. Finish then has to sort again.
    resort_ = resort_ || entry.isDir != stat.isDir;
    entry.isDir = stat.isDir;
    entry.size = stat.isDir ? -1 : stat.size;
    entry.mtimeSecs = stat.mtimeSecs;
    entry.mode = stat.mode;
    // Type and icon may have been worked out for a painted row from the earlier kind, so both are
    // dropped and made again on demand.
    entry.typeName.clear();
    entry.iconIndex = -1;
  }
  // Entries gone between readdir and fstatat leave the list.
  for (qsizetype at = files_.size() - 1; at >= 0; --at) {
    // Going from the end keeps the remaining positions in files_ and stats aligned: removing row 7
    // does not move rows 0 to 6.
    if (stats[at].present)
      continue;
    // Views know only the first shown_ rows, so only a removal there is announced; telling them
    // about a later one would break their row count.
    if (at < shown_) {
      beginRemoveRows({}, VirtualCount() + int(at), VirtualCount() + int(at));
      files_.removeAt(at);
      --shown_;
      endRemoveRows();
    } else {
      files_.removeAt(at);
    }
  }
  // With nothing shown the last row would come before the first, hence the test.
  if (shown_ > 0)
    Q_EMIT dataChanged(index(VirtualCount(), 0), index(VirtualCount() + shown_ - 1, 3));
  // If rows are still waiting, the ShowMore already queued ends the listing instead.
  if (shown_ == files_.size()) {
    Finish();
    Q_EMIT Loaded();
  }
}

// Rows join the views a chunk per turn of the event loop, the first chunk
// small so that the first screen paints at once.
void FolderModel::ShowMore(quint64 generation) {
  if (generation != generation_ || reloading_)
    return;
  // With a chunkSize_ of 1000 and 1500 files, the steps are 200, 1000 and 300 rows.
  const int wanted = shown_ == 0 ? qMin(200, chunkSize_) : chunkSize_;
  const int count = qMin(wanted, int(files_.size()) - shown_);
  if (count > 0) {
    const int first = VirtualCount() + shown_;
    beginInsertRows({}, first, first + count - 1);
    shown_ += count;
    endInsertRows();
  }
  if (shown_ < files_.size()) {
    QMetaObject::invokeMethod(
        this, [this, generation] { ShowMore(generation); }, Qt::QueuedConnection);
    return;
  }
  // All rows are in but their sizes and dates are not; OnStatted finishes the listing when they
  // come.
  if (statsPending_)
    return;
  Finish();
  Q_EMIT Loaded();
}

void FolderModel::Finish() {
  // Cleared first, because StartFolderSizes does nothing while a listing is on. Sorting comes
  // before it so that the row numbers it collects are current.
  listing_ = false;
  if (std::exchange(resort_, false) || !(listedSort_ == sort_))
    ApplySort();
  StartFolderSizes();
}

// Virtual rows come first: with 3 of them, row 5 is files_[2]. The row is not checked, so callers
// must pass one below rowCount().
const FolderEntry& FolderModel::Entry(int row) const {
  return row < virtualRows_.size() ? virtualRows_[row] : files_[row - virtualRows_.size()];
}

FolderEntry& FolderModel::Entry(int row) {
  return row < virtualRows_.size() ? virtualRows_[row] : files_[row - virtualRows_.size()];
}

QString FolderModel::MonikerOf(int row) const {
  return row >= 0 && row < virtual_.size() ? virtual_[row].moniker : QString();
}

// Built from the name on disk, not the displayed one, so a trashed item gives its path inside the
// trash. The root is a special case to avoid a double slash. Empty when the row is out of range or
// has no path.
QString FolderModel::PathOf(int row) const {
  if (row < 0 || row >= rowCount())
    return {};
  if (row < virtual_.size())
    return virtual_[row].path;
  if (listPath_.isEmpty())
    return {};
  const QString& name = Entry(row).name;
  return listPath_ == QLatin1String("/") ? QLatin1Char('/') + name : listPath_ + QLatin1Char('/') + name;
}

QString FolderModel::DisplayName(int row) const {
  const QString& name = Entry(row).name;
  // An item with no recorded original name is shown under its name on disk.
  return FileName::Display(trashNames_.isEmpty() || row < VirtualCount() ? name : trashNames_.value(name, name));
}

// Compares names on disk and searches only the rows shown so far; -1 when there is none.
int FolderModel::RowOfName(const QString& name) const {
  for (int row = 0; row < rowCount(); ++row)
    if (Entry(row).name == name)
      return row;
  return -1;
}

int FolderModel::RowOfPath(const QString& path, Qt::CaseSensitivity cs) const {
  const int count = rowCount();
  const int virtualCount = std::min<int>(int(virtual_.size()), count);
  for (int row = 0; row < virtualCount; ++row)
    if (virtual_[row].path.compare(path, cs) == 0)
      return row;
  // The folder's part once, then names: the thumbnail view looks up every
  // tile it is given, so no path is built per row.
  if (listPath_.isEmpty())
    return -1;
  const QString folder = listPath_ == QLatin1String("/") ? listPath_ : listPath_ + QLatin1Char('/');
  if (!path.startsWith(folder, cs))
    return -1;
  // For the folder /a and the path /a/b.txt this leaves b.txt. A path deeper down leaves something
  // like x/b.txt, which matches no row since a name holds no slash.
  const QStringView name = QStringView(path).mid(folder.size());
  for (int row = virtualCount; row < count; ++row)
    if (name.compare(Entry(row).name, cs) == 0)
      return row;
  return -1;
}

QString FolderModel::SizeText(int row) const {
  const FolderEntry& entry = Entry(row);
  // -1 marks a size not known, as for a folder that has not been counted, and shows as blank.
  return entry.size < 0 ? QString() : KiloBytesText(entry.size);
}

QString FolderModel::TypeText(int row) const { return FolderEntryTypeName(const_cast<FolderEntry&>(Entry(row))); }

QString FolderModel::DateText(int row) const {
  // Virtual rows have no time; their zero would be painted as the epoch.
  if (row < VirtualCount())
    return {};
  return ListDateText(Entry(row).mtimeSecs);
}

void FolderModel::SortByColumn(int column) {
  FolderSort sort = sort_;
  if (sort.column == column) {
    sort.descending = !sort.descending;
  } else {
    // Clamped to the four columns before the cast, so -1 becomes 0 and 9 becomes 3.
    sort.column = FolderSort::Column(qBound(0, column, 3));
    sort.descending = false;
  }
  SetSort(sort);
}

void FolderModel::SetSort(FolderSort sort) {
  if (sort == sort_)
    return;
  sort_ = sort;
  // Rows still arriving are in the order they were listed in; sort once they are in.
  if (!listing_)
    ApplySort();
}

void FolderModel::ApplySort() {
  listedSort_ = sort_;
  const int first = VirtualCount();
  const int count = int(files_.size());
  if (count < 2)
    return;
  Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const std::vector<int> order = sort_.Order(files_);
  FolderSort::Reorder(files_, order);
  // order gives the old position for each new one; this is the inverse. With one virtual row and
  // order 2, 0, 1, the old positions 0, 1, 2 go to rows 2, 3, 1.
  std::vector<int> newRowOf(static_cast<size_t>(count));
  for (int at = 0; at < count; ++at)
    newRowOf[size_t(order[size_t(at)])] = first + at;
  // Taken after layoutAboutToBeChanged, since views and proxies may create persistent indexes in
  // answer to that signal. Without the mapping, selection and current item would stay on row
  // numbers instead of following their files.
  const QModelIndexList before = persistentIndexList();
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex& index : before) {
    const int row = index.row() < first ? index.row() : newRowOf[size_t(index.row() - first)];
    after.append(this->index(row, index.column()));
  }
  changePersistentIndexList(before, after);
  Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Updates the row only and touches nothing on disk. Type, icon and thumbnail slot are reset
// because they may depend on the name; the row keeps its place until the next sort.
void FolderModel::ApplyRename(int row, const QString& newName) {
  if (row < VirtualCount() || row >= rowCount())
    return;
  FolderEntry& entry = Entry(row);
  entry.name = newName;
  entry.typeName.clear();
  entry.iconIndex = -1;
  entry.thumbPos = -1;
  Q_EMIT dataChanged(index(row, 0), index(row, 3));
}

void FolderModel::SetShowFolderSize(bool on) {
  if (on == showFolderSize_)
    return;
  showFolderSize_ = on;
  if (on) {
    StartFolderSizes();
    return;
  }
  StopFolderSizes();
  // Covers rows not yet shown as well, so none appears later with an old size.
  for (FolderEntry& entry : files_)
    if (entry.isDir)
      entry.size = -1;
  if (rowCount() > VirtualCount())
    Q_EMIT dataChanged(index(VirtualCount(), 1), index(rowCount() - 1, 1));
}

void FolderModel::StartFolderSizes() {
  // Ends an earlier count first, so calling this again starts over. Links to folders are left out
  // and keep a blank size.
  StopFolderSizes();
  if (!showFolderSize_ || listPath_.isEmpty() || listing_)
    return;
  QVector<QPair<int, QString>> folders;
  for (int row = VirtualCount(); row < rowCount(); ++row)
    if (Entry(row).isDir && !Entry(row).isLink)
      folders.append({row, Entry(row).name});
  if (folders.isEmpty())
    return;
  const QString base = listPath_;
  const quint64 generation = generation_;
  // The worker gets copies of the names and the base path, because files_ belongs to the UI thread
  // and may change during the count.
  sizer_.Start([this, folders, base, generation](const Job::Context& context) {
    for (const auto& [row, name] : folders) {
      const qint64 size = FolderLister::FolderSize(base + QLatin1Char('/') + name, context.CancelFlag());
      // A cancelled FolderSize returns the part counted so far, so the flag is checked before the
      // number is posted. Each folder is posted by itself and appears as soon as it is done.
      if (context.Cancelled())
        return;
      context.Post([this, generation, row = row, name = name, size] { OnFolderSize(generation, row, name, size); });
    }
  });
}

void FolderModel::StopFolderSizes() { sizer_.Abandon(); }

void FolderModel::OnFolderSize(quint64 generation, int row, const QString& name, qint64 size) {
  // Also drops sizes still queued when the display was switched off, which would fill the cleared
  // cells again.
  if (generation != generation_ || !showFolderSize_)
    return;
  // Sorting may have moved the row since the size was asked for.
  if (row >= rowCount() || Entry(row).name != name)
    row = RowOfName(name);
  if (row < 0)
    return;
  Entry(row).size = size;
  Q_EMIT dataChanged(index(row, 1), index(row, 1));
}

// A flat table: a valid parent has no children. Counts shown_ rather than files_, so rows not yet
// announced to the views stay out of reach.
int FolderModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : VirtualCount() + shown_; }

int FolderModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

QVariant FolderModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount())
    return {};
  const int row = index.row();
  const FolderEntry& entry = Entry(row);
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case 0: return DisplayName(row);
        case 1: return SizeText(row);
        case 2: return TypeText(row);
        case 3: return DateText(row);
      }
      return {};
    // The editor gets the name on disk, while column 0 displays a trashed item's original name.
    case Qt::EditRole: return index.column() == 0 ? QVariant(FileName::Display(entry.name)) : QVariant();
    case Qt::DecorationRole: {
      if (index.column() != 0)
        return {};
      if (row < VirtualCount())
        return ShellNamespace::IconOf(virtual_[row]);
      // The icon is looked up on the first paint and kept in the row. cached and entry are the
      // same object, so the return below reads the index just stored. Matching by extension alone
      // avoids opening the file while painting.
      FolderEntry& cached = const_cast<FolderEntry&>(entry);
      if (cached.iconIndex < 0) {
        static const QMimeDatabase database;
        const QString type = entry.isDir ? QStringLiteral("inode/directory")
                                         : database.mimeTypeForFile(entry.name, QMimeDatabase::MatchExtension).name();
        cached.iconIndex = ShellIcons::Instance().IconIndexForType(type);
      }
      return ShellIcons::Instance().Icon(entry.iconIndex);
    }
    case Qt::TextAlignmentRole:
      return index.column() == 1 ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    case PathRole: return PathOf(row);
    case IsFolderRole: return entry.isDir;
    case SizeRole: return entry.size;
  }
  return {};
}

QVariant FolderModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= ListColumnHeaders().size())
    return {};
  if (role == Qt::DisplayRole)
    return ListColumnHeaders()[section];
  if (role == Qt::TextAlignmentRole && section == 1)
    return int(Qt::AlignRight | Qt::AlignVCenter);
  return {};
}

Qt::ItemFlags FolderModel::flags(const QModelIndex& index) const {
  // An invalid index stands for the empty area of the view, where a drop goes to the folder
  // itself; without a folder on disk there is nowhere to put it.
  if (!index.isValid())
    return folder_.isEmpty() ? Qt::NoItemFlags : Qt::ItemIsDropEnabled;
  const FolderEntry& entry = Entry(index.row());
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const bool isVirtual = index.row() < VirtualCount();
  const bool plain = !isVirtual && !listPath_.isEmpty();
  if (plain || (isVirtual && !virtual_[index.row()].path.isEmpty()))
    flags |= Qt::ItemIsDragEnabled;
  if (plain && index.column() == 0 && kind_ != ShellNamespace::Kind::Trash)
    flags |= Qt::ItemIsEditable;
  if (entry.isDir && !PathOf(index.row()).isEmpty())
    flags |= Qt::ItemIsDropEnabled;
  return flags;
}

// Never changes the row itself, so it returns false even when the rename was asked for. An
// unchanged name asks for nothing.
bool FolderModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != 0 || role != Qt::EditRole)
    return false;
  const QString name = FileName::FromDisplay(value.toString());
  if (name != Entry(index.row()).name)
    Q_EMIT RenameRequested(index.row(), name);
  return false;
}

QStringList FolderModel::mimeTypes() const {
  return {QStringLiteral("text/uri-list"), QStringLiteral("x-special/gnome-copied-files")};
}

QMimeData* FolderModel::mimeData(const QModelIndexList& indexes) const {
  QStringList paths;
  // Views pass an index per selected cell, so a fully selected row comes four times; its path must
  // be added once.
  QList<int> seen;
  for (const QModelIndex& index : indexes) {
    if (seen.contains(index.row()))
      continue;
    seen.append(index.row());
    const QString path = PathOf(index.row());
    if (!path.isEmpty())
      paths.append(path);
  }
  return ShellClipboard::MakeMimeData(paths, false);
}

Qt::DropActions FolderModel::supportedDropActions() const { return Qt::CopyAction | Qt::MoveAction; }

Qt::DropActions FolderModel::supportedDragActions() const { return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction; }

// A drop on a folder row goes into that folder; one on a file row or on empty space goes to the
// folder listed. The trash gives an empty target there.
QString FolderModel::TargetFolder(const QModelIndex& parent) const {
  if (parent.isValid() && Entry(parent.row()).isDir)
    return PathOf(parent.row());
  return kind_ == ShellNamespace::Kind::Trash ? QString() : folder_;
}

bool FolderModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int,
                                  const QModelIndex& parent) const {
  if (action != Qt::CopyAction && action != Qt::MoveAction)
    return false;
  return ShellDragDrop::CanDropInto(data, TargetFolder(parent));
}

bool FolderModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                               const QModelIndex& parent) {
  // True means only that the drop was handed on, not that files were copied or moved. The row and
  // column are not used further, as position in the list follows the sort.
  if (!canDropMimeData(data, action, row, column, parent))
    return false;
  Q_EMIT DropAsked(data, action, TargetFolder(parent));
  return true;
}
