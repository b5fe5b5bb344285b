/*
 * Shows an archive's entries as a table and carries out what the user does with them: opening,
 * dragging, copying, adding, deleting. OpenArchive and Reload start a listing on the control's
 * worker, and OnListed brings its rows to ShowListing. Extractions queue in FExtractions and run
 * one at a time; adds and deletes asked for during an operation wait in FWaiting.
 * OperationFinished closes an operation and lets a waiting add or delete go before the next
 * extraction. Entries come out into a scratch folder, where later requests find them again until
 * an add or delete replaces them.
 */
#include "archivedriver/ArcListView.h"

#include "archivedriver/ArcJobProgress.h"
#include "archivedriver/ArcListDelegate.h"
#include "archivedriver/ArchiveCtrls.h"
#include "core/DateTimeFormat.h"
#include "core/Useful_R.h"
#include "platform/ShellIcons.h"
#include "platform/shell/ShellClipboard.h"
#include "platform/shell/ShellContextMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

// In the order of TArcListRules::Column, because headerData picks the caption by section number.
const char* const kCaptions[TArcListRules::ColumnCount] = {"名前",           "フォルダ", "サイズ",
                                                           "ファイルの種類", "更新日時", "圧縮率"};

ShellMenuContext MenuContext(QWidget* parent) {
  ShellMenuContext context;
  context.parent = parent;
  return context;
}

}  // namespace

// The reset makes the view forget its current row and selection, so a caller that wants a focused
// row sets it afterwards. Only the pointers are replaced; the former items are not deleted here.
void TArcListModel::SetItems(std::vector<TArchiveItem*> items) {
  beginResetModel();
  FItems = std::move(items);
  endResetModel();
}

// Null for a row out of range, including the -1 of an invalid index. FocusedItem, ReportFocus and
// the mouse handlers rely on this when no row is current or hit.
TArchiveItem* TArcListModel::Item(int row) const {
  return row >= 0 && row < int(FItems.size()) ? FItems[size_t(row)] : nullptr;
}

QModelIndex TArcListModel::index(int row, int column, const QModelIndex& parent) const {
  if (parent.isValid() || row < 0 || row >= int(FItems.size()) || column < 0 || column >= TArcListRules::ColumnCount)
    return {};
  return createIndex(row, column);
}

Qt::ItemFlags TArcListModel::flags(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this)
    return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

int TArcListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(FItems.size()); }

int TArcListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : TArcListRules::ColumnCount;
}

// Answers the three roles TArcListDelegate asks for. The delegate draws a decoration only when it
// is a QPixmap, and the columns that give none are laid out without an icon.
QVariant TArcListModel::data(const QModelIndex& index, int role) const {
  const TArchiveItem* item = Item(index.row());
  if (!item)
    return {};
  switch (role) {
    case Qt::DisplayRole: return TArcListRules::Text(*item, index.column());
    case Qt::DecorationRole:
      if (index.column() == TArcListRules::colName)
        return ShellIcons::Instance().Pixmap(item->IconIndex(), false);
      return {};
    case Qt::TextAlignmentRole:
      if (index.column() == TArcListRules::colSize || index.column() == TArcListRules::colRatio)
        return int(Qt::AlignRight | Qt::AlignVCenter);
      // Given as an int because the delegate reads the alignment with toInt().
      return int(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
  }
}

QVariant TArcListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= TArcListRules::ColumnCount)
    return {};
  if (role == Qt::DisplayRole)
    return QString::fromUtf8(kCaptions[section]);
  if (role == Qt::TextAlignmentRole && (section == TArcListRules::colSize || section == TArcListRules::colRatio))
    return int(Qt::AlignRight | Qt::AlignVCenter);
  return {};
}

