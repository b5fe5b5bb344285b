/*
 * Checks the model behind the folder view: its texts, gradual filling, sorting, virtual folders,
 * the trash, errors and drops. SetFolder answers at once whether the location is accepted, while
 * the rows arrive later and end with the Loaded signal. Load joins the two steps, and most tests
 * read rows only after it has succeeded. A folder that exists but cannot be read still loads, as
 * an empty one with ErrorText giving the reason.
 */
#include "platform/shell/FolderModel.h"

#include "platform/shell/FileOperations.h"
#include "platform/shell/ShellClipboard.h"
#include "ShellTestFiles.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>

#include <unistd.h>

namespace {

// Collects the text the view would show, which in virtual folders and the trash can differ from
// the name on disk.
QStringList Column0(const FolderModel& model) {
  QStringList names;
  for (int row = 0; row < model.rowCount(); ++row)
    names.append(model.index(row, 0).data().toString());
  return names;
}

// The spy is set up before SetFolder so that a fast load is not missed. A refused location returns
// false without waiting, and so does a load that takes over five seconds.
bool Load(FolderModel& model, const QString& location) {
  QSignalSpy loaded(&model, &FolderModel::Loaded);
  return model.SetFolder(location) && loaded.wait(5000);
}

}  // namespace

TEST(FolderModel, ShowsTheFourColumnsWithTextsMadeOnDemand) {
  ShellTestFiles files;
  files.Write("data.bin", 1536);
  files.Write("empty.txt", 0);
  files.MakeFolder("folder");
  FolderModel model;
  ASSERT_TRUE(Load(model, files.Path()));
  EXPECT_EQ(model.Folder(), files.Path());
  EXPECT_EQ(model.ErrorText(), "");
  const QStringList headers = {"名前", "サイズ", "ファイルの種類", "更新日時"};
  for (int column = 0; column < 4; ++column)
    EXPECT_EQ(model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), headers[column]);
  EXPECT_EQ(Column0(model), (QStringList{"folder", "data.bin", "empty.txt"}));
  // A folder has no size to show, 1536 bytes are 1.5 KB and appear as "2 KB", and an empty file
  // says "0 KB" and not nothing.
  EXPECT_EQ(model.SizeText(0), "");
  EXPECT_EQ(model.SizeText(1), "2 KB");
  EXPECT_EQ(model.SizeText(2), "0 KB");
  // The wording of types comes from the system, so the test asks only that a folder and a file
  // differ.
  EXPECT_FALSE(model.TypeText(1).isEmpty());
  EXPECT_NE(model.TypeText(0), model.TypeText(1));
  EXPECT_TRUE(QDateTime::fromString(model.DateText(1), "yyyy/MM/dd H:mm").isValid());
  EXPECT_EQ(model.PathOf(1), files.Path("data.bin"));
  // The role may carry a vertical flag too, so only the right-aligned bit is compared.
  EXPECT_EQ(model.index(1, 1).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, Qt::AlignRight);
}

TEST(FolderModel, FillsInChunksAndAnnouncesTheEnd) {
  ShellTestFiles files;
  for (int i = 0; i < 950; ++i)
    files.Write(QString("f%1.txt").arg(i, 4, 10, QChar('0')), 1);
  FolderModel model;
  // The chunk size applies after the first screen, which is always 200 rows here. The remaining
  // 750 then come as 300, 300 and 150.
  model.SetChunkSize(300);
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  QSignalSpy loaded(&model, &FolderModel::Loaded);
  ASSERT_TRUE(model.SetFolder(files.Path()));
  // SetFolder has returned before any row is there; loading goes on through the event loop.
  EXPECT_TRUE(model.IsLoading());
  ASSERT_TRUE(loaded.wait(5000));
  EXPECT_FALSE(model.IsLoading());
  ASSERT_EQ(inserted.size(), 4);  // 200, 300, 300, 150
  // The arguments are parent, first and last row: the first batch ends at 199 and the second
  // begins at 200, without gap or overlap.
  EXPECT_EQ(inserted.at(0).at(2).toInt(), 199);
  EXPECT_EQ(inserted.at(1).at(1).toInt(), 200);
  EXPECT_EQ(model.rowCount(), 950);
  // The first screen arrived before the rest was sorted and stays in place.
  for (int row : {0, 199, 200, 949})
    EXPECT_EQ(model.Entry(row).name, QString("f%1.txt").arg(row, 4, 10, QChar('0')));
}

