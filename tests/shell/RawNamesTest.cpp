/*
 * Checks that file names holding bytes that are not UTF-8 survive the way into QString and back,
 * and that preview, open, copy, rename, trash, delete and program start act on exactly the file
 * that was picked. A fixture writes three files whose names differ in one character: byte FF, byte
 * FE and a real U+FFFD. The tests look a path up by its displayed text, act on it through the
 * context menu or the file functions, and then read the files back by raw name. Each fixture file
 * has its own content, so a mix-up shows as the wrong text.
 */
#include "platform/FileName.h"
#include "platform/Launch.h"
#include "platform/RegularFile.h"
#include "platform/shell/FileOperations.h"
#include "platform/shell/FolderModel.h"
#include "platform/shell/ShellClipboard.h"
#include "platform/shell/ShellContextMenu.h"
#include "platform/shell/ShellNamespace.h"
#include "RecordingResponder.h"
#include "ShellTestFiles.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(FileName, EveryByteStringRoundTripsAndRawBytesShow) {
  const QByteArray cases[] = {
      "plain.txt",
      "写真.jpg",
      "a\xff.txt",
      "a\xfe.txt",
      "a\xef\xbf\xbd.txt",
      "\x83\x5c\x83\x74\x83\x67.txt",
      "\xed\xb2\x80",  // the UTF-8 form of a surrogate is no valid UTF-8
      "\xf0\x9f\x98\x80\xff",
      "\xc0\xaf",
      "\xe3\x81",
      "emoji \xf0\x9f\x98\x80",
  };
  for (const QByteArray& bytes : cases) {
    // Two round trips are checked: bytes to QString and back, and QString to its displayed form
    // and back. Both must hold for broken and cut-off sequences as well as for valid ones.
    const QString name = FileName::Decode(bytes);
    EXPECT_EQ(FileName::Encode(name), bytes) << bytes.toHex().toStdString();
    EXPECT_EQ(FileName::FromDisplay(FileName::Display(name)), name) << bytes.toHex().toStdString();
  }
  // A byte that cannot be decoded is displayed as a backslash, an x and two upper-case hex digits.
  EXPECT_EQ(FileName::Display(FileName::Decode("a\xff.txt")), QStringLiteral("a\\xFF.txt"));
  // If a stray byte decoded to U+FFFD, both names would become the same QString and two files
  // could no longer be told apart.
  EXPECT_NE(FileName::Decode("a\xff.txt"), FileName::Decode("a\xef\xbf\xbd.txt"));
  EXPECT_FALSE(FileName::HasRawBytes(FileName::Decode("emoji \xf0\x9f\x98\x80")));
}

class RawNamesTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Symbolic links are resolved here, once, because both the model and Native start from this
    // path.
    folder_ = QDir(files_.Path()).canonicalPath();
    for (const auto& [name, content] :
         {std::pair{"a\xff.txt", "ff"}, std::pair{"a\xfe.txt", "fe"}, std::pair{"a\xef\xbf\xbd.txt", "twin"}})
      Make(name, content);
    QSignalSpy loaded(&model_, &FolderModel::Loaded);
    // The wait below only counts a signal that arrives while it runs, so Loaded has to come after
    // SetFolder has returned.
    ASSERT_TRUE(model_.SetFolder(folder_));
    ASSERT_TRUE(loaded.wait(5000));
  }
  // Joins bytes, not QStrings, so the name part reaches the file system without any conversion.
  QByteArray Native(const char* name) const { return FileName::Encode(folder_) + '/' + name; }
  void Make(const char* name, const QByteArray& content) {
    // O_EXCL makes this fail if the name exists already, so two names can never end up in one file
    // unnoticed.
    const int fd = ::open(Native(name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);
  }
  // Any result other than Read gives the same marker text, which the tests take to mean that the
  // file is not there.
  QByteArray Content(const char* name) const {
    const RegularFileRead read = ReadRegularFile(FileName::Decode(Native(name)), 100);
    return read.result == RegularFileRead::Read ? read.data : QByteArray("<gone>");
  }
  // The list's path of the row shown as display.
  QString PathShownAs(const QString& display) const {
    for (int row = 0; row < model_.rowCount(); ++row)
      if (model_.DisplayName(row) == display)
        return model_.PathOf(row);
    // This records the failure but does not stop the test, so the caller goes on with an empty
    // path.
    ADD_FAILURE() << "no row " << display.toStdString();
    return {};
  }
  // Finds the item by its caption and triggers it as a click would. The enabled check matters
  // because triggering a disabled action does nothing, which would only show up later as a missing
  // effect.
  void Trigger(const QString& path, ShellContextMenu::Command command) {
    ShellContextMenu shell;
    std::unique_ptr<QMenu> menu(shell.BuildMenu({path}, {}));
    for (QAction* action : menu->actions())
      if (action->text() == ShellContextMenu::Caption(command)) {
        ASSERT_TRUE(action->isEnabled()) << ShellContextMenu::Caption(command).toStdString();
        action->trigger();
        return;
      }
    ADD_FAILURE() << "no menu item " << ShellContextMenu::Caption(command).toStdString();
  }

  ShellTestFiles files_;
  QString folder_;
  FolderModel model_;
};