TArcListView::TArcListView(QWidget* parent)
    : QTableView(parent),
      FControl(new TArchiveControl(this)),
      FModel(new TArcListModel(this)),
      FProgress(new TArcJobProgress(this)) {
  setShowGrid(false);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  // Tab leaves the list; the arrows move between rows.
  setTabKeyNavigation(false);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // A larger minimum could override the height that FitRowHeight works out.
  verticalHeader()->setMinimumSectionSize(1);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The view's own dragging stays off because mouseMoveEvent starts the drag itself, after the
  // entries have been extracted. Drops stay off until a listing shows that the archive can be
  // added to.
  setDragEnabled(false);
  setAcceptDrops(false);
  setModel(FModel);
  setItemDelegate(new TArcListDelegate(this));
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setStretchLastSection(false);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  for (int i = 0; i < TArcListRules::ColumnCount; ++i)
    setColumnWidth(i, DefaultWidths[i]);
  // The table's built-in sorting is not used: ColumnClick orders the items and gives them to the
  // model again.
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TArcListView::ColumnClick);
  FitRowHeight();

  // Every date-time text of the program shows hours and minutes from now on.
  SetLongTimeFormat(QStringLiteral("hh:mm"));

  TCabOptions& cab = FControl->CabOptions();
  cab.SetCompressType(ctMsZip);
  cab.MultiVolume = false;
  cab.ShortFileName = false;
  TLhaOptions& lha = FControl->LhaOptions();
  lha.AdjustArcTime = false;
  lha.ExtractOptions = AllExtractOptions;
  lha.FileRecurseMode = false;
  lha.IgnoreBrokenHeader = false;
  lha.ShortFileName = false;
  lha.CompressType = ctLh5;
  // Without coOverWrite the tar module adds to the archive: with it, a drop made the archive anew
  // from the dropped files alone.
  FControl->TarOptions().CompressOptions = {coIncludeHidden, coIncludeDir};
  FControl->TarOptions().GNUTarHeader = false;
  FControl->ZipOptions().SetCompressLevel(9);
  // The list reads the archive itself, on the control's worker.
  FControl->SetAutomatic(false);
  FControl->OnNotification = [this](TArchiveControl*) { Reload(); };
  FControl->OnListed = [this](TArchiveControl*, TArchiveControl::TListOutcome& outcome) {
    ShowListing(std::move(outcome.arranged), outcome.status);
  };
  FControl->OnProgress = [this](TArchiveControl*, const Job::Progress& progress) { FProgress->Update(progress); };
  FControl->OnFinished = [this](TArchiveControl*, TArcOperation operation, int result) {
    OperationFinished(operation, result);
  };
  // Cancel means two things. While dropped folders are still being walked nothing has reached the
  // archive, so the run is abandoned and the window closed here. Otherwise the control is asked to
  // stop, the window stays until OperationFinished, and FCancelled keeps that from warning of a
  // failure.
  connect(FProgress, &TArcJobProgress::CancelAsked, this, [this] {
    if (FDropJob.IsRunning()) {
      FDropJob.Abandon();
      FPending.clear();
      FProgress->Stop();
      return;
    }
    FCancelled = true;
    FControl->CancelOperation();
  });

  FFocusTimer.setSingleShot(true);
  connect(&FFocusTimer, &QTimer::timeout, this, &TArcListView::ReportFocus);

  FContextMenu = new ShellContextMenu(this);
  FPastePopup = new QMenu(this);
  QAction* paste = FPastePopup->addAction(QStringLiteral("貼り付け(&P)"));
  connect(paste, &QAction::triggered, this, &TArcListView::Paste);
}

// The two callbacks are taken off before the archive is let go, so neither ShowListing nor
// OperationFinished runs while the view is being torn down. The scratch folders, with the
// extracted copies in them, go last.
TArcListView::~TArcListView() {
  FFocusTimer.stop();
  FControl->OnListed = nullptr;
  FControl->OnFinished = nullptr;
  FControl->SetFileName(QString());
  FTempFolders.RemoveAll();
}

// True means that entries can be extracted or that the archive is still being read, so it is not
// yet a success: the Listed signal tells the outcome. The name already open changes nothing and
// only gets the present answer; an empty name just clears the list.
bool TArcListView::OpenArchive(const QString& fileName) {
  FOpening = true;
  if (fileName != FFileName) {
    FFileName = fileName;
    // Each extraction carries the serial of its time. One begun under serial 3 finds 4 when it
    // ends after another archive was opened, and its callback is dropped. File names would not do:
    // going from one archive to a second and back gives the same name again.
    ++FSerial;
    FEntryReported = false;
    // The extraction running now finishes (its result is dropped); the queued ones go, and so do
    // adds and deletes that waited for it, which were meant for this archive.
    FExtractions.erase(FExtractions.begin() + (FExtracting ? 1 : 0), FExtractions.end());
    FWaiting.clear();
    ClearList(true);
    // Only the path is forgotten here. TempFolder makes a new folder when an entry of the next
    // archive is first needed, so entries of the same name from two archives do not mix.
    FTempFolder.clear();
    FCanExtract = false;
    if (!fileName.isEmpty() && QFileInfo::exists(fileName))
      StartListing();
  }
  FOpening = false;
  return FCanExtract || IsListing();
}

bool TArcListView::IsListing() const { return FControl->IsListing(); }

// Records the order the worker sorts by. A header click during the listing changes FSortColumn or
// FAscending, and ShowListing sees the difference and sorts again.
void TArcListView::StartListing() {
  FArrangedColumn = FSortColumn;
  FArrangedAscending = FAscending;
  // Column and direction are captured by value because the sort runs on the worker, while the UI
  // thread may change the members.
  FControl->ArrangeInBackground = [column = FSortColumn, ascending = FAscending](std::vector<TArchiveItem*>& items) {
    TArcListRules::Sort(items, column, ascending);
  };
  viewport()->setCursor(Qt::BusyCursor);
  FControl->OpenInBackground(FFileName);
}

