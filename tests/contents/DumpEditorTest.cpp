/*
 * Drives the hex viewer through its menu commands and keys, and compares the grid, the prompts and
 * the bytes on disk with what is expected. A fixture owns a temporary folder, a status label,
 * scripted dialog answers and the view. Each test writes a file, loads it, queues the answers and
 * then triggers a command, since the dialogs take their answers from that queue. Searches run on
 * after the command returns, so the fixture waits for them before a test reads the selection.
 */
#include "contents/UDumpEditor.h"

#include "core/Useful_R.h"
#include "platform/ProfileFile.h"
#include "platform/widgets/HexEditor.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ScriptedResponder.h"
#include "support/TestSupport.h"

namespace {

// The view is declared last and so destroyed first, while the status label and the responder it
// may use are still there.
struct Dump {
  TestSupport::TempHome home;
  QTemporaryDir dir;
  QLabel status;
  ScriptedResponder prompts;
  std::unique_ptr<TFDumpEditor> view = std::make_unique<TFDumpEditor>(nullptr, &status);

  Dump() {
    view->resize(600, 300);
    view->show();
  }
  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  static QByteArray Bytes(const QString& path) {
    QFile file(path);
    // The marker keeps a file that cannot be opened apart from one that is empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
  THexEditor* Grid() const { return view->HexEditor1; }
  // Runs a menu command that may start a search and waits for it.
  void Click(int tag) {
    // The tag is an index into the view's menu list: 0 searches, 1 finds the next hit, 2 goes to
    // an offset and 4 picks the font.
    view->MenuItems()[tag]->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->Searching(); }, 5000));
  }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(Grid(), Qt::Key(key), modifiers);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->Searching(); }, 5000));
  }
  // Zero is a valid hit at the start of the data, so -1 stands for no selection.
  qint64 Hit() const { return Grid()->HasSelection() ? Grid()->SelStart() : -1; }
};

}  // namespace

TEST(DumpEditor, SearchAnswersBecomeTextOrBytePatterns) {
  // The length is given because the data holds a zero byte that would otherwise end it; 23 also
  // takes in the literal's closing zero. Offsets: text 41 at 2, bytes 00 41 at 6, 0A BC at 10, AbC
  // at 14, abc at 19.
  const QByteArray data = QByteArray("..41..\x00\x41..\x0A\xBC..AbC..abc", 23);
  const struct {
    const char* answer;
    QByteArray pattern;
    bool ignoreCase;
    qint64 hit;
  } cases[] = {
      {"t41", "41", false, 2},
      {"T41", "41", true, 2},
      {"41", "\x41", false, 7},
      {"4 1", "\x41", false, 7},
      {"0x41", QByteArray("\x00\x41", 2), false, 6},
      {"abc", "\x0A\xBC", false, 10},
      {"tabc", "abc", false, 19},
      {"TABC", "ABC", true, 14},
      {"t0000", "0000", false, -1},
  };
  // A leading t means exact text, T means text in either case, and anything else is read as hex
  // digits with blanks ignored. An odd count gets a zero in front, so abc becomes 0A BC; 0x41 is
  // searched as the two bytes 00 41 and therefore hits 6, not 7.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    Dump d;
    ASSERT_TRUE(d.view->LoadFile(d.Write("data.bin", data)));
    // The cursor is put behind several of the hits, which shows that a new search starts at the
    // beginning of the data and not at the cursor.
    d.Grid()->Seek(9, true);
    d.prompts.inputs = {QString::fromLatin1(c.answer)};
    d.Click(0);
    EXPECT_EQ(d.view->SearchPattern(), c.pattern);
    EXPECT_EQ(d.view->IgnoreCase(), c.ignoreCase);
    EXPECT_EQ(d.Hit(), c.hit);
    if (c.hit >= 0) {
      // The selection's end is inclusive: two bytes found at 2 end at 3.
      EXPECT_EQ(d.Grid()->SelEnd(), c.hit + c.pattern.size() - 1);
    }
    EXPECT_TRUE(d.prompts.warnings.isEmpty());
  }
}

TEST(DumpEditor, BadByteAnswersWarnAndEmptyAnswersAskAgain) {
  Dump d;
  ASSERT_TRUE(d.view->LoadFile(d.Write("data.bin", "xyz")));
  // The empty answer brings the box up again, so this one click uses both answers.
  d.prompts.inputs = {"", "xyz"};
  d.Click(0);
  EXPECT_EQ(d.prompts.presets.size(), 2);
  EXPECT_EQ(d.prompts.warnings, QStringList{"値が不正です。"});
  // A prefix with no text after it leaves nothing to search for.
  d.prompts.inputs = {"T"};
  d.Click(0);
  EXPECT_EQ(d.Hit(), -1);
}