// Names with bytes that are not UTF-8 used to become U+FFFD, so Delete
// trashed and Shift+Delete removed the twin spelled with U+FFFD.
TEST_F(RawNamesTest, EveryOperationHitsTheSelectedFileAndNotItsTwin) {
  const QString ff = PathShownAs(QStringLiteral("a\\xFF.txt"));
  const QString fe = PathShownAs(QStringLiteral("a\\xFE.txt"));
  const QString twin = PathShownAs(QStringLiteral("a\uFFFD.txt"));
  EXPECT_EQ(FileName::Encode(ff), Native("a\xff.txt"));
  EXPECT_EQ(FileName::Encode(twin), Native("a\xef\xbf\xbd.txt"));

  // Preview reads through the regular-file reader.
  EXPECT_EQ(ReadRegularFile(ff, 100).data, "ff");
  EXPECT_EQ(ReadRegularFile(fe, 100).data, "fe");

  // Open hands the desktop the file's own path.
  QList<LaunchRequest> launched;
  // The lambda refers to the local list, so the interceptor is taken out again as soon as the
  // command has run.
  Launch::SetInterceptor([&launched](const LaunchRequest& request) {
    launched.append(request);
    return true;
  });
  Trigger(fe, ShellContextMenu::cmOpen);
  Launch::SetInterceptor({});
  ASSERT_EQ(launched.size(), 1);
  EXPECT_EQ(FileName::Encode(launched.first().target), Native("a\xfe.txt"));
  // The single byte FE is percent-encoded as it is, not as the three bytes of U+FFFD.
  EXPECT_TRUE(FileName::FileUrl(fe).endsWith("/a%FE.txt")) << FileName::FileUrl(fe).toStdString();

  // Copy and paste keep the bytes through the clipboard's URLs.
  std::unique_ptr<QMimeData> copied(ShellClipboard::MakeMimeData({ff}, false));
  EXPECT_EQ(ShellClipboard::Read(copied.get()).paths, QStringList{ff});

  // Rename as the list's editor does: the shown name edited.
  QSignalSpy renamed(&model_, &FolderModel::RenameRequested);
  const int row = model_.RowOfPath(ff, Qt::CaseSensitive);
  ASSERT_GE(row, 0);
  EXPECT_EQ(model_.data(model_.index(row, 0), Qt::EditRole).toString(), QStringLiteral("a\\xFF.txt"));
  model_.setData(model_.index(row, 0), QStringLiteral("b\\xFF.txt"), Qt::EditRole);
  ASSERT_EQ(renamed.size(), 1);
  QString error;
  // The model only asks for the rename, so the test carries it out with the signal's second
  // argument. The typed text with the escaped FF must have been turned back into the raw byte by
  // then.
  ASSERT_TRUE(FileOperations::Rename(ff, renamed.first().at(1).toString(), &error)) << error.toStdString();
  EXPECT_EQ(Content("b\xff.txt"), "ff");
  EXPECT_EQ(Content("a\xff.txt"), "<gone>");

  RecordingResponder responder;
  responder.answer = true;
  Trigger(fe, ShellContextMenu::cmTrash);
  // The file may go a little later than the command returns, so the test polls for up to five
  // seconds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Content("a\xfe.txt") == "<gone>"; }, 5000));
  const QByteArray trashed = FileName::Encode(ShellNamespace::TrashFilesPath()) + "/a\xfe.txt";
  struct stat st;
  // Looks for the raw name in the trash directly, so a name changed on the way there would be
  // noticed.
  EXPECT_EQ(::lstat(trashed.constData(), &st), 0);

  const QString renamedPath = FileName::Decode(Native("b\xff.txt"));
  Trigger(renamedPath, ShellContextMenu::cmDelete);
  // One question in all: moving to the trash above asked nothing, and only the permanent delete
  // does.
  ASSERT_EQ(responder.questions.size(), 1);
  EXPECT_EQ(responder.questions.first(), QStringLiteral("「b\\xFF.txt」を完全に削除しますか？"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Content("b\xff.txt") == "<gone>"; }, 5000));

  EXPECT_EQ(Content("a\xef\xbf\xbd.txt"), "twin") << "the twin is untouched";
  EXPECT_TRUE(responder.warnings.isEmpty()) << responder.warnings.join('\n').toStdString();
}

// Programs started with such a name as an argument get its bytes, not the twin's.
TEST_F(RawNamesTest, AProgramStartedWithARawNameGetsThatName) {
  const QString target = FileName::Decode(Native("made\xff.txt"));
  // With sh -c, the first argument after the script becomes $0, so the redirection creates a file
  // with exactly the name the program received.
  ASSERT_TRUE(Launch::StartProgram("/bin/sh", {"-c", "printf made > \"$0\"", target}, folder_));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Content("made\xff.txt") == "made"; }, 5000));
  // This file would exist if the byte had been replaced by U+FFFD on the way to the program.
  EXPECT_EQ(Content("made\xef\xbf\xbd.txt"), "<gone>");
}

}  // namespace
