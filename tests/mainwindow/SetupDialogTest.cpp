/*
 * Tests the settings dialog alone and as opened from the main window. The fixture fills a settings
 * file in a temporary home before a dialog is built, because the dialog loads its pages from
 * there. One test leaves with Cancel and compares the file byte by byte, one leaves with OK and
 * reads the written values, and the last checks that the running window takes the new values over
 * without a restart. Prompts are answered by a scripted responder, so no test waits for a user.
 */
#include "mainwindow/SetupDialog.h"
#include "mainwindow/UKivo.h"

#include "core/Useful_R.h"
#include "navigation/Kv_Popup.h"
#include "platform/Launch.h"
#include "platform/ProfileFile.h"
#include "platform/Prompt.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <deque>

namespace {

// Registers itself for its own lifetime, so a fixture member is enough to have prompts answered.
// Input boxes take their answers from the front of inputs; an empty queue counts as a cancelled
// box. An empty folder means the file dialog was cancelled.
class Answers : public PromptResponder {
public:
  Answers() { Prompt::SetResponder(this); }
  ~Answers() override { Prompt::SetResponder(nullptr); }
  void ShowWarning(const QString& text) override { warnings.append(text); }
  bool AskYesNo(const QString&) override { return false; }
  bool InputBox(const QString&, const QString&, QString& value) override {
    if (inputs.empty())
      return false;
    value = inputs.front();
    inputs.pop_front();
    return true;
  }
  bool FileDialog(FileDialogRequest& request) override {
    request.fileName = folder;
    return !folder.isEmpty();
  }
  std::deque<QString> inputs;
  QString folder;
  QStringList warnings;
};

QStringList Entries(const QListWidget* list) {
  QStringList entries;
  for (int row = 0; row < list->count(); ++row)
    entries.append(list->item(row)->text());
  return entries;
}

// A file that can't be opened gives empty bytes, the same as an empty file.
QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SetupDialogTest : public ::testing::Test {
protected:
  // The seeded values give the tests something to compare: three extension lists, a thumbnail
  // style whose control starts disabled, and one colour group. The ProfileFile is local and gone
  // before a test builds its dialog.
  void SetUp() override {
    ProfileFile ini(GetIniPath());
    ini.WriteList(QStringLiteral("TextEditor.Exts"), {QStringLiteral(".txt")});
    ini.WriteList(QStringLiteral("DumpEditor.Exts"), {QStringLiteral(".bin")});
    ini.WriteList(QStringLiteral("Archiver.Exts"), {QStringLiteral(".zip"), QStringLiteral(".lzh")});
    ini.WriteInteger(QStringLiteral("Thumbnail"), QStringLiteral("AutoViewStyle"), 1);
    ini.WriteString(QStringLiteral("ListColors.Exts"), QStringLiteral("00FF00"), QStringLiteral(".txt;.log"));
  }

  // Declared before answers, so the temporary home is in place first and is removed last.
  TestSupport::TempHome home;
  Answers answers;
};

TEST_F(SetupDialogTest, EnablingExtensionListsAndCancelLeavingTheFileAsItWas) {
  // Taken before the dialog is built, so that a write while loading would show up as well as one
  // on Cancel.
  const QByteArray before = Bytes(GetIniPath());
  TSetupDialog dialog(nullptr);
  EXPECT_TRUE(dialog.rbFirstFolder1->isChecked());
  EXPECT_FALSE(dialog.edtFirstFolder->isEnabled());
  dialog.rbFirstFolder2->click();
  EXPECT_TRUE(dialog.edtFirstFolder->isEnabled());
  EXPECT_TRUE(dialog.btnFirstFolder->isEnabled());
  EXPECT_FALSE(dialog.cbAutoViewStyle->isEnabled());
  dialog.chkAutoThumb->click();
  EXPECT_TRUE(dialog.cbAutoViewStyle->isEnabled());
  EXPECT_TRUE(dialog.lblAutoThumb->isEnabled());

  QListWidget* text = dialog.ListBoxes[1];
  // Three answers for three clicks. "LOG" is stored as ".log"; "txt" becomes ".txt", which is
  // already there and brings the one warning; the empty answer adds nothing and warns about
  // nothing.
  answers.inputs = {QStringLiteral("LOG"), QStringLiteral("txt"), QString()};
  for (int i = 0; i < 3; ++i)
    dialog.AddButtons[1]->click();
  EXPECT_EQ(Entries(text), (QStringList{".txt", ".log"}));
  EXPECT_EQ(answers.warnings, QStringList{QStringLiteral("すでに登録されています。")});

  QListWidget* archives = dialog.ListBoxes[5];
  // Deletes ".lzh" in row 1 of two. Row 1 no longer exists afterwards, so the current row moves to
  // 0. The neighbouring list is checked to show that the key acts on the focused list's entries
  // alone.
  archives->setCurrentRow(1);
  QTest::keyClick(archives, Qt::Key_Delete);
  EXPECT_EQ(Entries(archives), QStringList{".zip"});
  EXPECT_EQ(archives->currentRow(), 0);  // the last entry once the index is past the end
  EXPECT_EQ(Entries(dialog.ListBoxes[4]), QStringList{".bin"});

  dialog.edtSlideTick->clear();
  // Typed key by key, because input filtering applies to typing: the letter and the minus sign are
  // refused and "12" remains.
  QTest::keyClicks(dialog.edtSlideTick, QStringLiteral("1a-2"));
  EXPECT_EQ(dialog.edtSlideTick->text(), QStringLiteral("12"));

  answers.folder = QStringLiteral("/tmp");
  dialog.btnLanch->click();
  EXPECT_EQ(dialog.edtLanch->text(), QStringLiteral("/tmp"));

  // By now several pages have been changed, and none of it may reach the file.
  dialog.btnCancel->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(Bytes(GetIniPath()), before);
}

TEST_F(SetupDialogTest, OkWritesEveryPageAndKeepsTheValuesOfDisabledControls) {
  TSetupDialog dialog(nullptr);
  dialog.rbFirstFolder2->click();
  dialog.edtFirstFolder->setText(QStringLiteral("/srv"));
  // Left empty on purpose; the stored value is expected to be 3.
  dialog.edtSlideTick->clear();
  dialog.chkFolderSize->click();
  dialog.rbTextFont[0]->click();
  dialog.edtGrep->setText(QStringLiteral("/usr/bin/grep \"%1\""));
  // Mixed case goes in and ".md" is expected in the file, behind the ".txt" that was there.
  answers.inputs = {QStringLiteral(".Md")};
  dialog.AddButtons[1]->click();
  // Resets the colours for folders and normal names, but the seeded extension group has to stay,
  // as the last check shows.
  dialog.btnDefaultColor->click();
  dialog.btnOK->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);

