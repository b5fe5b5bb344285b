/*
 * Shows a file as an editable hex dump, with searching, jumping to an offset, and saving. A search
 * runs on a worker thread over a snapshot of the document; EndFind brings the result back to the
 * UI thread, and CancelFind stops the worker and waits for it. At most one search is current, held
 * in FSearch, and the wait cursor is set and restored once for each. Loading, saving, starting
 * another search and destruction all go through CancelFind first.
 */
#include "contents/UDumpEditor.h"

#include "contents/SettingColor.h"
#include "core/Useful_R.h"
#include "platform/CheckedFileWriter.h"
#include "platform/FileName.h"
#include "platform/ProfileFile.h"
#include "platform/Prompt.h"
#include "platform/SystemCodec.h"
#include "platform/widgets/HexEditor.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString Section = QStringLiteral("HexEditor.Custom");
const QString ColorSection = QStringLiteral("HexEditor.Custom.Colors");

// "$" + hexadecimal digits, else decimal; -1 when neither.
qint64 ParseOffset(const QString& text) {
  // toLongLong would accept a sign, so text with "+" or "-" is refused separately: "$1F" gives 31,
  // "31" gives 31 and "-5" gives -1.
  bool ok = false;
  const qint64 value = text.startsWith(QLatin1Char('$')) ? text.mid(1).toLongLong(&ok, 16) : text.toLongLong(&ok, 10);
  return ok && !text.contains(QLatin1Char('+')) && !text.contains(QLatin1Char('-')) ? value : -1;
}

}  // namespace

// State of one search, shared by the UI thread and the worker. Only the two atomics change while
// the worker runs; the other members belong to the UI thread. The worker and its queued call each
// hold a shared_ptr, so the object outlives a cancelled search.
struct TFDumpEditor::Search {
  std::atomic<bool> cancel{false};
  std::atomic<qint64> done{0};
  qint64 total = 1;
  qint64 length = 0;
  std::unique_ptr<QThread> thread;
  QProgressDialog* progress = nullptr;
  QTimer* timer = nullptr;
};

