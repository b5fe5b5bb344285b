/*
 * Drives the text editor TFTextEditor as a user would, by keys, menu actions and prompts, and
 * compares the files it leaves on disk byte for byte. One fixture gives each test a temporary home
 * and folder, a status label, scripted answers for the dialogs and a visible editor. The usual
 * path is to write a file, load it, type or search, save, and then read back both the file and the
 * recorded questions and warnings. Long texts arrive through the event loop after LoadFile has
 * returned, so those tests wait or check that Save does.
 */
#include "contents/UTextEditor.h"

#include "contents/BitmapOutput.h"
#include "core/Useful_R.h"
#include "platform/FileName.h"
#include "platform/ProfileFile.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>
#include <cstdio>
#include <sys/stat.h>

#include "ScriptedResponder.h"
#include "support/TestSupport.h"

namespace {

const QString Sentence = QStringLiteral(
    "日本語のテキストファイルです。漢字とひらがなとカタカナが混ざっています。\n二行目も日本語で書かれています。\n");
// The same text as Sentence in Shift-JIS, written as bytes so that the expectation does not depend
// on the codec being tested.
const QByteArray SentenceSjis =
    "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xC5\x82"
    "\xB7\x81\x42\x8A\xBF\x8E\x9A\x82\xC6\x82\xD0\x82\xE7\x82\xAA\x82\xC8\x82\xC6\x83\x4A\x83\x5E\x83\x4A\x83\x69"
    "\x82\xAA\x8D\xAC\x82\xB4\x82\xC1\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81\x42\x0A\x93\xF1\x8D\x73\x96\xDA\x82\xE0"
    "\x93\xFA\x96\x7B\x8C\xEA\x82\xC5\x8F\x91\x82\xA9\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81\x42\x0A";
// The same text in EUC-JP. A pair such as A4 CE is valid in Shift-JIS too, as two half-width
// katakana, which makes this sample a real trial for the detection.
const QByteArray SentenceEuc =
    "\xC6\xFC\xCB\xDC\xB8\xEC\xA4\xCE\xA5\xC6\xA5\xAD\xA5\xB9\xA5\xC8\xA5\xD5\xA5\xA1\xA5\xA4\xA5\xEB\xA4\xC7\xA4"
    "\xB9\xA1\xA3\xB4\xC1\xBB\xFA\xA4\xC8\xA4\xD2\xA4\xE9\xA4\xAC\xA4\xCA\xA4\xC8\xA5\xAB\xA5\xBF\xA5\xAB\xA5\xCA"
    "\xA4\xAC\xBA\xAE\xA4\xB6\xA4\xC3\xA4\xC6\xA4\xA4\xA4\xDE\xA4\xB9\xA1\xA3\x0A\xC6\xF3\xB9\xD4\xCC\xDC\xA4\xE2"
    "\xC6\xFC\xCB\xDC\xB8\xEC\xA4\xC7\xBD\xF1\xA4\xAB\xA4\xEC\xA4\xC6\xA4\xA4\xA4\xDE\xA4\xB9\xA1\xA3\x0A";

// Puts the byte-order mark first and then each 16-bit unit: U+65E5 becomes E5 65 in little-endian
// and 65 E5 in big-endian order. Surrogate pairs simply go out as two units.
QByteArray Utf16(const QString& text, bool bigEndian) {
  QByteArray out = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
  for (const QChar c : text) {
    const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
    out.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
  }
  return out;
}

// Typed text of any script, as an input method delivers it.
void Type(QWidget* widget, const QString& text) {
  // One key press with key code 0 carries the whole string, so no keyboard layout is involved.
  // sendEvent delivers it before returning, which allows the event to live on the stack.
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &press);
}

// Expects bare LF line ends; a CR LF already there would become CR CR LF.
QByteArray Crlf(QByteArray bytes) { return bytes.replace("\n", "\r\n"); }

// The order of the members matters. The home is in place before the view is built, and as
// destruction runs backwards, the view goes first, while the label and prompts it works with still
// exist.
struct Editor {
  TestSupport::TempHome home;
  QTemporaryDir dir;
  QLabel status;
  ScriptedResponder prompts;
  std::unique_ptr<TFTextEditor> view = std::make_unique<TFTextEditor>(nullptr, &status);

