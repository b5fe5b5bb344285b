/*
 * Checks small shell helpers one at a time: turning monikers and paths into locations, a path box
 * that shows virtual folders by name, file properties with their dialog, and the choice of
 * applications for a MIME type. Tests that need files build them in their own ShellTestFiles
 * folder and take the expected paths from the same object. Two tests point environment variables
 * at that folder and put the old values back afterwards, so the lookup they check has to run
 * between those two steps.
 */
#include "platform/shell/DesktopApps.h"
#include "platform/shell/FileProperties.h"
#include "platform/shell/PropertiesDialog.h"
#include "platform/shell/ShellComboBox.h"
#include "platform/shell/ShellNamespace.h"
#include "ShellTestFiles.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

TEST(ShellNamespace, ResolvesMonikersWithAndWithoutSubPaths) {
  ShellTestFiles files;
  const QByteArray home = qgetenv("HOME");
  // MyDocuments resolves to the home folder, so HOME has to point at the test folder before the
  // first Resolve call.
  qputenv("HOME", files.Path().toUtf8());
  files.MakeFolder("Pictures/2024");
  // A moniker followed by \Pictures\2024 becomes the home folder plus Pictures/2024 with forward
  // slashes, and its kind turns into FileSystem. Monikers also match in lower case, virtual
  // folders other than home carry an empty path, and a trailing slash is dropped.
  struct {
    QString text;
    ShellNamespace::Kind kind;
    QString path;
  } cases[] = {
      {ShellMoniker::MyDocuments, ShellNamespace::Kind::Home, files.Path()},
      {QString(ShellMoniker::MyDocuments) + "\\Pictures\\2024", ShellNamespace::Kind::FileSystem,
       files.Path("Pictures/2024")},
      {QString(ShellMoniker::MyComputer).toLower(), ShellNamespace::Kind::MyComputer, ""},
      {ShellMoniker::Network, ShellNamespace::Kind::Network, ""},
      {ShellMoniker::RecycleBin, ShellNamespace::Kind::Trash, ""},
      {files.Path("Pictures/"), ShellNamespace::Kind::FileSystem, files.Path("Pictures")},
  };
  for (const auto& c : cases) {
    const auto where = ShellNamespace::Resolve(c.text);
    ASSERT_TRUE(where.has_value()) << c.text.toStdString();
    EXPECT_EQ(where->kind, c.kind) << c.text.toStdString();
    EXPECT_EQ(where->path, c.path) << c.text.toStdString();
  }
  // No location comes back for this moniker with a sub-path, an unknown moniker, a relative path
  // or an absolute path that does not exist.
  for (const QString& bad : {QString("::{645FF040-5081-101B-9F08-00AA002F954E}/x"), QString("::{nothing}"),
                             QString("relative"), files.Path("missing")})
    EXPECT_FALSE(ShellNamespace::Resolve(bad).has_value()) << bad.toStdString();
  qputenv("HOME", home);
}

TEST(ShellComboBox, ShowsVirtualFoldersByNameButKeepsTheirMoniker) {
  ShellComboBox box;
  box.SetPath(ShellMoniker::MyComputer);
  EXPECT_EQ(box.Text(), "コンピュータ");
  EXPECT_EQ(box.Path(), ShellMoniker::MyComputer);
  box.SetPath("/usr/share");
  EXPECT_EQ(box.Text(), "/usr/share");
  EXPECT_EQ(box.Path(), "/usr/share");
  // The spy also sees the SetPath call that follows, yet one signal is expected in the end:
  // setting a path from code is silent, and the typed key is what emits Changed.
  QSignalSpy changed(&box, &ShellComboBox::Changed);
  box.SetPath(ShellMoniker::Network);
  box.lineEdit()->setFocus();
  // With the cursor at the end the typed letter is appended to the shown name.
  box.lineEdit()->end(false);
  QTest::keyClicks(box.lineEdit(), "x");
  ASSERT_EQ(changed.size(), 1);
  // Edited text no longer stands for the moniker, so Path() returns it as typed.
  EXPECT_EQ(box.Path(), "ネットワークx");
}

