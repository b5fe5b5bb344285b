/*
 * Checks how a list of paths is put into clipboard data and read back together with its cut or
 * copy state.
 */
#include "platform/shell/ShellClipboard.h"

#include <gtest/gtest.h>

#include <QUrl>
#include <memory>

TEST(ShellClipboard, CutAndCopyRoundTripWithBothFormats) {
  const QStringList paths = {"/tmp/a b.txt", "/tmp/日本語/c"};
  for (bool cut : {false, true}) {
    std::unique_ptr<QMimeData> data(ShellClipboard::MakeMimeData(paths, cut));
    EXPECT_EQ(data->urls().size(), 2);
    // The operation stands on the first line, ahead of the file URLs.
    EXPECT_TRUE(data->data("x-special/gnome-copied-files").startsWith(cut ? "cut\nfile://" : "copy\nfile://"));
    const ShellClipboard::Files files = ShellClipboard::Read(data.get());
    EXPECT_EQ(files.paths, paths);
    EXPECT_EQ(files.cut, cut);
  }
}

TEST(ShellClipboard, PlainUriListIsACopyOfLocalFilesOnly) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/srv/x"), QUrl("https://example.org/y")});
  const ShellClipboard::Files files = ShellClipboard::Read(&data);
  // The web address has no local path, so it is left out; with no cut marker present, the list
  // counts as a copy.
  EXPECT_EQ(files.paths, QStringList{"/srv/x"});
  EXPECT_FALSE(files.cut);
  QMimeData text;
  text.setText("/srv/x");
  // Text that merely looks like a path is not a file.
  EXPECT_FALSE(ShellClipboard::HasFiles(&text));
}

TEST(ShellClipboard, ACutMarkedTheOtherDesktopsWayIsACut) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/srv/x")});
  data.setData("application/x-kde-cutselection", "1");
  EXPECT_TRUE(ShellClipboard::Read(&data).cut);
}
