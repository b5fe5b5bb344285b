/*
 * Shows one folder model through two views, a tree view for the columns and a list view for icons
 * and tiles, which share one selection model, so a change of style keeps selection and focus. When
 * the model replaces its rows, names are stored beforehand and turned back into rows afterwards.
 * Selection changes start timers, and the owner is told when these run out. An event filter on
 * both views turns keys and context menu requests into commands, which go through the shell menu,
 * the coupled tree or the model. An open name editor holds back key commands and watcher reloads.
 */
#include "platform/shell/ShellListView.h"

#include "platform/Launch.h"
#include "platform/Prompt.h"
#include "platform/shell/FileOperations.h"
#include "platform/shell/FolderWatcher.h"
#include "platform/shell/ShellListDelegate.h"
#include "platform/shell/ShellClipboard.h"
#include "platform/shell/ShellDragDrop.h"
#include "platform/shell/ShellItemView.h"
#include "platform/shell/ShellTimings.h"
#include "platform/shell/ShellTreeView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTreeView>
#include <QVBoxLayout>

#include <sys/stat.h>

ShellListView::ShellListView(QWidget* parent) : QWidget(parent) {
  model_ = new FolderModel(this);
  selection_ = new QItemSelectionModel(model_, this);
  watcher_ = new FolderWatcher(this);
  // Sizes and dates in the list follow files other programs write.
  watcher_->ReportWrites();
  // One delegate per view: an editor belongs to the view that opened it.
  reportDelegate_ = new ShellListDelegate(this);
  iconDelegate_ = new ShellListDelegate(this);
  // Needs the model, the selection model and both delegates, which it hands to the views, and must
  // run before report_ is used as the focus proxy.
  BuildViews();
  // The focus given to the list goes to the view it shows.
  setFocusProxy(report_);
  focusTimer_.setSingleShot(true);
  selTimer_.setSingleShot(true);
  // With a zero interval the timer fires on the next turn of the event loop, so a burst of
  // selection changes adds up the sizes once and sends one signal.
  selTimer_.setInterval(0);
  connect(&focusTimer_, &QTimer::timeout, this, &ShellListView::EmitFocusChange);
  connect(&selTimer_, &QTimer::timeout, this, [this] { Q_EMIT OnShSelChange(SelectedSize()); });
  connect(model_, &FolderModel::Loaded, this, &ShellListView::OnLoaded);
  connect(model_, &FolderModel::AboutToReplaceRows, this, &ShellListView::OnAboutToReplace);
  connect(model_, &FolderModel::RowsReplaced, this, &ShellListView::OnReplaced);
  connect(model_, &FolderModel::RenameRequested, this, &ShellListView::OnRenameRequested);
  connect(model_, &FolderModel::DropAsked, this,
          [this](const QMimeData* data, Qt::DropAction action, const QString& folder) {
            ShellDragDrop::DropInto(data, action, folder, this);
          });
  connect(selection_, &QItemSelectionModel::selectionChanged, this, &ShellListView::OnSelectionChanged);
  connect(selection_, &QItemSelectionModel::currentChanged, this, &ShellListView::ScheduleFocusChange);
  connect(watcher_, &FolderWatcher::FolderChanged, this, &ShellListView::OnFolderChanged);
  for (ShellListDelegate* delegate : {reportDelegate_, iconDelegate_})
    connect(delegate, &QAbstractItemDelegate::closeEditor, this, [this] {
      // The reload runs a turn later, when the view has finished closing the editor and IsEditing
      // no longer holds it back. The exchange clears the flag, so one close starts at most one
      // reload.
      if (std::exchange(pendingReload_, false))
        QTimer::singleShot(0, this, &ShellListView::OnFolderChanged);
    });
}

ShellListView::~ShellListView() = default;