TEST(FileProperties, FolderTotalsAndPermissions) {
  ShellTestFiles files;
  files.Write("box/a", 100);
  files.Write("box/inner/b", 20);
  // Setting the mode explicitly keeps the umask out of the expected string: read and write for the
  // owner, read for the group, nothing for others gives rw-r-----.
  QFile::setPermissions(files.Path("box/a"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
  const FileProperties folder = FileProperties::Read(files.Path("box"));
  ASSERT_TRUE(folder.ok);
  EXPECT_TRUE(folder.isDir);
  // Totals cover the whole tree: 100 + 20 bytes in two files. The folder count of 1 is "inner";
  // the folder being read does not count itself.
  EXPECT_EQ(folder.size, 120);
  EXPECT_EQ(folder.fileCount, 2);
  EXPECT_EQ(folder.folderCount, 1);
  EXPECT_EQ(folder.location, files.Path());
  const FileProperties file = FileProperties::Read(files.Path("box/a"));
  EXPECT_EQ(file.permissions, "rw-r-----");
  EXPECT_EQ(file.size, 100);
  EXPECT_TRUE(file.modified.isValid());
  const FileProperties missing = FileProperties::Read(files.Path("none"));
  EXPECT_FALSE(missing.ok);
  EXPECT_FALSE(missing.errorText.isEmpty());
}

TEST(PropertiesDialog, ShowsTheFieldsOfTheFile) {
  ShellTestFiles files;
  const QString path = files.Write("notes.txt", 1234);
  PropertiesDialog dialog(path);
  EXPECT_EQ(dialog.windowTitle(), "notes.txtのプロパティ");
  EXPECT_EQ(dialog.FieldText("場所:"), files.Path());
  EXPECT_EQ(dialog.FieldText("サイズ:"), "1,234 バイト");
  EXPECT_FALSE(dialog.FieldText("種類:").isEmpty());
  // Only the length is checked, three groups of three letters, because the mode of a newly written
  // file depends on the umask.
  EXPECT_EQ(dialog.FieldText("アクセス許可:").size(), 9);
}

TEST(DesktopApps, OffersShownApplicationsForTheTypeAndItsParents) {
  ShellTestFiles files;
  const QByteArray data = qgetenv("XDG_DATA_HOME");
  const QByteArray dirs = qgetenv("XDG_DATA_DIRS");
  qputenv("XDG_DATA_HOME", files.Path().toUtf8());
  // The MIME database stays readable: only our entries come first.
  qputenv("XDG_DATA_DIRS",
          files.Path("system").toUtf8() + ":" + (dirs.isEmpty() ? "/usr/local/share:/usr/share" : dirs));
  // The editor registers for text/plain only; it is offered for text/x-csrc because the MIME
  // database lists plain text as a parent of C source.
  files.Write(
      "applications/editor.desktop",
      "[Desktop Entry]\nType=Application\nName=Editor\nName[ja]=エディタ\nExec=editor %F\nMimeType=text/plain;\n");
  // This entry names the requested type directly, so NoDisplay is the only thing that keeps it
  // out.
  files.Write("applications/hidden.desktop",
              "[Desktop Entry]\nType=Application\nName=Hidden\nExec=hidden\nNoDisplay=true\nMimeType=text/x-csrc;\n");
  files.Write("applications/viewer.desktop",
              "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer %f\nMimeType=image/png;\n");
  // It has the same desktop file name as the user's editor, and the entry in XDG_DATA_HOME takes
  // precedence over it.
  files.Write("system/applications/editor.desktop",
              "[Desktop Entry]\nType=Application\nName=System editor\nExec=sysedit\nMimeType=text/plain;\n");
  const QList<DesktopApp> apps = DesktopApps::ForMimeType("text/x-csrc");
  // The variables are put back before the first assertion, so a failing one cannot leave later
  // tests with the redirected folders.
  qputenv("XDG_DATA_HOME", data);
  qputenv("XDG_DATA_DIRS", dirs);
  QStringList names;
  for (const DesktopApp& app : apps)
    names.append(app.name);
  ASSERT_TRUE(names.contains("エディタ"));
  // The Exec line keeps its %F field code; nothing is filled in at lookup time.
  EXPECT_EQ(apps[names.indexOf("エディタ")].exec, "editor %F");
  EXPECT_FALSE(names.contains("Hidden"));
  EXPECT_FALSE(names.contains("System editor"));
  EXPECT_FALSE(names.contains("Viewer"));
}