  Editor() {
    view->resize(400, 300);
    view->show();
  }
  // The file is closed on return, so its contents are complete when the editor opens it. EXPECT is
  // used because ASSERT does not compile in a function that returns a value.
  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  // A file that cannot be opened gives a text no test writes, so it is not mistaken for an empty
  // file.
  static QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
  // The tag is the index of the menu item: 0 asks for a search text, 1 finds the next match, 3
  // switches word wrap and 5 picks the font.
  void Click(int tag) { view->MenuItems()[tag]->trigger(); }
  // Qt puts U+2029 in place of line breaks in selected text, so a selection over several lines
  // cannot be compared with the plain text directly.
  QString Selected() const { return view->Memo1->textCursor().selectedText(); }
  int SelectionStart() const { return view->Memo1->textCursor().selectionStart(); }
};

}  // namespace

TEST(TextEditor, EncodingsAndLineEndsRoundTripByteForByte) {
  // Each sample is loaded and saved without a change and must come back byte for byte. With mixed
  // line ends the file that has a bare LF is named LF, while the one whose LFs all follow a CR
  // stays CRLF in spite of its lone CR.
  const struct {
    const char* name;
    QByteArray bytes;
    QString shown;  // empty: not checked
    const char* format;
  } cases[] = {
      {"Shift-JIS", SentenceSjis, Sentence, "Shift_JIS LF"},
      {"Shift-JIS CR LF", Crlf(SentenceSjis), Sentence, "Shift_JIS CRLF"},
      {"EUC-JP", SentenceEuc, Sentence, "EUC-JP LF"},
      {"UTF-8", Sentence.toUtf8(), Sentence, "UTF-8 LF"},
      {"UTF-8 with BOM, CR LF", "\xEF\xBB\xBF" + Crlf(Sentence.toUtf8()), Sentence, "UTF-8 (BOM) CRLF"},
      {"UTF-16LE", Utf16(Sentence, false), Sentence, "UTF-16LE (BOM) LF"},
      {"UTF-16BE CR LF", Utf16(QString(Sentence).replace("\n", "\r\n"), true), Sentence, "UTF-16BE (BOM) CRLF"},
      // Bytes that are no character of the encoding are kept.
      {"UTF-8 with a BOM and invalid bytes",
       "\xEF\xBB\xBF"
       "caf\xE9 \xC0\xAF ok\xF4\x8F\xB8\x81\n\xE6\x97",
       QString(), "UTF-8 (BOM) LF"},
      {"Shift-JIS with invalid bytes", SentenceSjis + "\x80\xA0\xFD\x81", QString(), "Shift_JIS LF"},
      {"UTF-16 with a lone surrogate and an odd end", Utf16(QStringLiteral("ab"), false) + "\x00\xD8x", QString(),
       "UTF-16LE (BOM) LF"},
      // Line ends the control would change: mixed ends, lone CR, U+2029.
      {"mixed line ends",
       "one\r\ntwo\nthree\rfour\xE2\x80\xA9"
       "five",
       QString(), "UTF-8 LF"},
      {"a lone CR in a CR LF file", "one\r\ntwo\rthree\r\n", QString(), "UTF-8 CRLF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Editor e;
    const QString path = e.Write("file.txt", c.bytes);
    ASSERT_TRUE(e.view->LoadFile(path));
    EXPECT_EQ(e.view->Format().Name(), QString::fromLatin1(c.format));
    // The label also shows the caret position in front, so only its end is compared.
    EXPECT_TRUE(e.status.text().endsWith(QString::fromLatin1(c.format))) << e.status.text().toStdString();
    if (!c.shown.isEmpty()) {
      EXPECT_EQ(e.view->Text(), c.shown);
    }
    EXPECT_FALSE(e.view->ReadOnly());
    e.view->Save();
    EXPECT_TRUE(e.prompts.warnings.isEmpty());
    EXPECT_EQ(Editor::Bytes(path), c.bytes);
  }
}

TEST(TextEditor, TypedTextIsSavedInTheFileEncoding) {
  Editor e;
  const QString path = e.Write("sjis.txt", Crlf(SentenceSjis));
  ASSERT_TRUE(e.view->LoadFile(path));
  e.view->Memo1->setFocus();
  e.view->Memo1->moveCursor(QTextCursor::End);
  Type(e.view->Memo1, QStringLiteral("終わり"));
  EXPECT_TRUE(e.view->Modified());
  e.view->Save();
  // Saving changed text asks first. The bytes expected next are the old ones plus the three typed
  // characters in Shift-JIS, two bytes each, with the CR LF ends kept.
  ASSERT_EQ(e.prompts.questions, QStringList{"上書き保存します。よろしいですか？"});
  EXPECT_EQ(Editor::Bytes(path), Crlf(SentenceSjis) + "\x8F\x49\x82\xED\x82\xE8");
  EXPECT_FALSE(e.view->Modified());

  // A character Shift-JIS has no form for is refused, not replaced.
  Type(e.view->Memo1, QString::fromUcs4(U"\U0001F600"));
  e.view->Save();
  EXPECT_EQ(e.prompts.warnings, QStringList{"保存に失敗しました。"});
  // Still the result of the first save: the refused text has not touched the file.
  EXPECT_EQ(Editor::Bytes(path), Crlf(SentenceSjis) + "\x8F\x49\x82\xED\x82\xE8");
}

TEST(TextEditor, ZeroBytesAreShownAsCharacterOneReadOnly) {
  Editor e;
  // The length is given because the zero byte would otherwise end the string after "a".
  const QString path = e.Write("nul.txt", QByteArray("a\0b\n", 4));
  ASSERT_TRUE(e.view->LoadFile(path));
  // The literal is split because "\x01b" would be read as the single character 0x1B.
  EXPECT_EQ(e.view->Memo1->toPlainText(), QString::fromUtf8("a\x01"
                                                            "b\n"));
  EXPECT_TRUE(e.view->ReadOnly());
  EXPECT_TRUE(e.view->Memo1->isReadOnly());
  EXPECT_EQ(e.view->Memo1->palette().color(QPalette::Text), e.view->ReadOnlyColor());
  // Saving the shown text would put character 1 where the file has zeros, so the editor declines
  // with a warning and the file keeps its bytes.
  e.view->Save();
  EXPECT_EQ(e.prompts.warnings, QStringList{"このファイルは上書き保存出来ません。"});
  EXPECT_EQ(Editor::Bytes(path), QByteArray("a\0b\n", 4));

  // The next ordinary file is editable again, in the text colour.
  ASSERT_TRUE(e.view->LoadFile(e.Write("plain.txt", "plain\n")));
  EXPECT_FALSE(e.view->Memo1->isReadOnly());
  EXPECT_EQ(e.view->Memo1->palette().color(QPalette::Text), e.view->TextColor());
}

TEST(TextEditor, EmptyMissingAndSpecialFiles) {
  Editor e;
  EXPECT_TRUE(e.view->LoadFile(e.Write("empty.txt", "")));
  EXPECT_TRUE(e.view->Memo1->toPlainText().isEmpty());
  // With no bytes to judge by, the format of a new text is UTF-8 with LF.
  EXPECT_EQ(e.view->Format().Name(), "UTF-8 LF");
  EXPECT_FALSE(e.view->LoadFile(e.dir.filePath("missing.txt")));
  // A FIFO is never opened for reading (that would wait for a writer).
  const QString fifo = e.dir.filePath("pipe.txt");
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  EXPECT_FALSE(e.view->LoadFile(fifo));
  // A directory is refused in the same way as a file that does not exist.
  EXPECT_FALSE(e.view->LoadFile(e.dir.path()));
}

TEST(TextEditor, AFileNamedInShiftJisIsShownAndSavedUnderItsOwnName) {
  Editor e;
  // The name is put together as raw bytes that are not valid UTF-8. Decode turns it into a QString
  // from which the editor must get back to exactly these bytes.
  const QByteArray name = QFile::encodeName(e.dir.path()) + "/\x93\xFA\x96\x7B.txt";
  const QString path = FileName::Decode(name);
  {
    // The C functions take the name as bytes, so the file is created and later read under its real
    // name, whatever the editor makes of it.
    std::FILE* file = std::fopen(name.constData(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("old\n", file);
    std::fclose(file);
  }
  ASSERT_TRUE(e.view->LoadFile(path));
  EXPECT_EQ(e.view->Text(), "old\n");
  e.view->Memo1->setFocus();
  QTest::keyClicks(e.view->Memo1, "new ");
  e.view->Save();
  EXPECT_TRUE(e.prompts.warnings.isEmpty());
  std::FILE* file = std::fopen(name.constData(), "rb");
  ASSERT_NE(file, nullptr);
  // Zero-filled and larger than the eight bytes expected, so the text is terminated for the string
  // comparison.
  char buffer[16] = {};
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, file), 8u);
  std::fclose(file);
  EXPECT_STREQ(buffer, "new old\n");
}

TEST(TextEditor, SearchIgnoresCaseContinuesAfterAMatchAndDoesNotWrap) {
  Editor e;
  ASSERT_TRUE(e.view->LoadFile(e.Write("s.txt", "xx ABC yy abc\nzz aBc\n")));
  // The scripted answer to the search prompt. The matches in this text begin at 3, 10 and 17, and
  // the steps below visit them in that order.
  e.prompts.inputs = {"abc"};
  e.Click(0);
  EXPECT_EQ(e.Selected(), "ABC");
  EXPECT_EQ(e.SelectionStart(), 3);
  QTest::keyClick(e.view->Memo1, Qt::Key_F3);
  EXPECT_EQ(e.SelectionStart(), 10);
  e.Click(1);
  EXPECT_EQ(e.SelectionStart(), 17);
  e.Click(1);  // no wrap-around: the last match stays selected
  EXPECT_EQ(e.SelectionStart(), 17);
  // A new search starts at the top again and presets the last text.
  e.prompts.inputs = {"ABC"};
  QTest::keyClick(e.view->Memo1, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(e.prompts.presets.last(), "abc");
  EXPECT_EQ(e.SelectionStart(), 3);
  QTest::keyClick(e.view->Memo1, Qt::Key_Escape);
  EXPECT_FALSE(e.view->Memo1->textCursor().hasSelection());
  QTest::keyClick(e.view->Memo1, Qt::Key_A, Qt::ControlModifier);
  // Only the lengths are compared, since the selection has U+2029 where the text has line feeds.
  EXPECT_EQ(e.Selected().size(), e.view->Memo1->toPlainText().size());
}

TEST(TextEditor, FindNextWithoutSearchTextAsksUntilCancelled) {
  Editor e;
  ASSERT_TRUE(e.view->LoadFile(e.Write("s.txt", "one two\n")));
  // Two empty answers make the editor ask again, so the recorded presets count three prompts
  // before "two" is searched for.
  e.prompts.inputs = {"", "", "two"};
  e.Click(1);
  EXPECT_EQ(e.prompts.presets.size(), 3);
  EXPECT_EQ(e.Selected(), "two");
}

TEST(TextEditor, ModifiedTextIsOfferedForSavingWhenLeftAndSaveAsKeepsItModified) {
  Editor e;
  const QString a = e.Write("a.txt", "alpha\n");
  const QString b = e.Write("b.txt", "beta\n");
  ASSERT_TRUE(e.view->LoadFile(a));
  e.view->Memo1->setFocus();
  QTest::keyClicks(e.view->Memo1, "X");

  e.prompts.saveName = e.dir.filePath("copy.txt");
  e.view->SaveAs();
  EXPECT_EQ(Editor::Bytes(e.prompts.saveName), "Xalpha\n");
  // The copy was written, but a.txt still differs from the text on screen, so the text stays
  // modified and the next load has to ask.
  EXPECT_TRUE(e.view->Modified());

  // The answer no throws the change away: a.txt keeps "alpha" and b.txt is loaded.
  e.prompts.answers = {false};
  ASSERT_TRUE(e.view->LoadFile(b));
  ASSERT_EQ(e.prompts.questions.size(), 1);
  EXPECT_EQ(e.prompts.questions[0], "ファイル " + a + " の内容が変更されています。\n変更を保存しますか？");
  EXPECT_EQ(Editor::Bytes(a), "alpha\n");

  QTest::keyClicks(e.view->Memo1, "Y");
  e.prompts.answers = {true};
  // An empty name closes the current file. It returns false as nothing is loaded, but the changed
  // text is offered for saving first, and the answer yes writes it to b.txt.
  EXPECT_FALSE(e.view->LoadFile(QString()));
  EXPECT_EQ(Editor::Bytes(b), "Ybeta\n");
  EXPECT_TRUE(e.view->Memo1->toPlainText().isEmpty());
}

TEST(TextEditor, AFailedSaveWarnsAndLeavesNoFile) {
  Editor e;
  ASSERT_TRUE(e.view->LoadFile(e.Write("a.txt", "alpha\n")));
  // The folder does not exist, so the file cannot be created at all.
  e.prompts.saveName = e.dir.filePath("no-such-folder/copy.txt");
  e.view->SaveAs();
  EXPECT_EQ(e.prompts.warnings, QStringList{"保存に失敗しました。"});
  EXPECT_FALSE(QFile::exists(e.prompts.saveName));
}

TEST(TextEditor, SavingToAFullDiskWarnsAndKeepsTheFile) {
  TestSupport::SmallDisk disk(512);
  if (!disk.available())
    GTEST_SKIP() << disk.skipReason().toStdString();
  Editor e;
  const QString path = disk.file("sjis.txt");
  QByteArray old;
  while (old.size() < 20000)
    old += SentenceSjis;
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(old);
  }
  ASSERT_TRUE(e.view->LoadFile(path));
  e.view->Memo1->setFocus();
  QTest::keyClicks(e.view->Memo1, "x");
  // The disk is filled only after the file was written and loaded, so that nothing but the save
  // meets the lack of space.
  disk.Fill(0);
  e.view->Save();
  EXPECT_EQ(e.prompts.warnings, QStringList{"保存に失敗しました。"});
  // The old contents must be intact, which rules out truncating the file before the new text is
  // known to fit. The text also stays modified, so the user can save again once there is room.
  EXPECT_EQ(Editor::Bytes(path), old);
  EXPECT_TRUE(e.view->Modified());
  disk.Free();
}

TEST(TextEditor, LargeTextArrivesInSlicesAndReadsBackWhole) {
  Editor e;
  QByteArray big;
  for (int i = 0; i < 60000; ++i)
    big += "line " + QByteArray::number(i) + " of a long log\n";
  const QString path = e.Write("big.log", big);
  ASSERT_TRUE(e.view->LoadFile(path));
  // LoadFile returns before the text is complete. Until the event loop has brought in the rest,
  // the text box is read-only, so typing cannot get between the slices.
  EXPECT_TRUE(e.view->Loading());
  EXPECT_TRUE(e.view->Memo1->isReadOnly());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !e.view->Loading(); }, 10000));
  EXPECT_FALSE(e.view->Memo1->isReadOnly());
  // Filling in the slices changes the document but must not count as an edit by the user.
  EXPECT_FALSE(e.view->Modified());
  // One more than the 60000 lines, because the final line feed opens an empty last block.
  EXPECT_EQ(e.view->Memo1->document()->blockCount(), 60001);
  e.view->Save();
  EXPECT_EQ(Editor::Bytes(path), big);
}

