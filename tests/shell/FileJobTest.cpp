/*
 * Drives file copying and deleting the way a user does, with keys pressed in a list view, and
 * checks the files left on disk. The fixture shows a destination folder and waits until it is
 * filled before a test begins. A key press starts a job that goes on while the window still
 * answers, so tests wait for the jobs to end before checking the outcome. A RecordingResponder
 * collects the warnings and questions that would otherwise be put to the user.
 */
#include "platform/shell/FileJob.h"

#include "platform/shell/FileJobDialog.h"
#include "platform/shell/ShellClipboard.h"
#include "platform/shell/ShellListView.h"
#include "FileJobWaits.h"
#include "RecordingResponder.h"
#include "ShellTestFiles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QAbstractItemView>
#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

namespace {

// A list showing a destination folder, as the window's file list does.
class FileJobTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The delay is shared by all jobs, so TearDown has to put it back. Zero lets the progress
    // dialog appear without a pause.
    FileJob::SetProgressDelay(0);
    dest_ = files_.MakeFolder("dest");
    list_.resize(640, 480);
    list_.show();
    // Listening starts before SetFolder, so the signal cannot slip past before the wait.
    QSignalSpy filled(&list_, &ShellListView::OnShListChange);
    ASSERT_TRUE(list_.SetFolder(dest_));
    ASSERT_TRUE(filled.wait(5000));
  }
  void TearDown() override { FileJob::SetProgressDelay(500); }

  // A file of size bytes that takes no room: reading it gives zeros.
  QString Sparse(const QString& name, qint64 size) {
    const QString path = files_.Write(name, QByteArray());
    // Growing an empty file leaves a hole, so even 64 GiB is created at once.
    EXPECT_EQ(truncate(QFile::encodeName(path).constData(), size), 0);
    return path;
  }

  ShellTestFiles files_;
  QString dest_;
  ShellListView list_;
};

}  // namespace

TEST_F(FileJobTest, CancelKeepsTheFinishedFilesAndRemovesThePartialOne) {
  RecordingResponder responder;
  const QString first = files_.Write("src/1-first.txt", "first");
  const QString second = files_.Write("src/2-second.txt", "second");
  // Far too large to finish copying before the click on cancel, so the job is sure to be
  // interrupted inside this file.
  const QString big = Sparse("src/3-big.bin", qint64(64) << 30);
  const QString last = files_.Write("src/4-last.txt", "last");
  ShellClipboard::Put({first, second, big, last}, false);
  QTest::keyClick(list_.CurrentView(), Qt::Key_V, Qt::ControlModifier);
  // The window answers while the copy runs: the job is on a worker.
  ASSERT_EQ(FileJob::Running().size(), 1);
  // Once bytes of the third file exist, the two before it are finished and the fourth has not
  // begun. Cancelling now covers each of the three states.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(dest_ + "/3-big.bin").size() > 0; }, 5000));
  FileJobDialog* dialog = list_.findChild<FileJobDialog*>();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isVisible(); }, 5000));
  EXPECT_EQ(dialog->windowTitle(), "コピー");
  QStringList texts;
  for (const QLabel* label : dialog->findChildren<QLabel*>())
    texts.append(label->text());
  EXPECT_TRUE(texts.contains("コピーしています…")) << texts.join("|").toStdString();
  QPushButton* cancel = dialog->findChild<QPushButton*>();
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->text(), "キャンセル");
  // The click asks the job to stop; the partial file is gone only after the wait below.
  QTest::mouseClick(cancel, Qt::LeftButton);
  ASSERT_TRUE(WaitForFileJobs());
  EXPECT_EQ(ShellTestFiles::Read(dest_ + "/1-first.txt"), "first");
  EXPECT_EQ(ShellTestFiles::Read(dest_ + "/2-second.txt"), "second");
  EXPECT_FALSE(QFileInfo::exists(dest_ + "/3-big.bin"));
  EXPECT_FALSE(QFileInfo::exists(dest_ + "/4-last.txt"));
  // Removing the partial copy must not touch its source.
  EXPECT_EQ(QFileInfo(big).size(), qint64(64) << 30);
  // Stopping on request is not a failure and brings up no warning.
  EXPECT_TRUE(responder.warnings.isEmpty()) << responder.warnings.join("\n").toStdString();
  EXPECT_TRUE(list_.findChildren<FileJobDialog*>().isEmpty());
}

TEST_F(FileJobTest, FailuresAreListedInOneWarningAtTheEnd) {
  RecordingResponder responder;
  const QString good = files_.Write("src/good.txt", "good");
  const QString folder = files_.MakeFolder("dest/inner");
  // Two sources do not exist and one is the destination itself, which cannot be copied into
  // itself. The good file stands between them, so it arrives only if a failure does not end the
  // job.
  ShellClipboard::Put({files_.Path("src/missing.txt"), good, dest_, files_.Path("src/gone.txt")}, false);
  QTest::keyClick(list_.CurrentView(), Qt::Key_V, Qt::ControlModifier);
  ASSERT_TRUE(WaitForFileJobs());
  EXPECT_EQ(ShellTestFiles::Read(dest_ + "/good.txt"), "good");
  // Three failures, yet a single warning, shown after the job is over.
  ASSERT_EQ(responder.warnings.size(), 1);
  const QStringList lines = responder.warnings.first().split('\n');
  EXPECT_EQ(lines.first(), "貼り付けできなかったファイルがあります。");
  EXPECT_EQ(lines.size(), 5) << responder.warnings.first().toStdString();
  for (const char* name : {"missing.txt: ", "dest: ", "gone.txt: "})
    EXPECT_TRUE(responder.warnings.first().contains(name)) << name;
  // The refused copy of the folder into itself left its content in place.
  EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(FileJobTest, DeleteKeysTrashOrDeleteAfterTheQuestion) {
  RecordingResponder responder;
  files_.Write("dest/trashed.txt", 1);
  files_.Write("dest/deleted/inner.txt", 1);
  // The files were written behind the list's back, so it has to be refreshed, and the rows must be
  // in place before one can be selected.
  QSignalSpy replaced(list_.Model(), &FolderModel::RowsReplaced);
  list_.Refresh();
  ASSERT_TRUE(replaced.wait(5000));
  ASSERT_EQ(list_.Count(), 2);
  struct Case {
    QString name;
    Qt::KeyboardModifiers modifiers;
    // The running total of questions: still 0 after the plain Delete, then 1 after Shift+Delete.
    int questions;
  } cases[] = {{"trashed.txt", Qt::NoModifier, 0}, {"deleted", Qt::ShiftModifier, 1}};
  for (const Case& c : cases) {
    list_.ClearSelection();
    // The row is looked up by name each time, because the earlier deletion may have moved it.
    list_.SetSelected(list_.Model()->RowOfName(c.name), true);
    QTest::keyClick(list_.CurrentView(), Qt::Key_Delete, c.modifiers);
    ASSERT_TRUE(WaitForFileJobs());
    EXPECT_FALSE(QFileInfo::exists(dest_ + "/" + c.name)) << c.name.toStdString();
    EXPECT_EQ(responder.questions.size(), c.questions);
  }
  // Delete without Shift moved the file to the trash, which is why it needed no question.
  EXPECT_TRUE(QFileInfo::exists(ShellNamespace::TrashFilesPath() + "/trashed.txt"));
  EXPECT_TRUE(responder.warnings.isEmpty());
}
