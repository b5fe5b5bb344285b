/*
 * A window that turns its form into search criteria, runs the search on a worker through a job and
 * lists the results as they arrive. The worker gets a copy of the criteria and collects files in
 * batches; model, counts and status label are changed only in functions it posts back. Rows pass
 * from the model through a sorting proxy to the view, so a view index has to be mapped before a
 * file is looked up. Sorting is off while a search runs, and the job's Finished signal turns it on
 * again and restores the buttons.
 */
#include "platform/shell/FindFilesWindow.h"

#include "platform/Job.h"
#include "platform/Prompt.h"
#include "platform/shell/FoundFilesModel.h"
#include "platform/shell/ShellContextMenu.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTreeView>
#include <QVBoxLayout>
#include <limits>

namespace {
// Results reach the list in batches, so a search finding thousands of
// files costs a few model updates a second, not one per file.
constexpr int kBatchSize = 256;
// A batch is handed over at 256 files or after 100 ms, whichever comes first.
constexpr qint64 kBatchMillis = 100;

// Disabled at first, to agree with its unchecked check box; BuildForm ties the two together.
QSpinBox* KiloByteBox(QWidget* parent) {
  auto* box = new QSpinBox(parent);
  box->setRange(0, std::numeric_limits<int>::max());
  box->setSuffix(QStringLiteral(" KB"));
  box->setEnabled(false);
  return box;
}

QDateEdit* DateBox(QWidget* parent) {
  auto* box = new QDateEdit(QDate::currentDate(), parent);
  box->setCalendarPopup(true);
  box->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
  box->setEnabled(false);
  return box;
}
}  // namespace

FindFilesWindow::FindFilesWindow(const QString& folder, QWidget* parent)
    : QWidget(parent, Qt::Window),
      model_(new FoundFilesModel(this)),
      sorted_(new QSortFilterProxyModel(this)),
      job_(new Job(QStringLiteral("FileSearch"), this)),
      menu_(new ShellContextMenu(this)) {
  setObjectName(QStringLiteral("FindFilesWindow"));
  setWindowTitle(QStringLiteral("ファイルの検索"));
  // Closing destroys the window, so it must be created with new, and pointers to it end with the
  // close.
  setAttribute(Qt::WA_DeleteOnClose);
  // Creates the fields and the list, so it must run before the lines below that use them.
  BuildForm();
  edtLookIn->setText(folder);
  sorted_->setSourceModel(model_);
  sorted_->setSortRole(FoundFilesModel::SortRole);
  sorted_->setSortCaseSensitivity(Qt::CaseInsensitive);
  lvResults->setModel(sorted_);
  // The header has no sections until the view has its model, so widths are set after setModel.
  lvResults->header()->resizeSection(FoundFilesModel::Name, 220);
  lvResults->header()->resizeSection(FoundFilesModel::Folder, 260);

  auto* showFolder = new QAction(QStringLiteral("フォルダを開く(&F)"), this);
  showFolder->setObjectName(QStringLiteral("ppShowInFolder"));
  // With several rows selected, the first one decides which folder is shown.
  connect(showFolder, &QAction::triggered, this, [this] {
    const QStringList paths = SelectedPaths();
    if (!paths.isEmpty())
      Q_EMIT ShowInFolder(paths.first());
  });
  menu_->AddItem(showFolder);

  connect(job_, &Job::Finished, this, [this](quint64, bool cancelled) {
    // Either the search's own counts or the job may report the cancel; one of them is enough.
    counts_.cancelled = counts_.cancelled || cancelled;
    btnSearch->setEnabled(true);
    btnStop->setEnabled(false);
    // Sorts at once by the column marked in the header; with none marked the rows stay in order of
    // arrival.
    lvResults->setSortingEnabled(true);
    ShowStatus();
    Q_EMIT SearchFinished();
  });
  resize(760, 520);
}

FindFilesWindow::~FindFilesWindow() = default;