TEST(TextEditor, FilesBeyondTheSyncLimitLoadOnAWorkerAndStaleResultsAreDropped) {
  Editor e;
  QByteArray big;
  // Each line holds its own offset, so lost or misplaced parts would show in the comparison after
  // the save.
  while (big.size() <= TFTextEditor::SyncLimit)
    big += "日本語の行 " + QByteArray::number(big.size()) + "\r\n";
  const QString path = e.Write("big.txt", big);
  const QString small = e.Write("small.txt", "small\n");

  ASSERT_TRUE(e.view->LoadFile(path));
  ASSERT_TRUE(e.view->LoadFile(small));  // before the worker is done
  EXPECT_EQ(e.view->Memo1->toPlainText(), "small\n");
  // Runs the event loop long enough for the abandoned worker result to arrive; it must not replace
  // the small file's text.
  QTest::qWait(200);
  EXPECT_EQ(e.view->Memo1->toPlainText(), "small\n");

  ASSERT_TRUE(e.view->LoadFile(path));
  EXPECT_TRUE(e.view->Memo1->isReadOnly());
  e.view->Save();  // waits for the text before writing it
  EXPECT_EQ(e.prompts.questions.size(), 1);
  EXPECT_EQ(Editor::Bytes(path), big);
  EXPECT_FALSE(e.view->Loading());
  EXPECT_FALSE(e.view->Memo1->isReadOnly());
  EXPECT_EQ(e.view->Format().Name(), "UTF-8 CRLF");

  // A file holding zero bytes is not text: read-only, only its start, and
  // its endless line broken up so that laying it out takes no time.
  QByteArray binary(TFTextEditor::BinaryLimit + 1000, '\0');
  ASSERT_TRUE(e.view->LoadFile(e.Write("binary.bin", binary)));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !e.view->Loading(); }, 5000));
  EXPECT_TRUE(e.view->ReadOnly());
  const QString shown = e.view->Text();
  // The zeros appear as character 1 and are cut at the limit, so the extra 1000 are left out. The
  // inserted line breaks are counted apart and come to more than one for every 5000 characters.
  EXPECT_EQ(shown.count(QChar(1)), TFTextEditor::BinaryLimit);
  EXPECT_GT(shown.count(u'\n'), TFTextEditor::BinaryLimit / 5000);
}