  ProfileFile ini(GetIniPath());
  EXPECT_FALSE(ini.ReadBool(QStringLiteral("Custom"), QStringLiteral("LastAccess"), true));
  EXPECT_EQ(ini.ReadString(QStringLiteral("Custom"), QStringLiteral("InitFolder"), {}), QStringLiteral("/srv"));
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Custom"), QStringLiteral("SlideTick"), 0), 3);  // empty is 3
  EXPECT_TRUE(ini.ReadBool(QStringLiteral("Custom"), QStringLiteral("ShowFolderSize"), false));
  EXPECT_EQ(ini.ReadString(QStringLiteral("Custom"), QStringLiteral("GrepExe"), {}),
            QStringLiteral("/usr/bin/grep \"%1\""));
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Thumbnail"), QStringLiteral("TxtPtn"), -1), 0);
  EXPECT_FALSE(ini.ReadBool(QStringLiteral("Thumbnail"), QStringLiteral("AutoThumbnail"), true));
  // Automatic thumbnails are off, so the style control is disabled, yet its seeded 1 must be
  // written back and not lost.
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Thumbnail"), QStringLiteral("AutoViewStyle"), -1), 1);
  EXPECT_EQ(ini.ReadSection(QStringLiteral("TextEditor.Exts")), (QStringList{".txt", ".md"}));
  // A list the test never touched must come out of OK unchanged and in the same order.
  EXPECT_EQ(ini.ReadSection(QStringLiteral("Archiver.Exts")), (QStringList{".zip", ".lzh"}));
  EXPECT_EQ(ini.ReadString(QStringLiteral("ListColors.Default"), QStringLiteral("Folder"), {}),
            QStringLiteral("FF0000"));
  EXPECT_EQ(ini.ReadString(QStringLiteral("ListColors.Default"), QStringLiteral("Normal"), {}),
            QStringLiteral("80000008"));
  EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("ListColors.Exts")),
            (QList<QPair<QString, QString>>{{QStringLiteral("00FF00"), QStringLiteral(".txt;.log")}}));
}

// The launcher folder and the grep program start out unset, so both commands are disabled first.
// After OK they must become usable in the same window.
TEST_F(SetupDialogTest, OkFromTheWindowAppliesTheLauncherFolderAndGrepAtOnce) {
  const QString folder = home.file(QStringLiteral("apps"));
  QDir().mkpath(folder);
  QFile(folder + QStringLiteral("/tool.txt")).open(QIODevice::WriteOnly);
  Launch::SetInterceptor([](const LaunchRequest&) { return true; });
  std::unique_ptr<TFKivo> window(new TFKivo({}));
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  QMenu* launcher = window->Menu(QStringLiteral("mnLancher"));
  ASSERT_NE(launcher, nullptr);
  // The launcher menu is built in the background; its state means something once the rebuild has
  // ended.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Lancher()->Rebuilding(); }));
  EXPECT_FALSE(window->Command("mnLancher")->isEnabled());
  EXPECT_FALSE(window->Command("mnGrep")->isEnabled());

  // Queued before the command is chosen, because the dialog is modal and the code after the
  // trigger does not go on until it closes. The timer fires inside the dialog's own event loop,
  // fills in the fields and presses OK.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<TSetupDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->edtLanch->setText(folder);
    dialog->edtGrep->setText(QStringLiteral("/usr/bin/true"));
    dialog->btnOK->click();
  });
  QAction* setup = window->Command("mnSetup");
  ASSERT_TRUE(setup->isEnabled());
  setup->trigger();
  // Delivers the command's queued call now; this returns after the timer above has closed the
  // dialog.
  QCoreApplication::sendPostedEvents(window.get(), QEvent::MetaCall);
  EXPECT_TRUE(window->Command("mnGrep")->isEnabled());
  // Grep is ready at once, but the launcher has to read its folder again, so that command is
  // waited for. The caption is the file name without its extension.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->Command("mnLancher")->isEnabled(); }));
  EXPECT_EQ(launcher->actions().value(0)->text(), QStringLiteral("tool"));
  // The window goes first, while launches are still intercepted.
  window.reset();
  Launch::SetInterceptor(nullptr);
}

}  // namespace