// Receives the result of a listing. A damaged archive still shows the entries that were read; any
// status other than lsListed and lsDamaged leaves the list as it was cleared.
void TArcListView::ShowListing(std::vector<TArchiveItem*> items, int status) {
  viewport()->unsetCursor();
  const bool shown = status == TArchiveControl::lsListed || status == TArchiveControl::lsDamaged;
  // While this is set ItemChanged does nothing, so neither the model reset nor the focus put on
  // the first row starts a focus report.
  FOpening = true;
  if (shown) {
    // A header click while the archive was read.
    if (FArrangedColumn != FSortColumn || FArrangedAscending != FAscending)
      TArcListRules::Sort(items, FSortColumn, FAscending);
    FModel->SetItems(std::move(items));
    FocusFirstRow();
    // The control is asked only about the archive shown here; if it holds another file, neither
    // extraction nor drops are allowed.
    FCanExtract = FControl->FileName() == FFileName && FControl->CanExtract();
    setAcceptDrops(FControl->FileName() == FFileName && FControl->CanCompress());
    // A single entry is selected and reported without waiting for a click. FOpening has to be
    // lowered before ItemChanged, which would otherwise return at once.
    if (FModel->rowCount() == 1) {
      selectionModel()->setCurrentIndex(FModel->index(0, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      FOpening = false;
      ItemChanged();
    }
  } else {
    FCanExtract = false;
  }
  FOpening = false;
  // A refused file brings a message only when its extension stands for an archive type. For other
  // files Listed(false) is the only sign.
  if (status == TArchiveControl::lsDamaged)
    Q_EMIT Message(QStringLiteral("書庫が壊れています（読めた %1 個を表示）").arg(FModel->rowCount()));
  else if (status == TArchiveControl::lsRefused && TArchiveControl::ArchiveTypeByExt(FFileName) != atNone)
    Q_EMIT Message(QStringLiteral("書庫が壊れていて読めません"));
  Q_EMIT Listed(shown);
}

// With reset the control lets go of the file and drops are turned off. AddNames and DeleteNames
// pass false: the rows must go, but the control still needs the archive for the operation about to
// start.
void TArcListView::ClearList(bool reset) {
  FModel->SetItems({});
  // The rows reported last belong to the listing that went.
  FLastFocus = FLastCount = -1;
  FLastSelected = false;
  // An add, a delete or an outside change took the rows away: the owner lets go of the entry it shows.
  if (!FOpening && std::exchange(FEntryReported, false))
    Q_EMIT FocusChange(nullptr);
  if (reset) {
    FControl->SetFileName(QString());
    setAcceptDrops(false);
    viewport()->unsetCursor();
  }
}

void TArcListView::FocusFirstRow() {
  // NoUpdate moves the focus without selecting, so a fresh listing of several entries has a
  // starting row for the keyboard and an empty selection.
  if (FModel->rowCount() > 0)
    selectionModel()->setCurrentIndex(FModel->index(0, 0), QItemSelectionModel::NoUpdate);
}

void TArcListView::SortItems() {
  std::vector<TArchiveItem*> items = FModel->Items();
  TArcListRules::Sort(items, FSortColumn, FAscending);
  FModel->SetItems(std::move(items));
}

// A click on the current sort column turns the direction round; another column starts ascending.
// During a listing the model is empty, so the click changes just the two fields, which ShowListing
// applies later.
void TArcListView::ColumnClick(int column) {
  if (column == FSortColumn) {
    FAscending = !FAscending;
  } else {
    FSortColumn = column;
    FAscending = true;
  }
  SortItems();
}

// When the file has gone the list simply stays empty; FFileName is kept.
void TArcListView::Reload() {
  ClearList(true);
  if (QFileInfo::exists(FFileName))
    StartListing();
}

TArchiveItem* TArcListView::FocusedItem() const { return FModel->Item(currentIndex().row()); }

int TArcListView::SelectedCount() const { return int(selectionModel()->selectedRows().size()); }

QString TArcListView::EntryName(const TArchiveItem* item) const { return item ? item->FileName() : QString(); }

QString TArcListView::ScratchPath(const TArchiveItem* item) const {
  return item ? ScratchPathOf(item->FileName()) : QString();
}

QString TArcListView::TempFolder() const {
  // Made for the first entry taken out, not for every archive merely focused.
  if (FTempFolder.isEmpty() && FCanExtract)
    FTempFolder = FTempFolders.Make();
  return FTempFolder;
}

// Maps an entry name to its place in the scratch folder, or to an empty string when it may not
// have one. Either kind of separator becomes a single '/', so "docs\a//b.txt" ends up as
// "docs/a/b.txt" below the folder, and the check for ".." sees whole path parts.
QString TArcListView::ScratchPathOf(const QString& entryName) const {
  if (TempFolder().isEmpty())
    return {};
  QString relative = entryName;
  relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
  while (relative.contains(QStringLiteral("//")))
    relative.replace(QStringLiteral("//"), QStringLiteral("/"));
  // An entry whose name climbs out of the scratch folder is never extracted.
  if (relative.startsWith(QLatin1Char('/')) || relative.split(QLatin1Char('/')).contains(QStringLiteral("..")))
    return {};
  // cleanPath also removes "." parts and a closing '/'. With the folder "/t/x/" an entry named
  // "./" becomes "/t/x", which no longer starts with "/t/x/" and gives an empty path.
  const QString path = QDir::cleanPath(FTempFolder + relative);
  return path.startsWith(FTempFolder) ? path : QString();
}

void TArcListView::ExtractEntries(const std::vector<const TArchiveItem*>& items, FilesDone done) {
  Extract(items, std::move(done), false);
}

void TArcListView::ExtractForPreview(const TArchiveItem* item, FilesDone done) {
  Extract({item}, std::move(done), true);
}

// paths gets every wanted file, names only those not yet on disk: of a, b and c with b already
// out, paths holds three and names two. With nothing left to extract, done runs inside this call;
// otherwise it comes later from the event loop or on a refused start. It is not called with an
// empty list. The items are read only here, so a queued extraction does not depend on the listing
// staying.
void TArcListView::Extract(const std::vector<const TArchiveItem*>& items, FilesDone done, bool preview) {
  Extraction extraction{FSerial, {}, {}, std::move(done), preview};
  for (const TArchiveItem* item : items) {
    const QString path = ScratchPath(item);
    if (path.isEmpty())
      continue;
    extraction.paths << path;
    if (!QFileInfo(path).isFile())
      extraction.names << item->FileName();
  }
  if (extraction.names.isEmpty()) {
    if (extraction.done && !extraction.paths.isEmpty())
      extraction.done(extraction.paths);
    return;
  }
  if (preview) {
    // The user has moved on from the entry whose preview still waits.
    const auto waiting = FExtractions.begin() + (FExtracting ? 1 : 0);
    FExtractions.erase(std::remove_if(waiting, FExtractions.end(), [](const Extraction& e) { return e.preview; }),
                       FExtractions.end());
  }
  FExtractions.push_back(std::move(extraction));
  RunNextExtraction();
}

// The disk, not the operation's result, decides what came out, so a partly failed extraction still
// yields its good files, in the order asked for.
QStringList TArcListView::Extraction::FilesThere() const {
  QStringList files;
  for (const QString& path : paths)
    if (QFileInfo(path).isFile())
      files << path;
  return files;
}

// Starts the extraction at the front if nothing else runs. It stays in the queue while FExtracting
// is set and is taken off by OperationFinished, which is why code that trims the queue skips the
// first element in that time.
void TArcListView::RunNextExtraction() {
  if (FExtracting || FExtractions.empty() || FControl->OperationRunning())
    return;
  FControl->SetExtractOptions(AllExtractOptions, true);
  // AddNames and DeleteNames set this to false, so it is set again before each extraction.
  FControl->SilentMode = true;
  FControl->CheckAllPath = true;
  // The focus report waits while the entry comes out.
  FFocusTimerHeld = FFocusTimer.isActive();
  FFocusTimer.stop();
  // A cancel of an earlier operation must not suppress the files of this one.
  FCancelled = false;
  const int started = FControl->ExtractInBackground(TempFolder(), FExtractions.front().names);
  if (started == TArchiveControl::arSuccess) {
    FExtracting = true;
    FProgress->Start(QStringLiteral("展開"), QStringLiteral("書庫から取り出しています…"));
    return;
  }
  // Busy or refused: what is there already is all there is.
  Extraction failed = std::move(FExtractions.front());
  FExtractions.pop_front();
  if (FFocusTimerHeld)
    FFocusTimer.start();
  const QStringList files = failed.FilesThere();
  if (failed.done && !files.isEmpty())
    failed.done(files);
}

// Reached through the control's OnFinished, and directly from AddNames and DeleteNames when their
// start was refused. Both ways bring back the list that those two had cleared.
void TArcListView::OperationFinished(int operation, int result) {
  FProgress->Stop();
  const bool cancelled = std::exchange(FCancelled, false);
  if (operation == opExtract && FExtracting) {
    FExtracting = false;
    if (FFocusTimerHeld)
      FFocusTimer.start();
    // Taken off the queue, with FExtracting already lowered, before done runs: done may ask for
    // another extraction, which then queues and starts as usual.
    Extraction extraction = std::move(FExtractions.front());
    FExtractions.pop_front();
    const QStringList files = extraction.FilesThere();
    // A result of 1 (some entries skipped) still gives the files that came out.
    if (extraction.serial == FSerial && !cancelled && extraction.done && !files.isEmpty())
      extraction.done(files);
  } else if (operation == opCompress) {
    setAcceptDrops(FControl->CanCompress());
    FPending.clear();
    StartListing();
    // Neither a cancel by the user nor a busy control is shown as a failure.
    if (result != TArchiveControl::arSuccess && result != TArchiveControl::arBusy && !cancelled)
      ShowWarning(QStringLiteral("圧縮に失敗しました。"));
  } else if (operation == opDelete) {
    if (QFileInfo::exists(FFileName))
      StartListing();
    // The module leaves the archive as it was when it fails; the user must know nothing went.
    if (result != TArchiveControl::arSuccess && result != TArchiveControl::arBusy && !cancelled)
      ShowWarning(QStringLiteral("削除に失敗しました。"));
  }
  if (!FWaiting.empty()) {
    // Moved out and removed before the call, because AddNames and DeleteNames put themselves back
    // in the queue if an operation is running again. Just one is taken: the end of its operation
    // comes back here for the others, and the extractions follow after them.
    const std::function<void()> next = std::move(FWaiting.front());
    FWaiting.pop_front();
    next();
    return;
  }
  RunNextExtraction();
}

// The callback is not run with an empty list, so first() has a file to give.
void TArcListView::OpenEntry(const TArchiveItem* item) {
  ExtractEntries({item}, [](const QStringList& files) {
    const QFileInfo info(files.first());
    // An archive's entry is data: a program or a launcher in it runs only when the user says so.
    if ((info.isExecutable() || info.suffix().compare(QStringLiteral("desktop"), Qt::CaseInsensitive) == 0) &&
        !AskYesNo(QStringLiteral("%1 はプログラムです。実行しますか？").arg(info.fileName())))
      return;
    ShellRun(files.first(), QString());
  });
}

std::vector<const TArchiveItem*> TArcListView::SelectedItems() const {
  QModelIndexList rows = selectionModel()->selectedRows();
  // selectedRows() promises no order; sorted by row, the files are handed out as the list shows
  // them.
  std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  std::vector<const TArchiveItem*> items;
  for (const QModelIndex& index : rows)
    if (const TArchiveItem* item = FModel->Item(index.row()))
      items.push_back(item);
  return items;
}

// Both rows are repainted over their whole width, since the focus outline painted by paintEvent
// spans every column and not just the current cell. An invalid index has row -1, which UpdateRow
// passes over.
void TArcListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  UpdateRow(previous.row());
  UpdateRow(current.row());
  ItemChanged();
}

void TArcListView::UpdateRow(int row) {
  if (row >= 0)
    viewport()->update(0, rowViewportPosition(row), viewport()->width(), rowHeight(row));
}

// Runs at construction and again when the font or the style changes, as the height depends on
// both.
void TArcListView::FitRowHeight() {
  // One height for every row, whatever the first shows: a line of Latin and Japanese text (whose font may
  // stand taller) beside a small icon.
  QStyleOptionViewItem cell;
  initViewItemOption(&cell);
  cell.features |= QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
  cell.text = QStringLiteral("Ag漢あ");
  cell.decorationSize = QSize(ShellIcons::SmallSize, ShellIcons::SmallSize);
  verticalHeader()->setDefaultSectionSize(
      style()->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), this).height());
}