// Builds the form from top to bottom, with row as the current grid line: the last widget of each
// line advances it.
void FindFilesWindow::BuildForm() {
  auto* form = new QGridLayout;
  int row = 0;
  // Reads row by reference, so it must be called before the line's last widget advances row. The
  // buddy makes the caption's Alt key move to the field.
  auto label = [&](const QString& text, QWidget* buddy) {
    auto* caption = new QLabel(text, this);
    caption->setBuddy(buddy);
    form->addWidget(caption, row, 0);
  };

  edtLookIn = new QLineEdit(this);
  auto* browse = new QPushButton(QStringLiteral("参照(&R)..."), this);
  connect(browse, &QPushButton::clicked, this, &FindFilesWindow::Browse);
  label(QStringLiteral("探す場所(&I):"), edtLookIn);
  form->addWidget(edtLookIn, row, 1, 1, 3);
  form->addWidget(browse, row++, 4);
  chkSubFolders = new QCheckBox(QStringLiteral("サブフォルダも検索する(&S)"), this);
  chkSubFolders->setChecked(true);
  form->addWidget(chkSubFolders, row++, 1, 1, 4);

  edtName = new QLineEdit(this);
  edtName->setPlaceholderText(QStringLiteral("*.jpg;*.png または名前の一部"));
  label(QStringLiteral("名前(&N):"), edtName);
  form->addWidget(edtName, row++, 1, 1, 4);
  edtText = new QLineEdit(this);
  label(QStringLiteral("含まれる文字列(&T):"), edtText);
  form->addWidget(edtText, row++, 1, 1, 4);
  chkFold = new QCheckBox(QStringLiteral("大文字と小文字、全角と半角を区別しない(&C)"), this);
  chkFold->setChecked(true);
  form->addWidget(chkFold, row++, 1, 1, 4);

  chkMinSize = new QCheckBox(QStringLiteral("サイズが次以上(&L):"), this);
  spnMinSize = KiloByteBox(this);
  chkMaxSize = new QCheckBox(QStringLiteral("次以下(&M):"), this);
  spnMaxSize = KiloByteBox(this);
  form->addWidget(chkMinSize, row, 0);
  form->addWidget(spnMinSize, row, 1);
  form->addWidget(chkMaxSize, row, 2);
  form->addWidget(spnMaxSize, row++, 3);
  chkFrom = new QCheckBox(QStringLiteral("更新日が次以降(&F):"), this);
  dteFrom = DateBox(this);
  chkTo = new QCheckBox(QStringLiteral("次以前(&O):"), this);
  dteTo = DateBox(this);
  form->addWidget(chkFrom, row, 0);
  form->addWidget(dteFrom, row, 1);
  form->addWidget(chkTo, row, 2);
  form->addWidget(dteTo, row++, 3);
  // The check boxes start unchecked and the fields disabled, so following toggled alone keeps each
  // pair in step.
  for (auto [check, field] : {std::pair<QCheckBox*, QWidget*>{chkMinSize, spnMinSize},
                              {chkMaxSize, spnMaxSize},
                              {chkFrom, dteFrom},
                              {chkTo, dteTo}})
    connect(check, &QCheckBox::toggled, field, &QWidget::setEnabled);
  chkHidden = new QCheckBox(QStringLiteral("隠しファイルも検索する(&H)"), this);
  form->addWidget(chkHidden, row++, 1, 1, 4);

  btnSearch = new QPushButton(QStringLiteral("検索開始(&G)"), this);
  btnSearch->setDefault(true);
  btnStop = new QPushButton(QStringLiteral("中止(&P)"), this);
  btnStop->setEnabled(false);
  connect(btnSearch, &QPushButton::clicked, this, &FindFilesWindow::StartSearch);
  // Enter in a field starts the search, as the default button of a dialog does.
  for (QLineEdit* field : {edtLookIn, edtName, edtText})
    connect(field, &QLineEdit::returnPressed, this, &FindFilesWindow::StartSearch);
  connect(btnStop, &QPushButton::clicked, this, &FindFilesWindow::StopSearch);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnSearch);
  buttons->addWidget(btnStop);

  lvResults = new QTreeView(this);
  lvResults->setObjectName(QStringLiteral("lvResults"));
  lvResults->setRootIsDecorated(false);
  // Spares the view measuring each row, which matters with thousands of results.
  lvResults->setUniformRowHeights(true);
  lvResults->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvResults->setContextMenuPolicy(Qt::CustomContextMenu);
  lvResults->setSortingEnabled(true);
  // Column -1 means no sorting, so results keep their order of arrival until a header is clicked.
  lvResults->sortByColumn(-1, Qt::AscendingOrder);
  connect(lvResults, &QTreeView::activated, this, &FindFilesWindow::OpenCurrent);
  connect(lvResults, &QTreeView::customContextMenuRequested, this, &FindFilesWindow::ShowContextMenu);
  lblStatus = new QLabel(this);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  layout->addWidget(lvResults, 1);
  layout->addWidget(lblStatus);
}