void ShellListView::BuildViews() {
  stack_ = new QStackedLayout;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(stack_);

  report_ = new ShellItemView<QTreeView>(this);
  report_->setRootIsDecorated(false);
  report_->setItemsExpandable(false);
  report_->setUniformRowHeights(true);
  report_->setAllColumnsShowFocus(true);
  report_->setModel(model_);
  // Must follow setModel, which gives the view a new selection model of its own; the shared one
  // would be lost in the other order.
  report_->setSelectionModel(selection_);
  QHeaderView* header = report_->header();
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  header->setSortIndicator(0, Qt::AscendingOrder);
  header->setStretchLastSection(false);
  const int widths[] = {200, 80, 130, 120};
  for (int column = 0; column < 4; ++column)
    header->resizeSection(column, widths[column]);
  // The tree view's own sorting stays off: the model sorts, and SortByColumn then sets the header
  // arrow from the model's answer.
  connect(header, &QHeaderView::sectionClicked, this, &ShellListView::SortByColumn);

  icons_ = new ShellItemView<QListView>(this);
  icons_->setViewMode(QListView::IconMode);
  icons_->setMovement(QListView::Static);
  icons_->setResizeMode(QListView::Adjust);
  // Items are placed 2000 at a time between events, so a folder of 5000 needs three batches and
  // the window stays responsive meanwhile. Code that needs an item's place must allow for one not
  // laid out yet.
  icons_->setLayoutMode(QListView::Batched);
  icons_->setBatchSize(2000);
  icons_->setWordWrap(true);
  icons_->setModel(model_);
  icons_->setSelectionModel(selection_);
  icons_->setItemDelegate(iconDelegate_);

  // The casts give both pointers one type, which the initializer list needs.
  for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(report_), static_cast<QAbstractItemView*>(icons_)})
    AttachView(view);
  report_->setItemDelegate(reportDelegate_);
  stack_->addWidget(report_);
  stack_->addWidget(icons_);
  stack_->setCurrentWidget(report_);

  message_ = new QLabel(this);
  // The label lies over the views, so clicks and right clicks have to pass through it to the list
  // below.
  message_->setAttribute(Qt::WA_TransparentForMouseEvents);
  message_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  message_->setWordWrap(true);
  message_->hide();
}

void ShellListView::AttachView(QAbstractItemView* view) {
  view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Double click is left out because it executes the item. EditName starts the editor directly and
  // does not depend on these triggers.
  view->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  view->setDragEnabled(true);
  view->setAcceptDrops(true);
  view->setDropIndicatorShown(true);
  view->setDragDropMode(QAbstractItemView::DragDrop);
  view->setDefaultDropAction(Qt::MoveAction);
  view->setContextMenuPolicy(Qt::DefaultContextMenu);
  // Keys and focus events arrive at the view, mouse context menus at its viewport, so the filter
  // has to sit on both.
  view->installEventFilter(this);
  view->viewport()->installEventFilter(this);
  connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) { Execute(index.row()); });
}

// Folder.

bool ShellListView::SetFolder(const QString& pathOrMoniker) {
  // Drops a notice still waiting for the old folder. When the model refuses the new one, the
  // watch, the message and a reload waiting for the editor stay as they were.
  focusTimer_.stop();
  if (!model_->SetFolder(pathOrMoniker))
    return false;
  // A reload put off for the old folder has no use once the new one is set.
  pendingReload_ = false;
  watcher_->UnwatchAll();
  const QString watched =
      model_->Kind() == ShellNamespace::Kind::Trash ? ShellNamespace::TrashFilesPath() : model_->Folder();
  watcher_->Watch(watched);
  UpdateMessage();
  return true;
}

QString ShellListView::FolderPath() const { return model_->Folder(); }

QString ShellListView::Location() const { return model_->Location(); }

QString ShellListView::ErrorText() const { return model_->ErrorText(); }

bool ShellListView::IsLoading() const { return model_->IsLoading(); }

void ShellListView::Refresh() {
  // Makes OnReplaced send OnShListChange. Reloads started by the watcher leave the flag off, so
  // the owner does not take them for a new filling.
  notifyListChange_ = true;
  model_->Reload();
}

void ShellListView::SuspendWatching() { watcher_->Suspend(); }

void ShellListView::ResumeWatching() { watcher_->Resume(); }

void ShellListView::OnFolderChanged() {
  // A reload would end the name being edited; it waits for the editor.
  if (IsEditing()) {
    // Any number of changes during one edit collapse into this flag, which the closeEditor handler
    // turns into a single reload.
    pendingReload_ = true;
    return;
  }
  model_->Reload();
}

void ShellListView::OnLoaded() {
  UpdateMessage();
  // Sent directly, while the size and focus notices wait for their timers, so the owner learns of
  // the new rows before it hears about the selection in them.
  Q_EMIT OnShListChange();
  selTimer_.start();
  ScheduleFocusChange();
}