TEST(DumpEditor, FindNextContinuesOneByteOnAndLongPatternsAreNotFound) {
  Dump d;
  ASSERT_TRUE(d.view->LoadFile(d.Write("data.bin", "aaaXaa")));
  // The text aa occurs at 0, 1 and 4. The hit at 1 overlaps the first, so the next search has to
  // start one byte after the last hit, not after its end.
  d.prompts.inputs = {"taa"};
  d.Click(0);
  EXPECT_EQ(d.Hit(), 0);
  d.Key(Qt::Key_F3);
  EXPECT_EQ(d.Hit(), 1);
  d.Click(1);
  EXPECT_EQ(d.Hit(), 4);
  d.Click(1);  // nothing after the last one: the selection stays
  EXPECT_EQ(d.Hit(), 4);
  // The dialog offers the stored pattern; a byte pattern as its bytes.
  d.prompts.inputs = {"4158"};
  d.Key(Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(d.prompts.presets.last(), "taa");
  // Eight characters cannot fit in six bytes. Unlike find next, a new search without a hit leaves
  // no selection. The preset shows that 4158 was stored although it was not found either.
  d.prompts.inputs = {"taXaaXaaa"};
  d.Click(0);
  EXPECT_EQ(d.prompts.presets.last(), "4158");
  EXPECT_EQ(d.Hit(), -1);
}

TEST(DumpEditor, GoToOffsetForms) {
  const struct {
    const char* answer;
    qint64 offset;
  } cases[] = {{"$10", 16}, {"0x10", 16}, {"0X10", 16}, {"16", 16}, {"32", 5},
               {"0x20", 5}, {"31", 31},   {"-1", 5},    {"zz", 5},  {"$", 5}};
  // With 32 bytes the valid offsets run from 0 to 31. Plain digits are decimal, while $ and 0x
  // mark hex, so $10 and 16 are the same place. Refused answers leave the cursor at 5.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    Dump d;
    ASSERT_TRUE(d.view->LoadFile(d.Write("data.bin", QByteArray(32, 'x'))));
    d.Grid()->Seek(5, true);
    d.prompts.inputs = {QString::fromLatin1(c.answer)};
    d.Click(2);
    EXPECT_EQ(d.prompts.presets.last(), "0x0005");
    EXPECT_EQ(d.Grid()->GetCursorPos(), c.offset);
  }
}

TEST(DumpEditor, EmptyMissingAndSpecialFilesAreNotShown) {
  Dump d;
  EXPECT_FALSE(d.view->LoadFile(d.Write("empty.bin", "")));
  EXPECT_FALSE(d.view->LoadFile(d.dir.filePath("missing.bin")));
  const QString fifo = d.dir.filePath("pipe");
  // Opening a pipe for reading normally blocks until someone writes to it, so the loader has to
  // turn it down without waiting.
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  EXPECT_FALSE(d.view->LoadFile(fifo));
  EXPECT_TRUE(d.view->LoadFile(d.Write("one.bin", "1")));
  // Loading the file that is already shown succeeds as well.
  EXPECT_TRUE(d.view->LoadFile(d.dir.filePath("one.bin")));
}

