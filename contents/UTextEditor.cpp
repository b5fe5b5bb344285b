/*
 * Shows one text file at a time in a plain editor control and carries it from reading and decoding
 * through searching and printing to writing back. LoadFile resets the control and runs ReadText,
 * directly or on a worker; the result goes to ShowLoaded, which sets the text at once or passes it
 * to FeedSlice piece by piece, and FinishLoading then settles whether it can be edited. A
 * generation number ties each result to the request it came from. Saving and printing call
 * CompleteLoading first, so that a file still loading is not written or printed in part.
 */
#include "contents/UTextEditor.h"

#include "contents/BitmapOutput.h"
#include "contents/SettingColor.h"
#include "core/Useful_R.h"
#include "platform/CheckedFileWriter.h"
#include "platform/FileName.h"
#include "platform/ProfileFile.h"
#include "platform/Prompt.h"
#include "platform/RegularFile.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <sys/stat.h>

namespace {

const QString Section = QStringLiteral("TextEditor.Custom");
const QString ColorSection = QStringLiteral("TextEditor.Custom.Colors");

// The text is handed to the control in slices of about this many characters,
// cut at line ends, one slice per turn of the event loop; the first is small
// so the first screen shows soon.
constexpr qsizetype FirstSlice = 256 * 1024;
constexpr qsizetype SliceLength = 1024 * 1024;

// The control takes seconds to lay out one line of millions of characters;
// a read-only view (never written back) shows such lines broken up.
constexpr qsizetype LongLine = 4096;

// run counts the characters since the last line end; the -1 set at a line end becomes 0 once that
// character is appended. A line of 10,000 characters comes out as 4,096, 4,096 and 1,808. No break
// goes in front of a low surrogate, as that would split a pair, so a piece can reach 4,097.
QString BreakLongLines(const QString& text) {
  QString out;
  out.reserve(text.size() + text.size() / LongLine + 1);
  qsizetype run = 0;
  for (const QChar c : text) {
    if (c == u'\n') {
      run = -1;
    } else if (run >= LongLine && !c.isLowSurrogate()) {
      out.append(u'\n');
      run = 0;
    }
    out.append(c);
    ++run;
  }
  return out;
}

}  // namespace