TEST(FolderModel, SortingTheSameColumnAgainReverses) {
  ShellTestFiles files;
  files.Write("a", 30);
  files.Write("b", 10);
  files.Write("c", 20);
  FolderModel model;
  ASSERT_TRUE(Load(model, files.Path()));
  // Selections depend on persistent indexes, which must follow their file when rows move. With
  // sizes 30, 10 and 20, b goes from row 1 to row 0, and to row 2 after the reversal.
  const QPersistentModelIndex b = model.index(1, 0);
  model.SortByColumn(FolderSort::Size);
  EXPECT_EQ(Column0(model), (QStringList{"b", "c", "a"}));
  EXPECT_EQ(b.row(), 0);
  model.SortByColumn(FolderSort::Size);
  EXPECT_EQ(Column0(model), (QStringList{"a", "c", "b"}));
  EXPECT_EQ(b.row(), 2);
  // Going to another column starts ascending again, although the last order by size was
  // descending.
  model.SortByColumn(FolderSort::Name);
  EXPECT_EQ(Column0(model), (QStringList{"a", "b", "c"}));
}

TEST(FolderModel, VirtualFoldersShowTheirItemsFirst) {
  ShellTestFiles files;
  FolderModel model;
  ASSERT_TRUE(Load(model, ShellMoniker::Desktop));
  // The desktop of the machine may hold files of its own, so four is only the minimum.
  ASSERT_GE(model.rowCount(), 4);
  EXPECT_EQ(model.Folder(), ShellNamespace::DesktopPath());
  EXPECT_EQ(model.MonikerOf(0), ShellMoniker::MyDocuments);
  EXPECT_EQ(model.PathOf(0), ShellNamespace::HomePath());
  EXPECT_EQ(model.MonikerOf(1), ShellMoniker::MyComputer);
  EXPECT_EQ(model.MonikerOf(2), ShellMoniker::Network);
  EXPECT_EQ(model.MonikerOf(3), ShellMoniker::RecycleBin);
  // Row 4 is an ordinary file or lies past the end, depending on that desktop; both give an empty
  // moniker.
  EXPECT_EQ(model.MonikerOf(4), "");
  EXPECT_EQ(model.VirtualCount(), 4);

  ASSERT_TRUE(Load(model, ShellMoniker::MyComputer));
  // My Computer is no real directory, so there is no path to report.
  EXPECT_EQ(model.Folder(), "");
  ASSERT_GE(model.rowCount(), 1);
  EXPECT_EQ(model.PathOf(0), "/");

  // Both locations are refused at once, and a refusal must leave the model on the folder it was
  // showing, as the check of Kind confirms.
  EXPECT_FALSE(model.SetFolder("::{00000000-0000-0000-0000-000000000000}"));
  EXPECT_FALSE(model.SetFolder(files.Path("missing")));
  EXPECT_EQ(model.Kind(), ShellNamespace::Kind::MyComputer);
}