// The table's own Home and End move within the row. Here they go to the first and last row instead
// and keep the column.
QModelIndex TArcListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  const QModelIndex current = currentIndex();
  const int rows = FModel->rowCount();
  if (current.isValid() && rows > 0) {
    if (action == MoveHome)
      return FModel->index(0, current.column());
    if (action == MoveEnd)
      return FModel->index(rows - 1, current.column());
  }
  return QTableView::moveCursor(action, modifiers);
}

void TArcListView::paintEvent(QPaintEvent* event) {
  QTableView::paintEvent(event);
  const QModelIndex current = currentIndex();
  if (!current.isValid() || !hasFocus())
    return;
  const int y = rowViewportPosition(current.row());
  // The focused row is outlined from its first column to its last.
  QStyleOptionViewItem row;
  initViewItemOption(&row);
  QStyleOptionFocusRect focus;
  // Only the common base part is copied (state, palette, font metrics); the focus option has its
  // own type and fields.
  focus.QStyleOption::operator=(row);
  // Some styles draw a focus frame only after keyboard use; this state makes them draw it after a
  // click too.
  focus.state |= QStyle::State_KeyboardFocusChange;
  const QPalette::ColorGroup group = row.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
  focus.backgroundColor = row.palette.color(
      group, selectionModel()->isRowSelected(current.row(), QModelIndex()) ? QPalette::Highlight : QPalette::Window);
  const QHeaderView* columns = horizontalHeader();
  // In the header's coordinates shifted by the scrolling: with an offset of 120 and columns 700
  // wide the outline runs from -120 to 580, so it moves with the cells.
  const QRect outline(-columns->offset(), y, columns->length(), rowHeight(current.row()));
  focus.rect = style()->visualRect(layoutDirection(), viewport()->rect(), outline);
  QPainter painter(viewport());
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter);
}