// Reads the widgets, so it belongs to the GUI thread. An unchecked bound keeps the default of the
// criteria, which means no bound.
FileSearchCriteria FindFilesWindow::Criteria() const {
  FileSearchCriteria criteria;
  criteria.folder = QDir::cleanPath(edtLookIn->text().trimmed());
  criteria.subfolders = chkSubFolders->isChecked();
  criteria.namePattern = edtName->text();
  criteria.text = edtText->text();
  criteria.fold = chkFold->isChecked();
  if (chkMinSize->isChecked())
    criteria.minSize = qint64(spnMinSize->value()) * 1024;
  // The upper bound takes in the whole last kilobyte: 10 KB gives 10 * 1024 + 1023 = 11263 bytes,
  // so a file of 10752 bytes still passes. The lower bound for 10 KB is exactly 10240.
  if (chkMaxSize->isChecked())
    criteria.maxSize = qint64(spnMaxSize->value()) * 1024 + 1023;
  if (chkFrom->isChecked())
    criteria.modifiedFrom = dteFrom->date().startOfDay().toSecsSinceEpoch();
  // The end of the day in local time makes the last date inclusive; the same date in both fields
  // finds the files of that one day.
  if (chkTo->isChecked())
    criteria.modifiedTo = dteTo->date().endOfDay().toSecsSinceEpoch();
  criteria.hidden = chkHidden->isChecked();
  return criteria;
}

bool FindFilesWindow::IsSearching() const { return job_->IsRunning(); }

// Takes the criteria before the job starts, since the worker must not read widgets.
void FindFilesWindow::StartSearch() {
  const FileSearchCriteria criteria = Criteria();
  // Checked before anything is cleared, so a mistyped folder leaves the previous results in the
  // list. An empty field ends here too.
  if (!QFileInfo(criteria.folder).isDir()) {
    Prompt::ShowWarning(QStringLiteral("探す場所のフォルダが見つかりません。\n%1").arg(criteria.folder), this);
    return;
  }
  model_->Clear();
  counts_ = {};
  // New rows keep their order of arrival until the search ends.
  lvResults->setSortingEnabled(false);
  // Switching off sorting in the view leaves the proxy sorted; -1 puts it back to the model's
  // order.
  sorted_->sort(-1);
  btnSearch->setEnabled(false);
  btnStop->setEnabled(true);
  // Captures the criteria by value, because the worker goes on after this method has returned.
  job_->Start([this, criteria](const Job::Context& context) {
    QVector<FoundFile> batch;
    QElapsedTimer sinceBatch;
    sinceBatch.start();
    // Moves the collected files into a posted function, so worker and window never share a batch.
    auto deliver = [&] {
      context.Post([this, rows = std::move(batch)]() mutable {
        // Counted per batch, so the number in the label agrees with the rows in the list. The size
        // has to be read before rows is moved away.
        counts_.found += rows.size();
        model_->Append(std::move(rows));
        ShowStatus();
      });
      // A moved-from container has no promised content, so the next batch starts from a fresh one.
      batch = {};
      sinceBatch.restart();
    };
    // Several reader threads may call this, but the search lets in one at a time, so batch and
    // timer need no lock here.
    const FileSearchCounts counts = FileSearch::Run(criteria, context.CancelFlag(), [&](FoundFile&& file) {
      batch.append(std::move(file));
      // The time is looked at only when a file arrives; what is left over waits for the deliver
      // after the search.
      if (batch.size() >= kBatchSize || sinceBatch.elapsed() >= kBatchMillis)
        deliver();
    });
    deliver();
    // Leaves out found, which the batches have already added up.
    context.Post([this, counts] {
      counts_.folders = counts.folders;
      counts_.unreadable = counts.unreadable;
      counts_.loops = counts.loops;
      counts_.cancelled = counts.cancelled;
    });
  });
  // Comes after Start because the text depends on whether the job is running.
  ShowStatus();
}