TEST(DumpEditor, TypedBytesUndoAndSave) {
  Dump d;
  const QString path = d.Write("data.bin", "0123456789");
  ASSERT_TRUE(d.view->LoadFile(path));
  d.Grid()->setFocus();
  d.Grid()->Seek(2, true);
  QTest::keyClicks(d.Grid(), "41");  // hex column: one byte, two nibbles
  EXPECT_EQ(d.Grid()->GetCursorPos(), 3);
  EXPECT_EQ(d.status.text(), "3, 3");
  EXPECT_TRUE(d.Grid()->Modified());
  EXPECT_TRUE(d.Grid()->Document().IsChanged(2));
  EXPECT_FALSE(d.Grid()->Document().IsChanged(3));
  QTest::keyClicks(d.Grid(), "ff");
  // The literal is split because a hex escape takes in every hex digit that follows, and 456789
  // would become part of it.
  EXPECT_EQ(d.Grid()->Document().Read(0, 10),
            "01A\xFF"
            "456789");
  d.Key(Qt::Key_Z, Qt::ControlModifier);  // both digits of a byte undo together
  EXPECT_EQ(d.Grid()->Document().Read(0, 10), "01A3456789");
  // The undone byte loses its mark, while the earlier edit at 2 stays.
  EXPECT_FALSE(d.Grid()->Document().IsChanged(3));
  d.Grid()->Seek(3, true);

  d.view->Save();
  EXPECT_EQ(d.prompts.questions, QStringList{"上書き保存します。よろしいですか？"});
  EXPECT_EQ(Dump::Bytes(path), "01A3456789");
  EXPECT_FALSE(d.Grid()->Modified());
  // Saving makes the written state the new starting point: the undo steps and change marks are
  // gone, but the cursor stays put.
  EXPECT_FALSE(d.Grid()->CanUndo());
  EXPECT_FALSE(d.Grid()->Document().IsChanged(2));
  EXPECT_EQ(d.Grid()->GetCursorPos(), 3);
  QTest::keyClicks(d.Grid(), "ff");
  d.Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(d.Grid()->Document().Read(0, 10), "01A3456789");
  // Modified is measured against the last save, so undoing back to that point clears it.
  EXPECT_FALSE(d.Grid()->Modified());
  d.Grid()->Seek(3, true);

  // Insert mode adds bytes; the character column types characters.
  QTest::keyClick(d.Grid(), Qt::Key_Insert);
  QTest::keyClicks(d.Grid(), "7e");
  // Without this the Tab key would not take the cursor to the character column.
  d.Grid()->WantTabs = true;
  QTest::keyClick(d.Grid(), Qt::Key_Tab);
  QTest::keyClicks(d.Grid(), "Hi");
  // 7e goes in as ~ at offset 3 and Hi follows it, so ten bytes become 13. Asking for 20 returns
  // just those.
  EXPECT_EQ(d.Grid()->Document().Read(0, 20), "01A~Hi3456789");
}

TEST(DumpEditor, LeavingModifiedDataAsksAndSaveAsKeepsItModified) {
  Dump d;
  const QString a = d.Write("a.bin", "aaaa");
  ASSERT_TRUE(d.view->LoadFile(a));
  d.Grid()->setFocus();
  QTest::keyClicks(d.Grid(), "00");
  d.prompts.saveName = d.dir.filePath("copy.bin");
  d.view->SaveAs();
  EXPECT_EQ(Dump::Bytes(d.prompts.saveName), QByteArray("\0aaa", 4));
  // A copy written elsewhere does not save the loaded file, so its changes still count as unsaved.
  EXPECT_TRUE(d.Grid()->Modified());
  // The yes is queued before loading, because LoadFile asks about the old data and writes it to
  // a.bin before it shows the new file.
  d.prompts.answers = {true};
  EXPECT_TRUE(d.view->LoadFile(d.Write("b.bin", "bbbb")));
  EXPECT_EQ(d.prompts.questions, QStringList{"ファイル " + a + " の内容が変更されています。\n変更を保存しますか？"});
  EXPECT_EQ(Dump::Bytes(a), QByteArray("\0aaa", 4));
}

TEST(DumpEditor, AFailedSaveWarnsAndKeepsTheOriginal) {
  Dump d;
  const QString path = d.Write("data.bin", QByteArray(100000, 'x'));
  ASSERT_TRUE(d.view->LoadFile(path));
  d.Grid()->setFocus();
  QTest::keyClicks(d.Grid(), "00");
  d.prompts.saveName = d.dir.filePath("missing-folder/copy.bin");
  d.view->SaveAs();
  EXPECT_EQ(d.prompts.warnings, QStringList{"保存に失敗しました。"});

  // Another program cuts the file short underneath the view: painting goes
  // on, and a save, which could not write the missing bytes, fails.
  ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 10), 0);
  // Offset 99990 is far beyond the ten bytes left, so the grab paints rows whose data can no
  // longer be read.
  d.Grid()->Seek(99990, true);
  d.Grid()->grab();
  d.view->Save();
  EXPECT_EQ(d.prompts.warnings.size(), 2);
  // The failed save has to leave the shortened file as it is, with neither the typed zero nor
  // filler in it.
  EXPECT_EQ(Dump::Bytes(path), QByteArray(10, 'x'));
  ::unlink(QFile::encodeName(path).constData());
  d.Grid()->grab();
  // Byte 0 comes from what was typed and byte 1 from the file, which must stay readable after its
  // name is removed.
  EXPECT_EQ(d.Grid()->Document().Read(0, 2), QByteArray("\0x", 2));
}