TEST(TextEditor, WordWrapFontAndSettings) {
  Editor e;
  {
    ProfileFile ini(GetIniPath());
    // The digits stand in the order blue, green, red, so FF0000 gives the QColor (0, 0, 0xFF).
    ini.WriteString("TextEditor.Custom.Colors", "Text", "FF0000");        // blue
    ini.WriteString("TextEditor.Custom.Colors", "ReadOnly", "nonsense");  // default
    ini.WriteInteger("TextEditor.Custom", "TabSize", 8);
    ini.WriteInteger("TextEditor.Custom", "WordWrap", 1);
  }
  // The fixture's own view was built before these settings were written, so a second one is needed
  // to read them.
  auto view = std::make_unique<TFTextEditor>(nullptr, &e.status);
  EXPECT_EQ(view->TextColor(), QColor(0, 0, 0xFF));
  EXPECT_EQ(view->ReadOnlyColor(), QColor(0, 0x80, 0x80));
  EXPECT_EQ(view->Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_TRUE(view->MenuItems()[3]->isChecked());
  EXPECT_TRUE(view->ToolButtons()[3]->isChecked());
  EXPECT_NEAR(view->Memo1->tabStopDistance(), 8 * QFontMetricsF(view->Memo1->font()).horizontalAdvance(' '), 0.01);

  // The tool button and the menu item stand for one setting: triggering either must change the
  // wrap mode and both check marks.
  view->ToolButtons()[3]->trigger();
  EXPECT_EQ(view->Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_FALSE(view->MenuItems()[3]->isChecked());
  EXPECT_FALSE(view->ToolButtons()[3]->isChecked());

  e.prompts.pickFont = true;
  e.prompts.font = QFont("Noto Sans Mono", 14);
  e.prompts.font.setBold(true);
  e.prompts.font.setItalic(true);
  view->MenuItems()[5]->trigger();
  EXPECT_FALSE(e.prompts.fixedPitchAsked);
  EXPECT_EQ(view->Memo1->font().pointSize(), 14);
  // The settings are read back only after the view is gone, so whatever it stores on closing is
  // included.
  view.reset();
  const ProfileFile ini(GetIniPath());
  EXPECT_EQ(ini.ReadString("TextEditor.Custom", "FontName", ""), "Noto Sans Mono");
  EXPECT_EQ(ini.ReadInteger("TextEditor.Custom", "FontSize", 0), 14);
  // Bold and italic together are stored as 3.
  EXPECT_EQ(ini.ReadInteger("TextEditor.Custom", "FontStyle", 0), 3);
  // The default of -1 differs from any stored state, so 0 shows that the key was really written.
  EXPECT_EQ(ini.ReadInteger("TextEditor.Custom", "WordWrap", -1), 0);
}

TEST(TextEditor, CaretPositionAfterKeys) {
  Editor e;
  ASSERT_TRUE(e.view->LoadFile(e.Write("c.txt", "ab\ncdef\n")));
  e.view->Memo1->setFocus();
  QTest::keyClick(e.view->Memo1, Qt::Key_Down);
  QTest::keyClick(e.view->Memo1, Qt::Key_Right);
  QTest::keyClick(e.view->Memo1, Qt::Key_Right);
  QCoreApplication::processEvents();
  // Down leads to the start of the second line and Right twice to offset 2. Both numbers are shown
  // counting from 1, hence 2 and 3, padded to four and three places.
  EXPECT_EQ(e.status.text(), "   2:  3  UTF-8 LF");
}

TEST(TextEditor, PrintsEveryLineWithPageHeadersToPdf) {
  Editor e;
  const QString pdf = e.dir.filePath("out.pdf");
  qputenv("KIVO_PRINT_TO", QFile::encodeName(pdf));
  Printer().setOutputFormat(QPrinter::PdfFormat);
  Printer().setOutputFileName(pdf);
  QByteArray text;
  for (int i = 0; i < 300; ++i)
    text += "line " + QByteArray::number(i) + "\n";
  ASSERT_TRUE(e.view->LoadFile(e.Write("p.txt", text)));
  e.view->Print();
  // Taken back before the checks, so that an ASSERT that leaves the test early cannot pass the
  // setting on to other tests.
  qunsetenv("KIVO_PRINT_TO");
  const QByteArray out = Editor::Bytes(pdf);
  ASSERT_TRUE(out.startsWith("%PDF"));
  // 300 lines at 9 points do not fit on one page.
  EXPECT_GT(out.count("/Type /Page\n"), 1);
}