void ShellListView::OnAboutToReplace() {
  // Rows are remembered by name because their numbers shift: with a new file sorted in above it,
  // row 1 becomes row 2. This has to run while the model still holds the old entries.
  keptSelection_.clear();
  for (int row : SelectedRows())
    keptSelection_.append(model_->Entry(row).name);
  const int focused = FocusedIndex();
  keptFocus_ = focused >= 0 ? model_->Entry(focused).name : QString();
  keptScroll_ = CurrentView()->verticalScrollBar()->value();
}

void ShellListView::OnReplaced() {
  // A set keeps the test for each row cheap when thousands of names were selected.
  const QSet<QString> names(keptSelection_.begin(), keptSelection_.end());
  // Each range runs from column 0 to column 3, the whole row. Kept rows 2, 3, 4 and 7 become two
  // ranges, 2 to 4 and 7 alone.
  QItemSelection kept;
  for (int row = 0; row < Count(); ++row) {
    if (!names.contains(model_->Entry(row).name))
      continue;
    // Neighbouring rows join one range, so a large selection stays cheap.
    if (!kept.isEmpty() && kept.last().bottom() == row - 1)
      kept.last() = QItemSelectionRange(kept.last().topLeft(), IndexAt(row).siblingAtColumn(3));
    else
      kept.append(QItemSelectionRange(IndexAt(row), IndexAt(row).siblingAtColumn(3)));
  }
  // ClearAndSelect also covers an empty result: when none of the kept names is left, nothing stays
  // selected.
  selection_->select(kept, QItemSelectionModel::ClearAndSelect);
  // When the focused file is gone, no new current item is set here. NoUpdate below moves the focus
  // without touching the selection just restored.
  const int focused = keptFocus_.isEmpty() ? -1 : model_->RowOfName(keptFocus_);
  if (focused >= 0)
    selection_->setCurrentIndex(IndexAt(focused), QItemSelectionModel::NoUpdate);
  // Comes after setCurrentIndex, since a view may scroll to its new current item and would undo
  // the restored position.
  CurrentView()->verticalScrollBar()->setValue(keptScroll_);
  UpdateMessage();
  // The exchange uses up the request made by Refresh, so the next watcher reload is quiet again.
  if (std::exchange(notifyListChange_, false))
    Q_EMIT OnShListChange();
  // A model reset drops the selection without a signal: the count, the
  // selected size and the focused file are told anew, so that an item that
  // went away leaves the status bar and the contents pane.
  selTimer_.start();
  ScheduleFocusChange();
}

void ShellListView::UpdateMessage() {
  const QString text = model_->ErrorText();
  message_->setText(text);
  message_->setVisible(!text.isEmpty());
  // The label belongs to no layout and is placed by hand: in a list of 400 by 300 it gets 384 by
  // 268 at (8, 32). It is raised because the views fill the same area.
  message_->setGeometry(rect().adjusted(8, 32, -8, 0));
  message_->raise();
}

void ShellListView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Repeats the placement in UpdateMessage, as no layout moves the label when the list changes
  // size.
  message_->setGeometry(rect().adjusted(8, 32, -8, 0));
}

// Items.

QModelIndex ShellListView::IndexAt(int row) const { return model_->index(row, 0); }

int ShellListView::Count() const { return model_->rowCount(); }

QString ShellListView::ItemPath(int index) const { return model_->PathOf(index); }

QString ShellListView::ItemLocation(int index) const {
  if (index < 0 || index >= Count())
    return {};
  // A moniker wins over the path, so virtual items can be opened again by what this returns;
  // ordinary items have none and give their path.
  const QString moniker = model_->MonikerOf(index);
  return moniker.isEmpty() ? model_->PathOf(index) : moniker;
}

QString ShellListView::ItemName(int index) const {
  return index >= 0 && index < Count() ? model_->DisplayName(index) : QString();
}

QStringList ShellListView::SubItems(int index) const {
  if (index < 0 || index >= Count())
    return {};
  return {model_->SizeText(index), model_->TypeText(index), model_->DateText(index)};
}

qint64 ShellListView::ItemSize(int index) const {
  // An index out of range gives the same -1 as a size that is not known.
  return index >= 0 && index < Count() ? model_->Entry(index).size : -1;
}

bool ShellListView::ItemIsFolder(int index) const {
  return index >= 0 && index < Count() && model_->Entry(index).isDir;
}