TEST(FolderModel, RowOfPathMatchesWholePathsOnly) {
  ShellTestFiles files;
  files.Write("Photo.jpg", 1);
  files.MakeFolder("sub");
  FolderModel model;
  ASSERT_TRUE(Load(model, files.Path()));
  const int photo = model.RowOfName("Photo.jpg");
  ASSERT_GE(photo, 0);
  // The near misses are a right name one level deeper, a sibling folder whose path merely begins
  // with the same characters, the shown folder itself, and a bare name without a folder.
  const struct {
    QString path;
    Qt::CaseSensitivity cs;
    int row;
  } cases[] = {
      {files.Path("Photo.jpg"), Qt::CaseSensitive, photo},
      {files.Path("photo.JPG"), Qt::CaseSensitive, -1},
      {files.Path("photo.JPG"), Qt::CaseInsensitive, photo},
      {files.Path("sub"), Qt::CaseSensitive, model.RowOfName("sub")},
      {files.Path("sub/Photo.jpg"), Qt::CaseSensitive, -1},
      {files.Path() + "2/Photo.jpg", Qt::CaseSensitive, -1},
      {files.Path(), Qt::CaseSensitive, -1},
      {"Photo.jpg", Qt::CaseSensitive, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(model.RowOfPath(c.path, c.cs), c.row) << c.path.toStdString() << " " << int(c.cs);

  ASSERT_TRUE(Load(model, ShellMoniker::Desktop));
  // The home folder is shown as an item of the desktop without lying inside it, so the row's own
  // path has to be compared, not only the shown folder plus a name.
  EXPECT_EQ(model.RowOfPath(ShellNamespace::HomePath(), Qt::CaseSensitive), 0);
}

TEST(FolderModel, AFolderThatCannotBeReadShowsEmptyWithTheReason) {
  ShellTestFiles files;
  const QString folder = files.MakeFolder("shown");
  files.Write("shown/x", 1);
  FolderModel model;
  ASSERT_TRUE(Load(model, folder));
  ASSERT_EQ(model.rowCount(), 1);
  // The folder disappears after it was shown. SetFolder would refuse a missing path, so this error
  // can come up only through Reload, which reports the new rows with RowsReplaced.
  QDir(folder).removeRecursively();
  QSignalSpy replaced(&model, &FolderModel::RowsReplaced);
  model.Reload();
  ASSERT_TRUE(replaced.wait(5000));
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_TRUE(model.ErrorText().contains("見つかりません")) << model.ErrorText().toStdString();

  // Root can read the folder whatever its permissions, so the refusal shows only for other users.
  if (geteuid() != 0) {
    const QString locked = files.MakeFolder("locked");
    QFile::setPermissions(locked, QFileDevice::Permissions());
    ASSERT_TRUE(Load(model, locked));
    EXPECT_TRUE(model.ErrorText().contains("アクセスが拒否されました")) << model.ErrorText().toStdString();
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
}

TEST(FolderModel, TheTrashShowsOriginalNames) {
  ShellTestFiles files;
  // Two files with the same name go into the trash. The second is stored as report.txt.2, yet both
  // must be shown under their original name. The count below holds only if no other report.txt was
  // there before.
  ASSERT_TRUE(FileOperations::MoveToTrash({files.Write("a/report.txt", "1"), files.Write("b/report.txt", "2")}).Ok());
  FolderModel model;
  ASSERT_TRUE(Load(model, ShellMoniker::RecycleBin));
  EXPECT_EQ(model.Folder(), "");
  QStringList shown;
  QStringList paths;
  for (int row = 0; row < model.rowCount(); ++row) {
    shown.append(model.index(row, 0).data().toString());
    paths.append(model.PathOf(row));
  }
  EXPECT_EQ(shown.count("report.txt"), 2);
  EXPECT_TRUE(paths.contains(ShellNamespace::TrashFilesPath() + "/report.txt.2"));
  // Items in the trash cannot be renamed in place.
  EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
}

TEST(FolderModel, FolderSizesAreFilledInTheBackground) {
  ShellTestFiles files;
  files.Write("big/a", 4000);
  files.Write("big/inner/b", 96);
  FolderModel model;
  ASSERT_TRUE(Load(model, files.Path()));
  EXPECT_EQ(model.Entry(0).size, -1);
  // Sizes are worked out after the rows are shown and announced by dataChanged. 4000 and 96 bytes,
  // one of them a level deeper, make 4096, or "4 KB".
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  model.SetShowFolderSize(true);
  ASSERT_TRUE(changed.wait(5000));
  EXPECT_EQ(model.Entry(0).size, 4096);
  EXPECT_EQ(model.SizeText(0), "4 KB");
  model.SetShowFolderSize(false);
  EXPECT_EQ(model.SizeText(0), "");
}

TEST(FolderModel, DroppingFilesAsksTheViewToCopyOrMoveThem) {
  ShellTestFiles files;
  const QString copied = files.Write("elsewhere/copy.txt", "c");
  const QString moved = files.Write("elsewhere/move.txt", "m");
  files.MakeFolder("shown/target");
  FolderModel model;
  ASSERT_TRUE(Load(model, files.Path("shown")));
  QSignalSpy asked(&model, &FolderModel::DropAsked);
  // The spy keeps only the raw pointer, so the data has to live until the checks at the end.
  std::unique_ptr<QMimeData> copyData(ShellClipboard::MakeMimeData({copied}, false));
  // Row and column -1 with no parent mean a drop on the empty area, so the target is the shown
  // folder.
  EXPECT_TRUE(model.dropMimeData(copyData.get(), Qt::CopyAction, -1, -1, {}));
  QMimeData moveData;
  moveData.setUrls({QUrl::fromLocalFile(moved)});
  // Here the parent is row 0, the folder target, so the files are meant to go into that one.
  EXPECT_TRUE(model.dropMimeData(&moveData, Qt::MoveAction, -1, -1, model.index(0, 0)));
  ASSERT_EQ(asked.size(), 2);
  EXPECT_EQ(asked[0].at(0).value<const QMimeData*>(), copyData.get());
  EXPECT_EQ(asked[0].at(1).value<Qt::DropAction>(), Qt::CopyAction);
  EXPECT_EQ(asked[0].at(2).toString(), files.Path("shown"));
  EXPECT_EQ(asked[1].at(1).value<Qt::DropAction>(), Qt::MoveAction);
  EXPECT_EQ(asked[1].at(2).toString(), files.Path("shown/target"));
  // The model only emits DropAsked and leaves the files alone; copying or moving is up to the
  // receiver.
  EXPECT_TRUE(QFileInfo::exists(moved));
}