// paintEvent outlines the row only while the list has the focus, so the row is repainted when
// focus comes and when it goes.
void TArcListView::focusInEvent(QFocusEvent* event) {
  QTableView::focusInEvent(event);
  UpdateRow(currentIndex().row());
}

void TArcListView::focusOutEvent(QFocusEvent* event) {
  QTableView::focusOutEvent(event);
  UpdateRow(currentIndex().row());
}

void TArcListView::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
    FitRowHeight();
}

// A click usually changes both the current row and the selection. Both end in ItemChanged, where
// the timer joins them into one report.
void TArcListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  QTableView::selectionChanged(selected, deselected);
  ItemChanged();
}

void TArcListView::ItemChanged() {
  if (FOpening || !isSignalConnected(QMetaMethod::fromSignal(&TArcListView::FocusChange)))
    return;
  // Each change starts the single-shot timer anew, so only the row where the user comes to rest is
  // reported. Holding an arrow key whose repeats come faster than 500 ms reports nothing on the
  // way; keyReleaseEvent then shortens the wait to 200 ms.
  FFocusTimer.start(FKeyDown ? 500 : 50);
}

void TArcListView::ReportFocus() {
  const int row = currentIndex().row();
  TArchiveItem* item = FModel->Item(row);
  if (!item)
    return;
  const bool selected = selectionModel()->isRowSelected(row, QModelIndex());
  const int count = SelectedCount();
  // A report is due when the focus is on another row, when the focused row is selected or
  // deselected with at most one row selected, or when the selection has become empty. Escape on a
  // selected row reports it again, while Ctrl+A from a single selected row does not: its state
  // stays the same and the count is above one.
  const bool report = row != FLastFocus || (selected != FLastSelected && (count == 1 || count == 0)) ||
                      (count != FLastCount && count == 0);
  // Kept even when nothing is reported, so the next call compares with the latest state and not
  // with the last report.
  FLastFocus = row;
  FLastSelected = selected;
  FLastCount = count;
  if (report) {
    FEntryReported = true;
    Q_EMIT FocusChange(item);
  }
}