int ShellListView::ItemAttributes(int index) const {
  // Virtual items take the first VirtualCount rows and carry no attributes, like an index out of
  // range.
  if (index < model_->VirtualCount() || index >= Count())
    return 0;
  const FolderEntry& entry = model_->Entry(index);
  int attributes = 0;
  // A mode of 0 counts as unknown and sets neither the read-only nor the system bit. A regular
  // file ".x" with permissions 0444 gets read-only plus hidden, 1 | 2 = 3.
  if (entry.mode != 0 && !(entry.mode & S_IWUSR))
    attributes |= iaReadOnly;
  if (entry.name.startsWith(QLatin1Char('.')))
    attributes |= iaHidden;
  // Symbolic links are left out with files and folders, so a link is not marked as system.
  if (entry.mode != 0 && !S_ISREG(entry.mode) && !S_ISDIR(entry.mode) && !S_ISLNK(entry.mode))
    attributes |= iaSystem;
  return attributes;
}

int ShellListView::ItemThumbPos(int index) const {
  return index >= 0 && index < Count() ? model_->Entry(index).thumbPos : -1;
}

void ShellListView::SetItemThumbPos(int index, int pos) {
  if (index >= 0 && index < Count())
    model_->Entry(index).thumbPos = pos;
}

int ShellListView::IndexOfPath(const QString& path, Qt::CaseSensitivity cs) const {
  return model_->RowOfPath(path, cs);
}

int ShellListView::IndexOfName(const QString& name) const { return model_->RowOfName(name); }

// The widths live in the report view's header, so they can be read and set while the icon view is
// showing.
int ShellListView::ColumnWidth(int column) const { return report_->header()->sectionSize(column); }

void ShellListView::SetColumnWidth(int column, int width) { report_->header()->resizeSection(column, width); }

// Selection and focus.