TFDumpEditor::TFDumpEditor(QWidget* owner, QLabel* statusPanel)
    : TContentsView(owner), HexEditor1(new THexEditor(this)), FStatusPanel(statusPanel) {
  setWindowTitle(QStringLiteral("16進ダンプ"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(HexEditor1);
  // The filter sees the editor's key presses first, which lets eventFilter take over Ctrl+F,
  // Ctrl+Z and F3.
  HexEditor1->installEventFilter(this);
  connect(HexEditor1, &THexEditor::StateChanged, this, &TFDumpEditor::ShowState);

  const QStringList captions = {QStringLiteral("検索(&F)..."), QStringLiteral("次を検索(&N)"),
                                QStringLiteral("アドレスを検索(&A)..."), QStringLiteral("-"),
                                QStringLiteral("フォントの設定(&S)...")};
  // The tag is the position in the list, and ActionClick relies on it: the separator uses up 3, so
  // the font command is 4. Inserting a caption shifts the tags after it.
  for (int tag = 0; tag < captions.size(); ++tag)
    AddMenuItem(captions[tag], tag);
  AddToolButton(QStringLiteral("検索"), QStringLiteral("検索"), 11, 0);
  AddToolButton(QStringLiteral("次を検索"), QStringLiteral("次を検索"), 12, 1);
  AddToolButton(QStringLiteral("アドレス"), QStringLiteral("アドレスを検索"), 19, 2);

  ReadSettings();
}

// The worker's lambda holds this, so it must have ended before the editor goes away.
TFDumpEditor::~TFDumpEditor() { CancelFind(); }

void TFDumpEditor::ReadSettings() {
  const ProfileFile ini(GetIniPath());
  HexEditor1->SetColumnWidth(ini.ReadInteger(Section, QStringLiteral("ColumnWidth"), 2));
  HexEditor1->ReadOnlyView = ini.ReadBool(Section, QStringLiteral("ReadOnly"), false);
  HexEditor1->WantTabs = ini.ReadBool(Section, QStringLiteral("WantTabs"), false);
  HexEditor1->setFont(ReadSettingFont(ini, Section, QStringLiteral("ＭＳ ゴシック"), 10));
  const QPalette palette = HexEditor1->palette();
  // The defaults for the backgrounds and the character text come from the widget's palette, so
  // without stored colours the dump follows the desktop theme.
  const QColor window = palette.color(QPalette::Base);
  auto color = [&](const char* key, const QColor& def) {
    return ReadSettingColor(ini, ColorSection, QString::fromLatin1(key), def);
  };
  HexColors colors;
  colors.Background = color("Background", window);
  colors.ChangedBackground = color("ChangedBackground", window);
  colors.ChangedText = color("ChangedText", QColor(0xFF, 0, 0));
  colors.CursorFrame = color("CursorFrame", QColor(0, 0, 0));
  colors.EvenColumn = color("EvenColumn", QColor(0, 0, 0x80));
  colors.OddColumn = color("OddColumn", QColor(0, 0, 0xFF));
  colors.Offset = color("Offset", QColor(0, 0, 0));
  colors.PositionBackground = color("PositionBackground", QColor(0x80, 0, 0));
  colors.PositionText = color("PositionText", QColor(0xFF, 0, 0));
  colors.CharacterText = color("CharacterText", palette.color(QPalette::Text));
  HexEditor1->SetColors(colors);
}

bool TFDumpEditor::LoadFile(const QString& path) {
  if (path == FCurrentFile) {
    // The pane clears the status panel before every request.
    if (FLoaded)
      ShowState();
    return FLoaded;
  }
  CancelFind();
  // Asked while FCurrentFile still names the old file, since that is where the edits belong.
  if (HexEditor1->Modified() && Prompt::AskYesNo(QStringLiteral("ファイル ") + FileName::Display(FCurrentFile) +
                                                 QStringLiteral(" の内容が変更されています。\n変更を保存しますか？")))
    WriteFile(FCurrentFile);
  FCurrentFile = path;
  // An empty file counts as not loaded, because there are no bytes to show.
  FLoaded = HexEditor1->LoadFromFile(path) && HexEditor1->DataSize() > 0;
  HexEditor1->SetModified(false);
  return FLoaded;
}

bool TFDumpEditor::WriteFile(const QString& path) {
  CancelFind();
  CheckedFileWriter file(path);
  // The chain stops at the first failure, so Commit is reached only after every chunk was written.
  const bool ok = file.Open() &&
                  HexEditor1->SaveToStream([&file](const QByteArray& chunk) { return file.Write(chunk); }) &&
                  file.Commit();
  if (!ok) {
    Prompt::ShowWarning(QStringLiteral("保存に失敗しました。"));
    return false;
  }
  // Saving under another name leaves the editor on FCurrentFile, with its edits and modified mark
  // as they were.
  if (path == FCurrentFile) {
    // Show the file just written, so the old one's space and the edits'
    // memory are given back.
    const qint64 cursor = HexEditor1->GetCursorPos();
    HexEditor1->LoadFromFile(path);
    HexEditor1->SetModified(false);
    HexEditor1->Seek(cursor, true);
  }
  return true;
}

void TFDumpEditor::Save() {
  if (Prompt::AskYesNo(QStringLiteral("上書き保存します。よろしいですか？")))
    WriteFile(FCurrentFile);
}

void TFDumpEditor::SaveAs() {
  QString name = FCurrentFile;
  if (SaveFileDialogAll(name, QStringLiteral("すべてのファイル (*.*)|*.*")))
    WriteFile(name);
}

void TFDumpEditor::SearchDialog() {
  QString answer = FSearchAnswer;
  // An empty answer asks again and only cancelling leaves. The text is a local copy, so
  // FSearchAnswer keeps the last accepted search.
  do {
    if (!Prompt::InputBox(QStringLiteral("検索"), QStringLiteral("\"T\"または\"t\" 始まりで文字列検索になります。"),
                          answer))
      return;
  } while (answer.isEmpty());
  HexEditor1->setFocus();
  // A search from the dialog begins at the start of the file; StartFind below reads the position
  // set here.
  HexEditor1->Seek(0, false);

  if (answer[0] == u'T' || answer[0] == u't') {
    FPattern = SystemCodec::Encode(answer.mid(1));
    // The case of the leading letter picks the mode: "Tabc" finds "abc" in either case, "tabc"
    // only as written.
    FIgnoreCase = answer[0] == u'T';
    FSearchAnswer = answer;
  } else {
    // Anything that is not a hexadecimal digit is dropped, so bytes may be typed with spaces. An
    // odd count gets a leading zero: "1 2 3" becomes "0123", the bytes 01 23, and is offered in
    // that form next time.
    QString digits;
    for (const QChar c : answer.toLower())
      if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))
        digits += c;
    if (digits.isEmpty()) {
      Prompt::ShowWarning(QStringLiteral("値が不正です。"));
      return;
    }
    if (digits.size() % 2)
      digits.prepend(u'0');
    FPattern = QByteArray::fromHex(digits.toLatin1());
    FIgnoreCase = false;
    FSearchAnswer = QString::fromLatin1(FPattern.toHex().toUpper());
  }
  if (!FPattern.isEmpty())
    StartFind(HexEditor1->GetCursorPos(), FIgnoreCase);
}