void TArcListView::keyPressEvent(QKeyEvent* event) {
  FKeyDown = true;
  // Without this the keypad's Enter and arrows would fail the comparisons with the exact modifiers
  // below.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      TArchiveItem* item = FocusedItem();
      if (item && selectionModel()->isRowSelected(currentIndex().row(), QModelIndex())) {
        OpenEntry(item);
        if (mods == Qt::AltModifier)
          ExtractEntries({item}, [this](const QStringList& files) {
            ShellContextMenu::Run(ShellContextMenu::cmProperties, files, MenuContext(this));
          });
      }
      return;
    }
    case Qt::Key_Escape: clearSelection(); return;
    case Qt::Key_Left:
    case Qt::Key_Right:
      // The columns scroll; the focus stays on its row.
      if (mods == Qt::NoModifier) {
        QScrollBar* bar = horizontalScrollBar();
        // In a right-to-left layout the Left key scrolls forward instead of back.
        const bool back = (event->key() == Qt::Key_Left) != isRightToLeft();
        bar->setValue(bar->value() + (back ? -bar->singleStep() : bar->singleStep()));
        return;
      }
      break;
    case Qt::Key_Delete: DeleteSelected(); return;
    default: break;
  }
  if (mods == Qt::ControlModifier) {
    switch (event->key()) {
      case Qt::Key_A: selectAll(); return;
      // Cut acts as copy: what goes out are extracted files, and the entries stay in the archive.
      case Qt::Key_C:
      case Qt::Key_X: RunShellCommand(ShellContextMenu::cmCopy); return;
      case Qt::Key_V: Paste(); return;
      default: break;
    }
  }
  QTableView::keyPressEvent(event);
}

void TArcListView::keyReleaseEvent(QKeyEvent* event) {
  // Auto-repeat sends releases while the key is still held; passing over them keeps FKeyDown set
  // until the real one.
  if (!event->isAutoRepeat()) {
    FKeyDown = false;
    if (FFocusTimer.isActive())
      FFocusTimer.start(200);
  }
  QTableView::keyReleaseEvent(event);
}

void TArcListView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
    FPressPoint = event->position().toPoint();
    FPressed = true;
    FDragged = false;
  }
  QTableView::mousePressEvent(event);
}

