/*
 * Checks how shortcut files are read into a ShellLinkInfo and how desktop entries are written.
 * ShellLink::Read is the common way in for .lnk, .url and .desktop files, and the kind field tells
 * which sort was found. Real shortcuts from the fixture folder supply the expected values, while
 * the desktop entries are written to a temporary folder and read back. ParseWindowsShortcut is
 * also called directly, so that damaged bytes need no file.
 */
#include "platform/ShellLink.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// A fixture that cannot be opened fails the test but still returns, with an empty array.
QByteArray ReadFixture(const QString& name) {
  QFile file(TestSupport::Fixture("lnk/" + name));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  return file.readAll();
}

struct LinkCase {
  const char* file;
  const char* target;
  const char* workingDir;
};

TEST(ShellLink, ReadsTheTargetsOfRealWindowsShortcuts) {
  // Paths are expected just as the shortcut stores them: the share keeps its differing case in
  // target and folder, environment variables stay unexpanded, and a drive root has no working
  // folder.
  const LinkCase cases[] = {
      {"lnkparse3_microsoft_example.lnk", "C:\\test\\a.txt", "C:\\test"},
      {"pylnk_local_file.lnk", "C:\\Windows\\explorer.exe", "C:\\Windows"},
      {"pylnk_local_disk.lnk", "C:\\", ""},
      {"pylnk_net_folder1_file1.lnk", "\\\\192.168.138.2\\STORAGE\\Downloads\\folder1\\file1.txt",
       "\\\\192.168.138.2\\storage\\Downloads\\folder1"},
      {"lnkparse3_console_properties_block.lnk", "C:\\Windows\\SysWOW64\\WindowsPowerShell\\v1.0\\powershell.exe",
       "%HOMEDRIVE%%HOMEPATH%"},
  };
  for (const LinkCase& c : cases) {
    const auto link = ShellLink::Read(TestSupport::Fixture(QString("lnk/") + c.file));
    // An empty result must end the test here, because the lines below dereference it.
    ASSERT_TRUE(link) << c.file;
    EXPECT_EQ(link->kind, ShellLinkInfo::WindowsShortcut);
    EXPECT_EQ(link->target, QString(c.target)) << c.file;
    EXPECT_EQ(link->workingDir, QString(c.workingDir)) << c.file;
  }
}

TEST(ShellLink, ReadsArgumentsDescriptionsAndVirtualTargets) {
  const auto console = ShellLink::Read(TestSupport::Fixture("lnk/lnkparse3_console_properties_block.lnk"));
  ASSERT_TRUE(console);
  // The shortcut's description is delivered in the name field.
  EXPECT_EQ(console->name, "Performs object-based (command-line) functions");
  const auto cmd = ShellLink::Read(TestSupport::Fixture("lnk/lnkparse3_unknown_block.lnk"));
  ASSERT_TRUE(cmd);
  EXPECT_TRUE(cmd->arguments.startsWith("/c ren "));
  // An app link has no file-system target, only a virtual folder in its id list.
  const auto app = ShellLink::Read(TestSupport::Fixture("lnk/pylnk_uwp_calc.lnk"));
  ASSERT_TRUE(app);
  EXPECT_TRUE(app->target.isEmpty());
  // With no path to give, the virtual folder is named by its class id, and target stays empty so
  // that callers can tell the two apart.
  EXPECT_EQ(app->idListPath, "::{4234D49B-0245-4DF3-B780-3893943456E1}");
}

TEST(ShellLink, ReadsInternetShortcuts) {
  const auto homepage = ShellLink::Read(TestSupport::Fixture("lnk/happysolver_Homepage.url"));
  ASSERT_TRUE(homepage);
  EXPECT_EQ(homepage->kind, ShellLinkInfo::InternetShortcut);
  EXPECT_EQ(homepage->url, "http://happysolver.sourceforge.net/");
  EXPECT_EQ(homepage->iconIndex, 1);
  // A web address is kept in url and never passed off as a file target.
  EXPECT_TRUE(homepage->target.isEmpty());
}

TEST(ShellLink, EveryTruncationOfARealShortcutIsHandled) {
  for (const char* name : {"lnkparse3_sample.lnk", "pylnk_net_folder1_file1.lnk", "lnkparse3_broken_link_info.lnk"}) {
    const QByteArray data = ReadFixture(name);
    // Tries each length from 0 up to one byte short of the whole file. Results are ignored, since
    // a cut near the end may still leave a readable shortcut.
    for (qsizetype length = 0; length < data.size(); ++length)
      ShellLink::ParseWindowsShortcut(data.left(length));  // must not crash or read out of bounds
  }
  // Zero bytes must give no result at all rather than a shortcut with empty fields.
  EXPECT_FALSE(ShellLink::ParseWindowsShortcut(QByteArray(76, '\0')));
}

TEST(ShellLink, WritesDesktopEntriesThatReadBack) {
  QTemporaryDir dir;
  // The kind is left unset on purpose: the writer has to choose the entry type from the fields
  // that are filled. A command line gives an application entry, and the target further down gives
  // a link.
  ShellLinkInfo app;
  app.exec = "/usr/bin/kivo /STATION";
  app.name = "すたあぷ Kivo";
  ASSERT_TRUE(ShellLink::WriteDesktopEntry(dir.filePath("station.desktop"), app));
  const auto readApp = ShellLink::Read(dir.filePath("station.desktop"));
  ASSERT_TRUE(readApp);
  EXPECT_EQ(readApp->kind, ShellLinkInfo::DesktopApplication);
  EXPECT_EQ(readApp->exec, app.exec);
  EXPECT_EQ(readApp->name, app.name);

  ShellLinkInfo folder;
  // The blank in the path checks that whatever escaping the writer applies is undone by the
  // reader.
  folder.target = dir.path() + "/a folder";
  ASSERT_TRUE(ShellLink::WriteDesktopEntry(dir.filePath("folder.desktop"), folder));
  const auto readFolder = ShellLink::Read(dir.filePath("folder.desktop"));
  ASSERT_TRUE(readFolder);
  EXPECT_EQ(readFolder->kind, ShellLinkInfo::DesktopLink);
  EXPECT_EQ(readFolder->target, folder.target);
}

}  // namespace