void TFDumpEditor::FindNext() {
  if (FPattern.isEmpty()) {
    SearchDialog();
    return;
  }
  // One past the cursor, so that a hit starting at the cursor is not found again.
  StartFind(HexEditor1->GetCursorPos() + 1, FIgnoreCase);
}

void TFDumpEditor::StartFind(qint64 from, bool ignoreCase) {
  CancelFind();
  auto search = std::make_shared<Search>();
  // The worker uses this snapshot and its own copy of the pattern, and so touches neither the
  // widget nor FPattern while the user goes on working.
  const auto snapshot = HexEditor1->Document().Snapshot();
  const QByteArray pattern = FPattern;
  // Kept at 1 or more because the progress is divided by it; a search from the end of the data
  // would otherwise give 0.
  search->total = std::max<qint64>(1, snapshot->Size() - from);
  search->length = pattern.size();
  FSearch = search;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  search->thread.reset(QThread::create([this, search, snapshot, pattern, from, ignoreCase] {
    const qint64 hit = snapshot->Find(pattern, from, snapshot->Size() - 1, ignoreCase, &search->cancel,
                                      [&search](qint64 done) { search->done = done; });
    // Queued, so that EndFind runs on the UI thread, where the timer, dialog and editor may be
    // touched.
    QMetaObject::invokeMethod(
        this, [this, search, hit] { EndFind(search, hit); }, Qt::QueuedConnection);
  }));
  // A long search shows its progress and can be cancelled.
  search->timer = new QTimer(this);
  // The raw pointer stays valid because EndFind and CancelFind delete the timer while they still
  // hold the search.
  connect(search->timer, &QTimer::timeout, this, [this, raw = search.get()] {
    // The dialog is made on the first tick, after 500 ms, so a shorter search shows none; from
    // then on it is updated every 100 ms.
    if (!raw->progress) {
      raw->timer->setInterval(100);
      raw->progress = new QProgressDialog(QStringLiteral("検索"), QStringLiteral("キャンセル"), 0, 1000, this);
      raw->progress->setMinimumDuration(0);
      connect(raw->progress, &QProgressDialog::canceled, this, [raw] { raw->cancel = true; });
      raw->progress->show();
    }
    // Scaled to the dialog's range of 1000: 3,000,000 of 12,000,000 bytes done shows as 250.
    raw->progress->setValue(int(raw->done * 1000 / raw->total));
  });
  search->timer->start(500);
  search->thread->start();
}