void TArcListView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint moved = event->position().toPoint() - FPressPoint;
  // More than 16 pixels along either axis starts the drag: a move of (3, 17) does, (16, 16) does
  // not. FDragged keeps one press from starting a second extraction while the first is still on
  // its way.
  if (FPressed && !FDragged && (event->buttons() & (Qt::LeftButton | Qt::RightButton)) &&
      (qAbs(moved.x()) > 16 || qAbs(moved.y()) > 16) && SelectedCount() > 0) {
    FDragged = true;
    // Entries not yet out are extracted first; the drag starts when they
    // are, as long as the button is still held.
    ExtractEntries(SelectedItems(), [this](const QStringList& files) {
      if (!(QGuiApplication::mouseButtons() & (Qt::LeftButton | Qt::RightButton)))
        return;
      auto* drag = new QDrag(this);
      drag->setMimeData(ShellClipboard::MakeMimeData(files, false));
      drag->exec(Qt::CopyAction);
      FPressed = false;
    });
    return;
  }
  QTableView::mouseMoveEvent(event);
}

void TArcListView::mouseDoubleClickEvent(QMouseEvent* event) {
  TArchiveItem* item = FModel->Item(indexAt(event->position().toPoint()).row());
  if (item && event->button() == Qt::LeftButton) {
    OpenEntry(item);
    return;
  }
  QTableView::mouseDoubleClickEvent(event);
}

void TArcListView::contextMenuEvent(QContextMenuEvent* event) {
  if (SelectedCount() > 0) {
    // The menu may open only after an extraction, when the event no longer exists, so its position
    // is copied.
    const QPoint at = event->globalPos();
    ExtractEntries(SelectedItems(),
                   [this, at](const QStringList& files) { FContextMenu->Popup(files, at, MenuContext(this)); });
    return;
  }
  const QMimeData* clipboard = QApplication::clipboard()->mimeData();
  if (ShellClipboard::HasFiles(clipboard) && FControl->CanCompress()) {
    // The clipboard may offer files and still yield no paths; the menu then shows its command
    // greyed out.
    FPastePopup->actions().value(0)->setEnabled(!ShellClipboard::Read(clipboard).paths.isEmpty());
    FPastePopup->popup(event->globalPos());
  }
}

// Refuses a drop while the archive cannot be added to, and one that AddableFiles leaves empty,
// such as entries dragged from this list back onto it.
bool TArcListView::TakesDrop(const QMimeData* data) const {
  return acceptDrops() && !AddableFiles(ShellClipboard::Read(data).paths).isEmpty();
}