std::vector<int> ShellListView::SelectedRows() const {
  // Ranges come in the order they were selected and may split a row by columns. Taking those that
  // include column 0, then sorting and removing duplicates, gives each row once in ascending
  // order: ranges 5 to 6 and 1 to 2 give 1, 2, 5, 6.
  std::vector<int> rows;
  for (const QItemSelectionRange& range : selection_->selection())
    if (range.left() <= 0)
      for (int row = range.top(); row <= range.bottom(); ++row)
        rows.push_back(row);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

int ShellListView::SelCount() const { return int(SelectedRows().size()); }

QList<int> ShellListView::SelectedIndexes() const {
  const std::vector<int> rows = SelectedRows();
  return QList<int>(rows.begin(), rows.end());
}

QStringList ShellListView::SelectedPaths() const {
  QStringList paths;
  for (int row : SelectedRows())
    paths.append(model_->PathOf(row));
  return paths;
}

quint32 ShellListView::SelectedSize() const {
  // Unknown sizes of -1 count as 0 instead of lowering the sum. The total is kept in 64 bits and
  // cut to its low 32 at the end, so 5 GiB comes out as 1 GiB.
  quint64 total = 0;
  for (int row : SelectedRows())
    total += quint64(qMax<qint64>(0, model_->Entry(row).size));
  // The status bar takes the size as an unsigned 32-bit count.
  return quint32(total);
}

int ShellListView::FocusedIndex() const {
  const QModelIndex current = selection_->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void ShellListView::SetFocused(int index) {
  // NoUpdate moves the focus alone and leaves the selection as it is.
  selection_->setCurrentIndex(IndexAt(index), QItemSelectionModel::NoUpdate);
}

bool ShellListView::IsSelected(int index) const { return selection_->isSelected(IndexAt(index)); }

void ShellListView::SetSelected(int index, bool on) {
  if (index < 0 || index >= Count())
    return;
  // The Rows flag widens the column 0 index to the whole row, the form SelectedRows and IsSelected
  // expect.
  selection_->select(IndexAt(index),
                     (on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
}

void ShellListView::ClearSelection() { selection_->clearSelection(); }

// An empty list has no valid corner indexes, hence the guard. Otherwise one range covers all rows
// and columns, which is cheaper than selecting row by row.
void ShellListView::SelectAll() {
  if (Count() > 0)
    selection_->select(QItemSelection(IndexAt(0), model_->index(Count() - 1, 3)), QItemSelectionModel::ClearAndSelect);
}

void ShellListView::InvertSelection() {
  // Toggle flips each row in the range: with rows 0 and 2 selected out of four, rows 1 and 3 are
  // selected afterwards.
  if (Count() > 0)
    selection_->select(QItemSelection(IndexAt(0), model_->index(Count() - 1, 3)), QItemSelectionModel::Toggle);
}

// The ends may come in either order and may lie outside the list: with five items, (7, -2) is
// swapped to (-2, 7) and clipped to 0 to 4.
void ShellListView::SelectRange(int from, int to) {
  if (from > to)
    std::swap(from, to);
  from = qMax(0, from);
  to = qMin(Count() - 1, to);
  // The range lies wholly outside the list or the list is empty; (8, 9) with five items becomes 8
  // to 4. Everything else is still switched off, as for a valid range.
  if (from > to) {
    ClearSelection();
    return;
  }
  selection_->select(QItemSelection(IndexAt(from), model_->index(to, 3)), QItemSelectionModel::ClearAndSelect);
}

void ShellListView::MakeVisible(int index) {
  if (index >= 0 && index < Count())
    CurrentView()->scrollTo(IndexAt(index));
}

bool ShellListView::IsEditing() const { return reportDelegate_->IsEditing() || iconDelegate_->IsEditing(); }

void ShellListView::EditName(int index) {
  // The model's flags decide which items can be renamed; for others, and for an index out of
  // range, the call does nothing.
  if (index < 0 || index >= Count() || !(model_->flags(IndexAt(index)) & Qt::ItemIsEditable))
    return;
  // Scrolled into view first, so the editor opens where the user can see it.
  MakeVisible(index);
  SetFocused(index);
  CurrentView()->edit(IndexAt(index));
}

void ShellListView::OnRenameRequested(int row, const QString& newName) {
  const QString path = model_->PathOf(row);
  QString error;
  // The disk is changed first and the model told only on success, so a failed rename does not put
  // the new name in the list.
  if (FileOperations::Rename(path, newName, &error)) {
    model_->ApplyRename(row, newName);
    return;
  }
  // The box waits for the editor to close: a modal box over the editor
  // leaves the focus with no control once the editor is gone.
  const QString text =
      QStringLiteral("「%1」の名前を「%2」に変更できません。\n\n%3").arg(model_->Entry(row).name, newName, error);
  // The finished text is captured by value, so a reload before the box opens cannot change the
  // name in it. Passing this as context drops the call if the list is destroyed first.
  QMetaObject::invokeMethod(
      this,
      [this, text] {
        Prompt::ShowWarning(text, this);
        CurrentView()->setFocus();
      },
      Qt::QueuedConnection);
}

// The focus-change notice waits for a quiet time: short for the mouse,
// long while a key is held, shorter once it is released.

void ShellListView::OnSelectionChanged() {
  selTimer_.start();
  ScheduleFocusChange();
}

// Starting a running timer begins the wait anew, so a run of quick changes ends in one notice for
// the last state.
void ShellListView::ScheduleFocusChange() { focusTimer_.start(ShellTimings::ListFocusDelay(keyHeld_, false)); }

ShellListView::FocusState ShellListView::CurrentFocusState() const {
  const int focused = FocusedIndex();
  FocusState state;
  // The state holds the item's location, not its row, so a sort that only moves the focused item
  // does not count as a change.
  state.path = focused >= 0 ? ItemLocation(focused) : QString();
  state.selected = focused >= 0 && IsSelected(focused);
  state.count = SelCount();
  return state;
}

void ShellListView::EmitFocusChange() {
  const FocusState state = CurrentFocusState();
  // Moving away and back within the quiet time ends in the state last told and sends nothing. The
  // first notice does go out, because the initial count of -1 matches no real selection.
  if (state == lastFocus_)
    return;
  // Stored before the signal, so whatever a handler sets off is compared with the state it has
  // just been told.
  lastFocus_ = state;
  Q_EMIT OnFocusChange(FocusedIndex());
}

int ShellListView::PendingFocusInterval() const { return focusTimer_.isActive() ? focusTimer_.interval() : 0; }

// Styles and tiles.

void ShellListView::SetStyle(ViewStyle style) {
  if (style == style_)
    return;
  // Read before style_ changes, because CurrentView goes by style_ and would then ask the view
  // about to be shown.
  const bool hadFocus = CurrentView()->hasFocus();
  style_ = style;
  ApplyStyle();
  stack_->setCurrentWidget(style_ == vsReport ? static_cast<QWidget*>(report_) : icons_);
  // The proxy has to follow the style, or focus given to the list would go to the hidden view.
  setFocusProxy(CurrentView());
  if (hadFocus)
    CurrentView()->setFocus();
  ScrollToFocusedWhenLaidOut(kLayoutTurns);
}

void ShellListView::ScrollToFocusedWhenLaidOut(int turns) {
  const int focused = FocusedIndex();
  if (focused < 0)
    return;
  // The icon view lays a large folder out a batch per turn of the event
  // loop; an item it has not reached yet has no place to scroll to.
  if (CurrentView()->visualRect(IndexAt(focused)).isValid() || turns <= 0) {
    MakeVisible(focused);
    return;
  }
  // Each retry uses up one turn, and at 0 the item is scrolled to even without a place, so the
  // wait ends. The limit of 200 turns at 2000 items each covers 400,000 items.
  QTimer::singleShot(0, this, [this, turns] { ScrollToFocusedWhenLaidOut(turns - 1); });
}

void ShellListView::ApplyStyle() {
  if (style_ == vsIcon) {
    icons_->setIconSize(QSize(32, 32));
    icons_->setGridSize(iconSpacing_);
  } else if (style_ == vsTile) {
    icons_->setIconSize(tileSize_);
    // Without a spacing set by the owner the cell comes from the tile: 162 by 122 with a font 16
    // high gives 162 + 18 = 180 by 122 + 16 + 24 = 162.
    const QSize cell = tileSpacing_.isEmpty() ? tileSize_ + QSize(18, fontMetrics().height() + 24) : tileSpacing_;
    icons_->setGridSize(cell);
  }
  icons_->doItemsLayout();
}

void ShellListView::SetTileDrawer(ShellTileDrawer* drawer) {
  // The list does not own the drawer. Both delegates read this pointer while painting, so the
  // drawer must outlive the list or be replaced here, with null if need be, before it goes.
  drawer_ = drawer;
  icons_->viewport()->update();
}

void ShellListView::SetTileSize(QSize size) {
  tileSize_ = size;
  if (style_ == vsTile)
    ApplyStyle();
}

// In tile style this is the grid in use, so it also reports a cell worked out from the tile size.
QSize ShellListView::IconSpacing() const { return style_ == vsTile ? icons_->gridSize() : iconSpacing_; }

void ShellListView::SetIconSpacing(QSize cell) {
  // Icon and tile cells are kept apart, so each style finds its own again. In report style the
  // value goes to the icon cell and takes effect at the next switch.
  if (style_ == vsTile)
    tileSpacing_ = cell;
  else
    iconSpacing_ = cell;
  if (style_ != vsReport)
    ApplyStyle();
}

QRect ShellListView::ItemRect(int index) const {
  if (index < 0 || index >= Count())
    return {};
  return CurrentView()->visualRect(IndexAt(index));
}

QPair<int, int> ShellListView::VisibleRange() const {
  const int count = Count();
  if (count == 0)
    return {-1, -1};
  QAbstractItemView* view = CurrentView();
  const int height = view->viewport()->height();
  // Items are laid out in list order, so their tops grow with the index.
  auto firstBelow = [&](auto test) {
    // Items before low fail the test and items from high on pass it, so low ends at the first that
    // passes, or at count if none does. A list of 1000 needs about ten probes instead of a full
    // walk.
    int low = 0;
    int high = count;
    while (low < high) {
      const int middle = (low + high) / 2;
      if (test(view->visualRect(IndexAt(middle))))
        high = middle;
      else
        low = middle + 1;
    }
    return low;
  };
  // With rows 20 high, a viewport of 100 and the content scrolled by 50, item 2 is the first whose
  // bottom is not above the edge, and item 8 the first to start below, giving (2, 7). Items partly
  // in sight count as visible.
  const int first = firstBelow([](const QRect& rect) { return rect.bottom() >= 0; });
  const int last = firstBelow([height](const QRect& rect) { return rect.top() >= height; }) - 1;
  if (first >= count || last < first)
    return {-1, -1};
  return {first, last};
}

void ShellListView::RedrawItem(int index) {
  if (index >= 0 && index < Count())
    CurrentView()->update(IndexAt(index));
}

QAbstractItemView* ShellListView::CurrentView() const {
  return style_ == vsReport ? static_cast<QAbstractItemView*>(report_) : icons_;
}

// Sorting and folder sizes.

FolderSort ShellListView::Sort() const { return model_->Sort(); }

void ShellListView::SortByColumn(int column) {
  model_->SortByColumn(column);
  const FolderSort sort = model_->Sort();
  // Read back from the model, which decides the direction, so the arrow agrees with the order of
  // the rows.
  report_->header()->setSortIndicator(sort.column, sort.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

bool ShellListView::ShowFolderSize() const { return model_->ShowFolderSize(); }

void ShellListView::SetShowFolderSize(bool on) { model_->SetShowFolderSize(on); }

// Commands.

ShellMenuContext ShellListView::MenuContext() {
  ShellMenuContext context;
  context.parent = this;
  // An empty paste folder keeps the trash from being a target.
  context.pasteFolder = model_->Kind() == ShellNamespace::Kind::Trash ? QString() : FolderPath();
  // The path is looked up when the command runs, as rows may have moved since the menu was opened.
  // The callbacks hold a plain pointer to the list, so the context must not outlive it.
  context.rename = [this](const QString& path) { EditName(IndexOfPath(path)); };
  context.openFolder = [this](const QString& location) { OpenFolder(location); };
  return context;
}

bool ShellListView::CanPaste() const {
  return !FolderPath().isEmpty() && model_->Kind() != ShellNamespace::Kind::Trash &&
         ShellClipboard::HasFiles(QApplication::clipboard()->mimeData());
}

void ShellListView::PasteFromClipboard() {
  // No items are passed: the files come from the clipboard and the target from the context's paste
  // folder.
  if (CanPaste())
    ShellContextMenu::Run(ShellContextMenu::cmPaste, {}, MenuContext());
}

void ShellListView::CopySelection(bool cut) {
  QStringList locations;
  for (int row : SelectedRows())
    locations.append(ItemLocation(row));
  ShellContextMenu::Run(cut ? ShellContextMenu::cmCut : ShellContextMenu::cmCopy, locations, MenuContext());
}

void ShellListView::TrashSelection() {
  ShellContextMenu::Run(ShellContextMenu::cmTrash, SelectedPaths(), MenuContext());
}

void ShellListView::DeleteSelection() {
  ShellContextMenu::Run(ShellContextMenu::cmDelete, SelectedPaths(), MenuContext());
}

void ShellListView::ShowProperties() {
  const int focused = FocusedIndex();
  if (focused >= 0)
    ShellContextMenu::Run(ShellContextMenu::cmProperties, {ItemLocation(focused)}, MenuContext());
}

// Menu and tree are held through QPointer, which turns null when they are destroyed, so the checks
// before their use also cover that case.
void ShellListView::SetPopupMenu(ShellContextMenu* menu) { popup_ = menu; }

void ShellListView::SetTreeView(ShellTreeView* tree) { tree_ = tree; }

ShellTreeView* ShellListView::TreeView() const { return tree_; }

void ShellListView::Execute(int index) {
  if (index < 0 || index >= Count())
    return;
  // Starts as true, so with no handler connected the list acts by itself; a handler that sets it
  // to false has dealt with the item.
  bool defaultAction = true;
  Q_EMIT OnShExecute(index, &defaultAction);
  if (!defaultAction)
    return;
  if (ItemIsFolder(index))
    OpenFolder(ItemLocation(index));
  else
    Launch::Open(ItemPath(index));
}

void ShellListView::OpenFolder(const QString& location) {
  // The tree goes first so that its selected node and the list stay together. The list changes
  // folder by itself when there is no tree or the tree declines.
  if (tree_ && tree_->NavigateTo(location))
    return;
  SetFolder(location);
}

void ShellListView::OpenParent() {
  if (tree_) {
    // At a top node nothing happens, and the return below keeps the list from leaving the folder
    // the tree shows.
    if (QTreeWidgetItem* node = tree_->Selected(); node && ShellTreeView::NodeParent(node))
      tree_->SelectNode(ShellTreeView::NodeParent(node));
    return;
  }
  // Without a tree the path is cut by one level, "/home/a" to "/home". The root and virtual
  // folders, whose path is empty, have nowhere to go.
  const QString folder = FolderPath();
  if (!folder.isEmpty() && folder != QLatin1String("/"))
    SetFolder(QFileInfo(folder).absolutePath());
}

void ShellListView::ShowContextMenuAtFocus() {
  QAbstractItemView* view = CurrentView();
  const int focused = FocusedIndex();
  if (focused < 0) {
    ShowContextMenu(QPoint(2, 2), view);
    return;
  }
  // Scrolling comes before the rectangle is read, because visualRect is relative to the viewport
  // and changes with it.
  MakeVisible(focused);
  const QRect rect = view->visualRect(IndexAt(focused));
  ShowContextMenu(rect.center(), view);
}

void ShellListView::ShowContextMenu(const QPoint& viewportPos, QAbstractItemView* view) {
  const QPoint globalPos = view->viewport()->mapToGlobal(viewportPos);
  const QModelIndex under = view->indexAt(viewportPos);
  // A right click on an unselected item selects that item alone, while one inside the selection
  // keeps it, so the menu acts on all the selected items.
  if (under.isValid() && !selection_->isSelected(under.siblingAtColumn(0))) {
    selection_->select(under, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection_->setCurrentIndex(under.siblingAtColumn(0), QItemSelectionModel::NoUpdate);
  }
  // A click on empty space goes to the owner even while items elsewhere are selected.
  if (!under.isValid() || SelCount() == 0) {
    Q_EMIT ContextMenuWithoutSelection(globalPos);
    return;
  }
  if (!popup_)
    return;
  QStringList locations;
  for (int row : SelectedRows())
    locations.append(ItemLocation(row));
  popup_->Popup(locations, globalPos, MenuContext());
}

bool ShellListView::HandleKey(QKeyEvent* event) {
  // Keys that reach the view during a rename are left alone, so Delete or Enter cannot act on
  // files.
  if (IsEditing())
    return false;
  // Keypad keys carry an extra modifier; with it removed, Alt and the keypad's Enter compare equal
  // to plain Alt.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (mods == Qt::AltModifier)
        ShowProperties();
      else
        Execute(FocusedIndex());
      return true;
    case Qt::Key_F2: EditName(FocusedIndex()); return true;
    case Qt::Key_Delete:
      // Shift alone means delete; any other modifier, or none, moves to the trash.
      if (mods == Qt::ShiftModifier)
        DeleteSelection();
      else
        TrashSelection();
      return true;
    case Qt::Key_Backspace:
      if (mods != Qt::NoModifier)
        break;
      OpenParent();
      return true;
    case Qt::Key_Menu: ShowContextMenuAtFocus(); return true;
    case Qt::Key_F10:
      if (mods != Qt::ShiftModifier)
        break;
      ShowContextMenuAtFocus();
      return true;
  }
  // The match is exact, so Ctrl+Shift+C falls through to the view.
  if (mods == Qt::ControlModifier) {
    switch (event->key()) {
      case Qt::Key_C: CopySelection(false); return true;
      case Qt::Key_X: CopySelection(true); return true;
      case Qt::Key_V: PasteFromClipboard(); return true;
    }
  }
  return false;
}

bool ShellListView::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      // Set before the key is handled, so a focus change it causes already gets the delay for a
      // held key.
      keyHeld_ = true;
      if (HandleKey(key))
        return true;
      break;
    }
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(event);
      // Auto-repeat sends releases between its presses, and those do not end the hold. A real
      // release restarts a waiting notice with the delay for a released key.
      if (!key->isAutoRepeat()) {
        keyHeld_ = false;
        if (focusTimer_.isActive())
          focusTimer_.start(ShellTimings::ListFocusDelay(false, true));
      }
      break;
    }
    // The release of a key still down would go to the widget that has the focus next, and the flag
    // would stay set.
    case QEvent::FocusOut: keyHeld_ = false; break;
    case QEvent::ContextMenu: {
      auto* menu = static_cast<QContextMenuEvent*>(event);
      QAbstractItemView* view = CurrentView();
      if (watched == view->viewport()) {
        ShowContextMenu(menu->pos(), view);
        return true;
      }
      // The menu key reaches the view itself.
      if (watched == view && menu->reason() == QContextMenuEvent::Keyboard) {
        ShowContextMenuAtFocus();
        return true;
      }
      break;
    }
    default: break;
  }
  return QWidget::eventFilter(watched, event);
}