void TFDumpEditor::EndFind(const std::shared_ptr<Search>& search, qint64 hit) {
  // The call was queued from inside the thread, which may still be finishing; a QThread must not
  // be destroyed while it runs.
  search->thread->wait();
  delete search->timer;
  delete search->progress;
  search->timer = nullptr;
  search->progress = nullptr;
  // CancelFind has already cleaned up after a search that is no longer current. Going on would
  // restore the cursor twice and drop a newer search.
  if (search != FSearch)
    return;
  FSearch.reset();
  QApplication::restoreOverrideCursor();
  if (hit >= 0 && !search->cancel) {
    // The selection end is inclusive: a hit at 16 with 4 bytes selects 16 to 19.
    HexEditor1->SetSelStart(hit);
    HexEditor1->SetSelEnd(hit + search->length - 1);
  }
}

void TFDumpEditor::CancelFind() {
  if (!FSearch)
    return;
  // Taking the search out of FSearch makes an EndFind call still in the queue see it as outdated.
  // The wait then blocks the UI until the worker has ended.
  const std::shared_ptr<Search> search = std::move(FSearch);
  search->cancel = true;
  search->thread->wait();
  delete search->timer;
  delete search->progress;
  search->timer = nullptr;
  search->progress = nullptr;
  QApplication::restoreOverrideCursor();
}

void TFDumpEditor::GoToOffset() {
  // The current position is offered with at least four digits: 31 appears as "0x001F".
  QString answer =
      QStringLiteral("0x") + QStringLiteral("%1").arg(HexEditor1->GetCursorPos(), 4, 16, QLatin1Char('0')).toUpper();
  if (!Prompt::InputBox(QStringLiteral("アドレスを検索"),
                        QStringLiteral("\"0x\"または\"$\" 始まりで16進数指定になります。"), answer))
    return;
  answer = answer.trimmed();
  // ParseOffset knows only the "$" prefix, so "0x1F" becomes "$1F" and leads to 31.
  if (answer.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
    answer.replace(0, 2, QStringLiteral("$"));
  HexEditor1->Seek(ParseOffset(answer), true);
}

void TFDumpEditor::ChooseFont() {
  QFont font = HexEditor1->font();
  if (!Prompt::FontDialog(font, true, this))
    return;
  HexEditor1->setFont(font);
  ProfileFile ini(GetIniPath());
  WriteSettingFont(ini, Section, font);
}

void TFDumpEditor::ActionClick(int tag) {
  switch (tag) {
    case 0: SearchDialog(); break;
    case 1: FindNext(); break;
    case 2: GoToOffset(); break;
    case 4: ChooseFont(); break;
    default: break;
  }
}

void TFDumpEditor::ShowState() {
  if (!FStatusPanel || FCurrentFile.isEmpty())
    return;
  const qint64 offset = HexEditor1->GetCursorPos();
  // Shows the low hexadecimal digit of the offset, its column in a row of 16, then the offset in
  // decimal: 31 gives "F, 31".
  FStatusPanel->setText(QStringLiteral("%1, %2").arg(QString::number(offset & 15, 16).toUpper()).arg(offset));
}

bool TFDumpEditor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == HexEditor1 && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool ctrlOnly = key->modifiers() == Qt::ControlModifier;
    if (ctrlOnly && key->key() == Qt::Key_F) {
      SearchDialog();
      return true;
    }
    if (ctrlOnly && key->key() == Qt::Key_Z) {
      // The key is consumed even when there is nothing to undo, so the editor does not handle it a
      // second time.
      if (HexEditor1->CanUndo())
        HexEditor1->Undo();
      return true;
    }
    if (key->key() == Qt::Key_F3 && key->modifiers() == Qt::NoModifier) {
      FindNext();
      return true;
    }
  }
  return TContentsView::eventFilter(watched, event);
}