void TArcListView::dragEnterEvent(QDragEnterEvent* event) {
  if (TakesDrop(event->mimeData()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TArcListView::dragMoveEvent(QDragMoveEvent* event) {
  if (TakesDrop(event->mimeData()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TArcListView::dropEvent(QDropEvent* event) {
  if (!TakesDrop(event->mimeData())) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  AddDroppedFiles(ShellClipboard::Read(event->mimeData()).paths);
}

namespace {
// Whether path is the archive, given by its name part and its canonical path.
bool IsArchive(const QString& path, const QString& archiveName, const QString& archivePath) {
  // Comparing the end of the path is cheap and rules out nearly every file before
  // canonicalFilePath has to go to the disk.
  return path.endsWith(archiveName) && QFileInfo(path).canonicalFilePath() == archivePath;
}
}  // namespace

// With the scratch folder "/t/x/" both "/t/x/a.txt" and "/t/x" itself are left out: the '/' added
// for the comparison makes the folder match its own prefix.
QStringList TArcListView::AddableFiles(const QStringList& paths) const {
  const QFileInfo archive(FFileName);
  QStringList files;
  for (const QString& path : paths) {
    const QString file = GetLongPath(path);
    // The scratch folder holds this archive's own entries (dragged or copied from the list): added back,
    // they would come in again under a shorter name. The archive is never added into itself.
    if ((FTempFolder.isEmpty() || !(file + QLatin1Char('/')).startsWith(FTempFolder)) &&
        !IsArchive(file, archive.fileName(), archive.canonicalFilePath()))
      files << file;
  }
  return files;
}

void TArcListView::AddDroppedFiles(const QStringList& paths) {
  FPending = AddableFiles(paths);
  // The drop's own event ends first; the work runs from the event loop.
  QMetaObject::invokeMethod(this, &TArcListView::AddPending, Qt::QueuedConnection);
}

namespace {
// Every file below folder, subfolders first, each level in name order;
// empty once the run is cancelled.
QStringList ExpandFolder(const QString& folder, const Job::Context& context) {
  QStringList entries, files;
  ListFolder(folder, QStringLiteral("*.*"), faAnyFile, entries, true);
  for (const QString& entry : entries) {
    if (context.Cancelled())
      return {};
    const QFileInfo info(entry);
    // A link to a folder is taken as an entry and not entered, so links that form a circle cannot
    // make the recursion endless.
    if (info.isDir() && !info.isSymLink())
      files << ExpandFolder(entry, context);
    else
      files << entry;
  }
  return files;
}
}  // namespace

void TArcListView::AddPending() {
  if (FPending.isEmpty() || !FControl->CanCompress())
    return;
  // The folder of the first path becomes the root of the names in the archive. With base
  // "/home/u/", a dropped folder "/home/u/docs" gives names like "docs/b.txt", and "/home/u/a.txt"
  // gives "a.txt". Files that do not lie under base are left out by the startsWith test below.
  const QString base = IncludeBackslash(QFileInfo(FPending.first()).absolutePath());
  // Dropped folders are walked on a worker: they may hold many files.
  FProgress->Start(QStringLiteral("圧縮"), QStringLiteral("追加するファイルを集めています…"));
  TArcListView* self = this;  // used only by what the run posts
  const QFileInfo archive(FFileName);
  // The worker gets copies of the paths and names it reads, as the members belong to the UI thread
  // and may change meanwhile.
  FDropJob.Start([self, base, pending = FPending, archiveName = archive.fileName(),
                  archivePath = archive.canonicalFilePath()](const Job::Context& context) {
    QStringList names;
    for (const QString& path : pending) {
      const QFileInfo info(path);
      const QStringList files = info.isDir() && !info.isSymLink() ? ExpandFolder(path, context) : QStringList{path};
      // A dropped folder may hold the archive.
      for (const QString& file : files)
        if (file.startsWith(base) && !IsArchive(file, archiveName, archivePath))
          names << file.mid(base.size());
    }
    // A cancelled run may have gathered only part of the files, so it posts nothing; the cancel
    // handler has already closed the window.
    if (!context.Cancelled())
      context.Post([self, base, names] { self->AddNames(base, names); });
  });
}

void TArcListView::AddNames(const QString& base, const QStringList& names) {
  // An extraction still running: the add follows it.
  if (FControl->OperationRunning()) {
    FWaiting.push_back([this, base, names] { AddNames(base, names); });
    return;
  }
  ClearList(false);
  ForgetExtracted(names);
  // An extraction before this one will have left it true.
  FControl->SilentMode = false;
  const int started = FControl->AddInBackground(base, names);
  if (started == TArchiveControl::arSuccess) {
    FProgress->Start(QStringLiteral("圧縮"), QStringLiteral("書庫に追加しています…"));
    return;
  }
  // Nothing was started, so the end is played through by hand: the cleared list is read again, a
  // failure is told, and whatever waits gets its turn.
  OperationFinished(opCompress, started);
}

void TArcListView::DeleteSelected() {
  if (SelectedCount() == 0 || !FControl->CanDelete())
    return;
  if (!AskYesNo(QStringLiteral("選択しているファイルを削除します\r\nよろしいですか？")))
    return;
  // Names are collected rather than item pointers, because the delete may have to wait for another
  // operation and the rows are cleared before it starts.
  QStringList names;
  for (const QModelIndex& index : selectionModel()->selectedRows())
    names << FModel->Item(index.row())->FileName();
  DeleteNames(names);
}

// When an operation is running this queues itself and is called again from OperationFinished.
void TArcListView::DeleteNames(const QStringList& names) {
  if (FControl->OperationRunning()) {
    FWaiting.push_back([this, names] { DeleteNames(names); });
    return;
  }
  ClearList(false);
  ForgetExtracted(names);
  FControl->SilentMode = false;
  const int started = FControl->DeleteInBackground(names);
  if (started == TArchiveControl::arSuccess) {
    FProgress->Start(QStringLiteral("削除"), QStringLiteral("書庫から削除しています…"));
    return;
  }
  OperationFinished(opDelete, started);
}

void TArcListView::ForgetExtracted(const QStringList& names) {
  // No folder means no copies. Going on would also make ScratchPathOf create one for nothing.
  if (FTempFolder.isEmpty())
    return;
  // The entries are replaced or removed: their copies from before would be shown and opened instead.
  for (const QString& name : names) {
    const QString path = ScratchPathOf(name);
    if (!path.isEmpty() && QFileInfo(path).isFile())
      QFile::remove(path);
  }
}

// Takes the same way as a drop, so entries copied from this list are filtered out by AddableFiles
// here too.
void TArcListView::Paste() {
  const QStringList paths = ShellClipboard::Get().paths;
  if (!paths.isEmpty() && FControl->CanCompress())
    AddDroppedFiles(paths);
}

// The command runs once the selected entries are on disk; with nothing selected Extract returns
// without calling back.
void TArcListView::RunShellCommand(int command) {
  ExtractEntries(SelectedItems(), [this, command](const QStringList& files) {
    ShellContextMenu::Run(static_cast<ShellContextMenu::Command>(command), files, MenuContext(this));
  });
}