TEST(DumpEditor, SavingToAFullDiskWarnsAndKeepsTheFile) {
  TestSupport::SmallDisk disk(512);
  if (!disk.available())
    GTEST_SKIP() << disk.skipReason().toStdString();
  Dump d;
  const QString path = disk.file("data.bin");
  const QByteArray old(100000, 'o');
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(old);
  }
  ASSERT_TRUE(d.view->LoadFile(path));
  d.Grid()->setFocus();
  QTest::keyClicks(d.Grid(), "00");
  // The disk is filled after loading and typing, so it is the save that runs out of room.
  disk.Fill(0);
  d.view->Save();
  EXPECT_EQ(d.prompts.warnings, QStringList{"保存に失敗しました。"});
  // The old bytes survive only if the new content is completed before the original is replaced.
  EXPECT_EQ(Dump::Bytes(path), old);
  EXPECT_TRUE(d.Grid()->Modified());
  disk.Free();
}

TEST(DumpEditor, AnEditInTheMiddleOfALargeSparseFileIsSaved) {
  Dump d;
  const QString path = d.dir.filePath("sparse.bin");
  // 96 MiB, made by resizing so that hardly any disk space is used. The edit goes to 50331651,
  // typed into the box as $3000003.
  const qint64 size = qint64(96) << 20;
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(size));
  }
  ASSERT_TRUE(d.view->LoadFile(path));
  EXPECT_EQ(d.Grid()->DataSize(), size);
  const qint64 middle = size / 2 + 3;
  d.prompts.inputs = {QStringLiteral("$%1").arg(middle, 0, 16)};
  d.Click(2);
  ASSERT_EQ(d.Grid()->GetCursorPos(), middle);
  d.Grid()->setFocus();
  QTest::keyClicks(d.Grid(), "abcd");
  d.view->Save();
  ASSERT_TRUE(d.prompts.warnings.isEmpty());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.size(), size);
  ASSERT_TRUE(file.seek(middle - 1));
  // Read from one byte before the edit, so the zeros on both sides show that nothing else moved or
  // changed.
  EXPECT_EQ(file.read(4), QByteArray("\0\xAB\xCD\0", 4));

  // A search runs over the whole data and finds what was typed.
  d.prompts.inputs = {"abcd"};
  d.Click(0);
  EXPECT_EQ(d.Hit(), middle);
}

TEST(DumpEditor, SettingsAndFontDialog) {
  Dump d;
  {
    ProfileFile ini(GetIniPath());
    ini.WriteInteger("HexEditor.Custom", "ColumnWidth", 4);
    ini.WriteBool("HexEditor.Custom", "ReadOnly", true);
    ini.WriteString("HexEditor.Custom.Colors", "OddColumn", "00FF00");
    ini.WriteString("HexEditor.Custom.Colors", "Offset", "xyz");
  }
  // A second view is needed because the fixture's own was built before these settings were
  // written.
  TFDumpEditor view(nullptr, &d.status);
  EXPECT_EQ(view.HexEditor1->ColumnWidth(), 4);
  EXPECT_TRUE(view.HexEditor1->ReadOnlyView);
  EXPECT_EQ(view.HexEditor1->Colors().OddColumn, QColor(0, 0xFF, 0));
  // A colour that cannot be read becomes black, whereas PositionBackground, which is not in the
  // file, keeps its default.
  EXPECT_EQ(view.HexEditor1->Colors().Offset, QColor(0, 0, 0));
  EXPECT_EQ(view.HexEditor1->Colors().PositionBackground, QColor(0x80, 0, 0));
  ASSERT_TRUE(view.LoadFile(d.Write("r.bin", "abc")));
  view.HexEditor1->setFocus();
  QTest::keyClicks(view.HexEditor1, "00");
  EXPECT_FALSE(view.HexEditor1->Modified());

  d.prompts.pickFont = true;
  d.prompts.font = QFont("Noto Sans Mono", 12);
  view.MenuItems()[4]->trigger();
  EXPECT_TRUE(d.prompts.fixedPitchAsked);
  const ProfileFile ini(GetIniPath());
  EXPECT_EQ(ini.ReadString("HexEditor.Custom", "FontName", ""), "Noto Sans Mono");
  EXPECT_EQ(ini.ReadInteger("HexEditor.Custom", "FontSize", 0), 12);
}