// Leaves the buttons alone: they change when the job reports that it has finished.
void FindFilesWindow::StopSearch() { job_->Cancel(); }

void FindFilesWindow::ShowStatus() {
  QString text = QStringLiteral("%1 個のファイルが見つかりました").arg(counts_.found);
  if (job_->IsRunning()) {
    text = QStringLiteral("検索しています... ") + text;
  } else {
    if (counts_.cancelled)
      text += QStringLiteral(" (中止しました)");
    // Skipped folders are named only after the search, as their counts arrive with its end. Kinds
    // with a count of 0 are left out, and two kinds are joined by "と".
    QStringList skipped;
    if (counts_.unreadable > 0)
      skipped.append(QStringLiteral("読めないフォルダ %1 個").arg(counts_.unreadable));
    if (counts_.loops > 0)
      skipped.append(QStringLiteral("リンクの循環 %1 個").arg(counts_.loops));
    if (!skipped.isEmpty())
      text += QStringLiteral("。%1を飛ばしました").arg(skipped.join(QStringLiteral("と")));
  }
  lblStatus->setText(text);
}

void FindFilesWindow::Browse() {
  FileDialogRequest request;
  request.kind = FileDialogRequest::Folder;
  request.title = QStringLiteral("探す場所");
  // The field's text goes in as the starting value and the choice comes back in the same member; a
  // dismissed dialog leaves the field as it was.
  request.fileName = edtLookIn->text();
  if (Prompt::FileDialog(request, this) && !request.fileName.isEmpty())
    edtLookIn->setText(request.fileName);
}

// selectedRows gives one index per row, so a path is not repeated for each column.
QStringList FindFilesWindow::SelectedPaths() const {
  QStringList paths;
  for (const QModelIndex& index : lvResults->selectionModel()->selectedRows())
    paths.append(model_->File(sorted_->mapToSource(index).row()).path);
  return paths;
}

// Follows the proxy's rows, so the paths come in the order the list shows.
QStringList FindFilesWindow::ResultPaths() const {
  QStringList paths;
  for (int row = 0; row < sorted_->rowCount(); ++row)
    paths.append(model_->File(sorted_->mapToSource(sorted_->index(row, 0)).row()).path);
  return paths;
}

void FindFilesWindow::OpenCurrent() {
  const QModelIndex current = lvResults->currentIndex();
  if (!current.isValid())
    return;
  const QString path = model_->File(sorted_->mapToSource(current).row()).path;
  // A handler in open_ takes the place of the shell's own open command.
  if (open_)
    open_(path);
  else
    ShellContextMenu::Run(ShellContextMenu::cmOpen, {path}, {this, {}, {}, {}});
}

void FindFilesWindow::ShowContextMenu(const QPoint& position) {
  const QStringList paths = SelectedPaths();
  if (paths.isEmpty())
    return;
  ShellMenuContext context;
  context.parent = this;
  // The position is relative to the viewport, not to the view with its header, so the viewport has
  // to map it.
  menu_->Popup(paths, lvResults->viewport()->mapToGlobal(position), context);
}

void FindFilesWindow::keyPressEvent(QKeyEvent* event) {
  // Escape is taken only while a search runs; otherwise it goes on to the base class like other
  // keys.
  if (event->key() == Qt::Key_Escape && job_->IsRunning()) {
    StopSearch();
    return;
  }
  QWidget::keyPressEvent(event);
}