TFTextEditor::TFTextEditor(QWidget* owner, QLabel* statusPanel)
    : TContentsView(owner), Memo1(new QPlainTextEdit(this)), FStatusPanel(statusPanel), FFeed(new QTimer(this)) {
  setWindowTitle(QStringLiteral("テキストエディタ"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Memo1);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  Memo1->installEventFilter(this);
  // Mouse presses arrive at the viewport and key presses at the control itself, so both are
  // filtered.
  Memo1->viewport()->installEventFilter(this);
  // With interval 0 the timer fires once per turn of the event loop, leaving room for input and
  // painting between slices.
  FFeed->setInterval(0);
  connect(FFeed, &QTimer::timeout, this, &TFTextEditor::FeedSlice);

  const QStringList captions = {QStringLiteral("検索(&F)..."), QStringLiteral("次を検索(&N)"),
                                QStringLiteral("-"),           QStringLiteral("右端で折り返す(&W)"),
                                QStringLiteral("-"),           QStringLiteral("フォントの設定(&S)...")};
  // The tag is the position in the list, with the "-" entries counted: wrapping is 3 and the font
  // 5, as ActionClick expects.
  for (int tag = 0; tag < captions.size(); ++tag)
    AddMenuItem(captions[tag], tag);
  MenuItems()[3]->setCheckable(true);
  AddToolButton(QStringLiteral("検索"), QStringLiteral("検索"), 11, 0);
  AddToolButton(QStringLiteral("次を検索"), QStringLiteral("次を検索"), 12, 1);
  AddToolSeparator();
  AddToolButton(QStringLiteral("折り返す"), QStringLiteral("右端で折り返す"), 13, 3)->setCheckable(true);

  // Comes after the menu and tool buttons are made, because a stored word wrap makes SetWordWrap
  // check entries of both.
  ReadSettings();
}

TFTextEditor::~TFTextEditor() {
  // A running loader posts its result to this object, so each one must end before the object goes.
  // Pointers to threads already deleted are null.
  for (const QPointer<QThread>& loader : FLoaders)
    if (loader)
      loader->wait();
  ProfileFile(GetIniPath()).WriteInteger(Section, QStringLiteral("WordWrap"), FWordWrap ? 1 : 0);
}

void TFTextEditor::ReadSettings() {
  const ProfileFile ini(GetIniPath());
  FTabSize = ini.ReadInteger(Section, QStringLiteral("TabSize"), 4);
  // Unless WantTabs is set, the Tab key moves the focus instead of typing a tab.
  Memo1->setTabChangesFocus(!ini.ReadBool(Section, QStringLiteral("WantTabs"), false));
  const QPalette base = Memo1->palette();
  FTextColor = ReadSettingColor(ini, ColorSection, QStringLiteral("Text"), base.color(QPalette::Text));
  FReadOnlyColor = ReadSettingColor(ini, ColorSection, QStringLiteral("ReadOnly"), QColor(0x00, 0x80, 0x80));
  QPalette palette = base;
  palette.setColor(QPalette::Text, FTextColor);
  palette.setColor(QPalette::Base,
                   ReadSettingColor(ini, ColorSection, QStringLiteral("Background"), base.color(QPalette::Base)));
  Memo1->setPalette(palette);
  Memo1->setFont(ReadSettingFont(ini, Section, QStringLiteral("ＭＳ ゴシック"), 10));
  // Must follow setFont: the distance is FTabSize widths of a space in the current font, so 4
  // spaces of 8 pixels give 32.
  SetTabStops();
  if (ini.ReadInteger(Section, QStringLiteral("WordWrap"), 0) > 0)
    SetWordWrap(true);
}

void TFTextEditor::SetTabStops() {
  Memo1->setTabStopDistance(FTabSize * QFontMetricsF(Memo1->font()).horizontalAdvance(QLatin1Char(' ')));
}

void TFTextEditor::showEvent(QShowEvent* event) {
  TContentsView::showEvent(event);
  SetTabStops();
}

// False while loading, so that changing files halfway neither asks about nor writes a partly
// filled control.
bool TFTextEditor::Modified() const { return !Loading() && Memo1->document()->isModified(); }

bool TFTextEditor::Loading() const { return FWaiting || FFeed->isActive(); }

TFTextEditor::Loaded TFTextEditor::ReadText(const QString& path) {
  Loaded loaded;
  // The one byte beyond the limit tells a file that was cut from one that fits: exactly 67,108,864
  // bytes stays editable, one more makes the view read-only.
  RegularFileRead read = ReadRegularFilePrefix(path, LoadLimit + 1);
  if (read.result != RegularFileRead::Read)
    return loaded;
  QByteArray& data = read.data;
  loaded.readOnly = data.size() > LoadLimit;
  data.truncate(LoadLimit);
  loaded.format = TextCodec::Detect(data);
  // UTF-16 has zero bytes in ordinary text, so there they do not mark the file as binary.
  const bool wide = loaded.format.encoding == TextFormat::Utf16LE || loaded.format.encoding == TextFormat::Utf16BE;
  if (!wide && data.contains('\0')) {
    // Not text: shown read-only, and only as much as a look at it needs.
    loaded.readOnly = true;
    data.truncate(BinaryLimit);
  }
  loaded.text = TextCodec::Decode(data, loaded.format, !loaded.readOnly);
  if (loaded.text.contains(QChar(0))) {
    // The replacement changes the content, so the view turns read-only to keep Save from writing
    // it back.
    loaded.text.replace(QChar(0), QChar(1));
    loaded.readOnly = true;
  }
  // Only for read-only views, since in an editable one the added line ends would be saved into the
  // file.
  if (loaded.readOnly)
    loaded.text = BreakLongLines(loaded.text);
  loaded.ok = true;
  return loaded;
}

bool TFTextEditor::LoadFile(const QString& path) {
  if (path == FCurrentFile) {
    // The pane clears the status panel before every request.
    if (FLoaded)
      ShowCaret();
    return FLoaded;
  }
  // Has to run before the fields below are reset: WriteFile still needs the old path, the old
  // format and the old text.
  if (Modified() && Prompt::AskYesNo(QStringLiteral("ファイル ") + FileName::Display(FCurrentFile) +
                                     QStringLiteral(" の内容が変更されています。\n変更を保存しますか？")))
    WriteFile(FCurrentFile);

  FCurrentFile = path;
  // A loader started for an earlier file may still deliver; ShowLoaded drops its result because
  // the number no longer matches.
  const int generation = ++FGeneration;
  FWaiting = false;
  FFeed->stop();
  FPending.clear();
  FFormat = TextFormat();
  // Keeps the inserted slices out of the undo history; FinishLoading turns it on again.
  Memo1->document()->setUndoRedoEnabled(false);
  Memo1->clear();

  struct stat info {};
  // When stat fails or the path is not a regular file, large stays false and ReadText reports the
  // failure directly.
  const bool large = !path.isEmpty() && ::stat(FileName::Encode(path).constData(), &info) == 0 &&
                     S_ISREG(info.st_mode) && info.st_size > SyncLimit;
  if (!large) {
    ShowLoaded(generation, path.isEmpty() ? Loaded() : ReadText(path));
  } else {
    // Shown empty and read-only until the worker hands the text over.
    FLoaded = true;
    // For a large file LoadFile returns true before anything is read; ShowLoaded later replaces
    // FLoaded with the real outcome.
    FWaiting = true;
    FReadOnly = false;
    Memo1->setReadOnly(true);
    QThread* loader = QThread::create([this, path, generation] {
      const Loaded loaded = ReadText(path);
      // Queued, so ShowLoaded runs on the UI thread; the worker itself touches no widget and no
      // field.
      QMetaObject::invokeMethod(
          this, [this, generation, loaded] { ShowLoaded(generation, loaded); }, Qt::QueuedConnection);
    });
    connect(loader, &QThread::finished, loader, &QObject::deleteLater);
    // Finished threads delete themselves, which nulls their pointers; the others stay listed for
    // the destructor.
    FLoaders.removeAll(nullptr);
    FLoaders.append(loader);
    FLoader = loader;
    loader->start();
  }
  return FLoaded;
}

// Called directly for small files and through the event queue for large ones; a result from an
// outdated request changes nothing.
void TFTextEditor::ShowLoaded(int generation, const Loaded& loaded) {
  if (generation != FGeneration)
    return;
  FWaiting = false;
  FLoaded = loaded.ok;
  FReadOnly = loaded.readOnly;
  FFormat = loaded.format;
  QPalette palette = Memo1->palette();
  palette.setColor(QPalette::Text, FReadOnly ? FReadOnlyColor : FTextColor);
  Memo1->setPalette(palette);
  // Characters no font has (character 1, kept bytes) make the control search
  // every fallback font for each one, a microsecond apiece; a read-only view,
  // full of them when the file is not text, shows them as boxes instead.
  QFont font = Memo1->font();
  font.setStyleStrategy(FReadOnly ? QFont::NoFontMerging : QFont::PreferDefault);
  Memo1->setFont(font);
  if (loaded.text.size() > FirstSlice) {
    FPending = loaded.text;
    FPendingAt = 0;
    Memo1->setReadOnly(true);
    FeedSlice();
    FFeed->start();
  } else {
    Memo1->setPlainText(loaded.text);
    FinishLoading();
  }
  if (FLoaded)
    ShowCaret();
}

void TFTextEditor::CompleteLoading() {
  if (FWaiting && FLoader) {
    // Once the thread has ended, its call to ShowLoaded is certain to be in the queue.
    FLoader->wait();
    // Delivers that queued call now instead of on the next turn of the event loop; it may start
    // the slice timer, which the loop below then runs dry.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  }
  while (FFeed->isActive())
    FeedSlice();
}

void TFTextEditor::FeedSlice() {
  qsizetype end = FPendingAt + (FPendingAt == 0 ? FirstSlice : SliceLength);
  if (end >= FPending.size()) {
    end = FPending.size();
  } else {
    // Moves the cut forward to the next line end, so a slice can be longer than its nominal size
    // and no line is split. If the line end is at 262,200, the first slice is characters 0 to
    // 262,199 and the next starts at 262,201.
    const qsizetype lineEnd = FPending.indexOf(u'\n', end);
    end = lineEnd < 0 ? FPending.size() : lineEnd;
  }
  const QString slice = FPending.mid(FPendingAt, end - FPendingAt);
  if (FPendingAt == 0) {
    Memo1->setPlainText(slice);
  } else {
    // The slice starts after a line end, which the new block stands for.
    QTextCursor cursor(Memo1->document());
    cursor.movePosition(QTextCursor::End);
    // Stands in for the line end skipped between slices. If that was the last character of the
    // text, the final slice is empty and this still adds the empty last line.
    cursor.insertBlock();
    cursor.insertText(slice);
  }
  FPendingAt = end + 1;
  if (end >= FPending.size()) {
    FFeed->stop();
    FPending.clear();
    FinishLoading();
  }
}

// Clears the modified mark the inserted slices left and turns undo on last, so that the user
// cannot undo the loading itself.
void TFTextEditor::FinishLoading() {
  Memo1->setReadOnly(FReadOnly);
  Memo1->document()->setModified(false);
  Memo1->document()->setUndoRedoEnabled(true);
}

QString TFTextEditor::Text() {
  CompleteLoading();
  // toPlainText would turn no-break spaces into ordinary ones and so alter the file on saving. The
  // raw text separates blocks with U+2029, which is turned back into "\n".
  QString text = Memo1->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, u'\n');
  return text;
}

// If encoding fails, the writer is not called and the file on disk stays as it was. Writing to
// another path leaves the document marked as modified, and FCurrentFile does not change.
bool TFTextEditor::WriteFile(const QString& path) {
  QByteArray bytes;
  if (!TextCodec::Encode(Text(), FFormat, bytes) || !CheckedFileWriter::Save(path, bytes)) {
    Prompt::ShowWarning(QStringLiteral("保存に失敗しました。"));
    return false;
  }
  // Names differing only in case are different files here.
  if (path == FCurrentFile)
    Memo1->document()->setModified(false);
  return true;
}

void TFTextEditor::Save() {
  // While a worker is reading, FReadOnly is only a provisional false, so the test below needs the
  // finished load.
  CompleteLoading();
  if (FReadOnly) {
    Prompt::ShowWarning(QStringLiteral("このファイルは上書き保存出来ません。"));
    return;
  }
  if (Prompt::AskYesNo(QStringLiteral("上書き保存します。よろしいですか？")))
    WriteFile(FCurrentFile);
}

void TFTextEditor::SaveAs() {
  QString name = FCurrentFile;
  if (SaveFileDialogAll(name, QStringLiteral("すべてのファイル (*.*)|*.*")))
    WriteFile(name);
}

void TFTextEditor::Print() {
  CompleteLoading();
  if (!PrinterSetup(this))
    return;
  QPrinter& printer = Printer();
  printer.setDocName(QStringLiteral("Kivo - ") + FileName::Display(FCurrentFile));
  QFont font(Memo1->font().family());
  font.setPointSize(9);
  QPainter painter;
  if (painter.begin(&printer)) {
    painter.setFont(font);
    // Measured for the printer, whose resolution differs from the screen's; line height and page
    // height are then in the same units.
    const QFontMetrics metrics(font, &printer);
    const int h = metrics.height();
    const int pageHeight = printer.height();
    int page = 1;
    auto header = [&] {
      painter.drawText(2, 2 + metrics.ascent(),
                       FileName::Display(FCurrentFile) + QStringLiteral("   (Page %1)").arg(page));
    };
    header();
    int y = 2 * h + 2;
    for (QTextBlock block = Memo1->document()->begin(); block.isValid(); block = block.next()) {
      painter.drawText(2, y + metrics.ascent(), block.text());
      y += h;
      // With h = 20 and a page height of 1000, lines go at 42, 62 and so on to 962; then y is 982,
      // above 978, and a new page starts. The test for a following block avoids an empty last
      // page.
      if (y > pageHeight - h - 2 && block.next().isValid()) {
        printer.newPage();
        ++page;
        header();
        y = 2 * h + 2;
      }
    }
    painter.end();
  }
  printer.setDocName(QString());
}

// Also keeps the menu entry and the tool button in step. FWordWrap is stored in the settings only
// by the destructor.
void TFTextEditor::SetWordWrap(bool on) {
  FWordWrap = on;
  MenuItems()[3]->setChecked(on);
  ToolButtons()[3]->setChecked(on);
  Memo1->setUpdatesEnabled(false);
  Memo1->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  Memo1->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  Memo1->setUpdatesEnabled(true);
}

void TFTextEditor::SearchDialog() {
  QString answer = FSearchText;
  if (!Prompt::InputBox(QStringLiteral("検索"), QStringLiteral("検索する文字列を入力して下さい。"), answer))
    return;
  FSearchText = answer;
  Memo1->setFocus();
  // Drops the selection as well, so FindNext starts at the very top.
  Memo1->moveCursor(QTextCursor::Start);
  FindNext();
}

void TFTextEditor::FindNext() {
  // An empty text accepted in the dialog leads back here, so the dialog opens again until text is
  // entered or it is cancelled.
  if (FSearchText.isEmpty()) {
    SearchDialog();
    return;
  }
  const QTextCursor current = Memo1->textCursor();
  // Starting at the selection lets a match right there count, unless it is the current hit; then
  // the search moves on by one character, so overlapping hits are found: "aa" in "aaaa" at 0, 1
  // and 2.
  int from = current.selectionStart();
  if (current.hasSelection() && current.selectedText().compare(FSearchText, Qt::CaseInsensitive) == 0)
    ++from;
  // Without flags the document's search ignores case.
  const QTextCursor hit = Memo1->document()->find(FSearchText, from);
  // The search does not wrap around; without a further hit the selection stays.
  if (hit.isNull())
    return;
  QTextCursor selection(Memo1->document());
  selection.setPosition(hit.selectionStart());
  selection.setPosition(hit.selectionEnd(), QTextCursor::KeepAnchor);
  Memo1->setTextCursor(selection);
  ShowCaret();
}

void TFTextEditor::ChooseFont() {
  QFont font = Memo1->font();
  if (!Prompt::FontDialog(font, false, this))
    return;
  Memo1->setFont(font);
  SetTabStops();
  ProfileFile ini(GetIniPath());
  WriteSettingFont(ini, Section, font);
}

void TFTextEditor::ActionClick(int tag) {
  switch (tag) {
    case 0: SearchDialog(); break;
    case 1: FindNext(); break;
    case 3: SetWordWrap(!FWordWrap); break;
    case 5: ChooseFont(); break;
    default: break;
  }
}

void TFTextEditor::ShowCaret() {
  if (!FStatusPanel)
    return;
  const QTextCursor cursor = Memo1->textCursor();
  // Both numbers count from 1, and a line wrapped on screen counts once, since blocks are counted
  // and not rows.
  FStatusPanel->setText(QString::asprintf("%4d:%3d", cursor.blockNumber() + 1, cursor.positionInBlock() + 1) +
                        QStringLiteral("  ") + FFormat.Name());
}

bool TFTextEditor::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    // The filter runs before the control handles the event, so the caret is read later, when it
    // has moved.
    QMetaObject::invokeMethod(this, &TFTextEditor::ShowCaret, Qt::QueuedConnection);
  } else if (event->type() == QEvent::KeyPress && watched == Memo1) {
    auto* key = static_cast<QKeyEvent*>(event);
    // An exact comparison: with Shift or Alt also held, the key goes on to the control.
    const bool ctrlOnly = key->modifiers() == Qt::ControlModifier;
    QMetaObject::invokeMethod(this, &TFTextEditor::ShowCaret, Qt::QueuedConnection);
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
      QTextCursor cursor = Memo1->textCursor();
      cursor.clearSelection();
      Memo1->setTextCursor(cursor);
      return true;
    }
    if (ctrlOnly && key->key() == Qt::Key_A) {
      Memo1->selectAll();
      return true;
    }
    if (ctrlOnly && key->key() == Qt::Key_F) {
      SearchDialog();
      return true;
    }
    if (key->key() == Qt::Key_F3 && key->modifiers() == Qt::NoModifier) {
      FindNext();
      return true;
    }
  }
  return TContentsView::eventFilter(watched, event);
}
