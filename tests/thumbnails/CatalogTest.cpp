// Catalog files: the format read back, damaged files, naming, pruning,
// storing rules, and two windows saving the same folder's catalog.

#include "thumbnails/KvCatalog.h"

#include "contents/JpegCodec.h"
#include "contents/KvExamine.h"
#include "contents/TSPlug.h"
#include "platform/KvError.h"
#include "platform/ProfileFile.h"
#include "thumbnails/KvThumbnail.h"
#include "thumbnails/ThumbBox.h"
#include "MakerFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <utime.h>

namespace {

// The file is closed when the helper returns, so the bytes are on disk for the next reader. An
// existing file is cut to nothing first. A failed open ends only this helper, not the calling
// test.
void Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

QImage Picture(int w, int h, QColor colour = Qt::darkGreen) {
  QImage image(w, h, QImage::Format_BGR888);
  image.fill(colour);
  return image;
}

// The message of the KvError that loading bytes raises, or "" when none.
QString LoadMessage(TCatalogItems& items, const QByteArray& bytes) {
  // The caller passes the items in, so it can still look at what they hold after the load has
  // thrown.
  try {
    items.LoadFromStream(bytes);
  } catch (const KvError& e) {
    return e.message();
  }
  return QString();
}

void SetModified(const QString& path, time_t when) {
  // Sets both the access and the modification time, in whole seconds.
  struct utimbuf times {
    when, when
  };
  ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

class Catalog : public MakerFixture {
protected:
  void SetUp() override {
    // The base goes first: it connects the maker to its classifier, which the tests below rely on.
    MakerFixture::SetUp();
    folder = dir.path() + "/photos";
    ASSERT_TRUE(QDir().mkpath(folder));
  }
  QString File(const QString& name) const { return folder + "/" + name; }
  // The default 400 x 300 is larger than the thumbnail box, so such a picture earns a catalog
  // entry; pass a small size for one that does not.
  QString AddJpeg(const QString& name, int w = 400, int h = 300) {
    Write(File(name), JpegCodec::Encode(Picture(w, h), 90));
    return File(name);
  }
  // Two pixels larger than the box each way. The red shows what was left unpainted: (0, 0) is
  // frame, and the picture starts at (1, 1).
  static QImage Tile() { return Picture(ThumbBoxWidth + 2, ThumbBoxHeight + 2, Qt::red); }

  QString folder;
};

}  // namespace

TEST_F(Catalog, EntriesReadBackAsWritten) {
  TCatalogItems items;
  items.Folder = folder;
  items.Comment = "note";
  const QString path = AddJpeg("a\xe9.jpg");
  ASSERT_EQ(items.Add(path, 400, 300, Picture(160, 120)), 0);
  // Adding needs the file itself. The one that does not exist throws and leaves no half entry, as
  // the count of 1 after reading back shows.
  EXPECT_THROW(items.Add(File("gone.jpg"), 1, 1, Picture(1, 1)), KvError);
  const QByteArray bytes = items.SaveToStream();
  ASSERT_TRUE(bytes.startsWith("KVC01d"));

  TCatalogItems back;
  ASSERT_EQ(LoadMessage(back, bytes), "");
  // The folder was set without a closing slash and comes back with one.
  EXPECT_EQ(back.Folder, folder + "/");
  EXPECT_EQ(back.Comment, "note");
  EXPECT_EQ(back.SavedAt, items.SavedAt);
  ASSERT_EQ(back.Count(), 1);
  const TCatalogItem& a = items.Item(0);
  const TCatalogItem& b = back.Item(0);
  EXPECT_EQ(b.Name, a.Name);
  EXPECT_EQ(b.Size, a.Size);
  EXPECT_EQ(b.LastWrite, a.LastWrite);
  EXPECT_EQ(b.Added, a.Added);
  EXPECT_EQ(std::tuple(b.ThumbW, b.ThumbH, b.Code, b.SourceWidth, b.SourceHeight, b.Reserved),
            std::tuple(qint16(160), qint16(120), qint16(10), qint16(400), qint16(300), qint16(0)));
  EXPECT_EQ(b.Jpeg, a.Jpeg);
  // Loading is not a change, so a catalog merely read does not ask to be saved.
  EXPECT_FALSE(back.Modified);
  // An entry is found by path and thumbnail size together: the same file asked for at 100 x 75 is
  // a miss.
  EXPECT_EQ(back.Find(path, 160, 120), 0);
  EXPECT_EQ(back.Find(path, 100, 75), -1);
  QImage decoded;
  ASSERT_TRUE(b.DecodeTo(decoded));
  EXPECT_EQ(decoded.size(), QSize(160, 120));
  EXPECT_THROW(back.Item(1), KvError);
}

TEST_F(Catalog, UnknownFieldsAndEntriesAreSkipped) {
  TCatalogItems items;
  items.Add(AddJpeg("a.jpg"), 400, 300, Picture(160, 120));
  QByteArray bytes = items.SaveToStream();
  // A header field 0xF3 after the signature, an entry field 0xA3 after the
  // entry's marker, and a whole entry of another kind at the end.
  const QByteArray header = QByteArray("\xF3\x03\x00\x00\x00xyz", 8);
  // Offset 6 is just past the six signature bytes. The field is a tag byte, a four-byte length
  // with the low byte first (3), and that many bytes: 1 + 4 + 3 = 8. The explicit size keeps the
  // zeros from ending the array early.
  bytes.insert(6, header);
  // Searched for only after the header insertion, which has moved the entry. The marker is 01 01;
  // A0 is the tag of the entry's first field.
  const qsizetype entry = bytes.indexOf(QByteArray("\x01\x01\xA0", 3));
  ASSERT_GT(entry, 0);
  // Two bytes on lies between the marker and field A0, so the reader meets the unknown field first
  // and must use its length to reach the known ones.
  bytes.insert(entry + 2, QByteArray("\xA3\x02\x00\x00\x00zz", 7));
  bytes.append(QByteArray("\x02\x02\xA0\x02\x00\x00\x00q\0\0", 10));
  TCatalogItems back;
  ASSERT_EQ(LoadMessage(back, bytes), "");
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.Item(0).Name, "a.jpg");
  // Skipped data is dropped, not carried along: saving again gives the size of the catalog without
  // the insertions.
  EXPECT_EQ(back.SaveToStream().size(), items.SaveToStream().size());
}

TEST_F(Catalog, DamagedFilesGiveTheirLoadErrorAndKeepWhatWasRead) {
  TCatalogItems items;
  items.Add(AddJpeg("a.jpg"), 400, 300, Picture(160, 120));
  items.Add(AddJpeg("b.jpg"), 400, 300, Picture(160, 120));
  const QByteArray whole = items.SaveToStream();
  // Everything before the first entry's marker: a sound header that the entry cases can build on.
  const QByteArray header = whole.left(whole.indexOf(QByteArray("\x01\x01\xA0", 3)));
  const QByteArray sig("KVC01d");
  // Codes 10 to 14 come from the header, 20 to 24 from an entry. Field F1 shows the steps: a
  // length of 1 gives 12, a length cut after two bytes gives 13, and a length of 8 with only two
  // bytes following gives 14. Taking 40 bytes off the whole file damages the second entry, so the
  // first is kept.
  const struct {
    QByteArray bytes;
    int code;
    int kept;
  } cases[] = {
      {sig, 10, 0},
      {QByteArray("KVC02d\0", 7), 11, 0},
      {sig + QByteArray("\xF1\x01\x00\x00\x00x", 6), 12, 0},
      {sig + QByteArray("\xF1\x08\x00", 3), 13, 0},
      {sig + QByteArray("\xF1\x08\x00\x00\x00xy", 7), 14, 0},
      {sig + QByteArray("\xF1\xFF\xFF\xFF\xFF", 5), 14, 0},
      {header + '\x01', 20, 0},
      {header + QByteArray("\x01\x01", 2), 22, 0},
      {header + QByteArray("\x01\x01\xA0\x01", 4), 23, 0},
      {whole.left(whole.size() - 40), 24, 1},
      {header + QByteArray("\x01\x01\xA1\x02\x00\x00\x00xy\0", 10), 24, 0},
  };
  for (const auto& c : cases) {
    // New items for each case, so the count shows what this load alone kept.
    TCatalogItems back;
    EXPECT_EQ(LoadMessage(back, c.bytes).toStdString(), QString("LoadError: %1").arg(c.code).toStdString());
    EXPECT_EQ(back.Count(), c.kept) << c.code;
  }
}

TEST_F(Catalog, NamesFollowTheFolderAndACrcOfItsPath) {
  // The customary check string for CRCs; this value pins down the polynomial, start value and bit
  // order. Changing any of them would orphan the catalogs already on disk, since the CRC is part
  // of their names.
  EXPECT_EQ(TKvCatalog::Crc16("123456789"), 0x6F91);
  EXPECT_EQ(TKvCatalog::Crc16("C:\\Photos"), 0xA2A5);
  EXPECT_EQ(TKvCatalog::Crc16("C:\\"), 0x031A);
  TKvCatalog catalog;
  // Constructing a catalog is enough to create its directory under the program home.
  EXPECT_EQ(catalog.Dir, home.path() + "/Catalog/");
  EXPECT_TRUE(QFileInfo(catalog.Dir).isDir());
  const QString name = catalog.CatalogName("/home/u/Photos");
  // Last part of the path, underscore, then the CRC in uppercase hex without leading zeros.
  EXPECT_EQ(name.toStdString(),
            (catalog.Dir + "Photos_" + QString::number(TKvCatalog::Crc16("/home/u/Photos"), 16).toUpper() + ".kvc")
                .toStdString());
  EXPECT_NE(name, catalog.CatalogName("/home/u/photos"));
  // A closing slash changes the CRC, so callers must give a folder's path in the same form each
  // time or they will get another catalog file.
  EXPECT_NE(name, catalog.CatalogName("/home/u/Photos/"));
  // The root has no last part, so its name starts at the underscore.
  EXPECT_TRUE(catalog.CatalogName("/").startsWith(catalog.Dir + "_"));
  // File names are commonly limited to 255 bytes, so 300 letters have to be shortened.
  EXPECT_TRUE(catalog.CatalogName("/x/" + QString(300, 'n')).size() < catalog.Dir.size() + 255);
}

TEST_F(Catalog, StoredThumbnailsAreUsedUntilTheFileChanges) {
  const QString big = AddJpeg("big.jpg");
  const QString small = AddJpeg("small.jpg", 100, 50);
  Write(File("note.txt"), "text");
  QString catalogFile;
  {
    // The inner scope matters: no call leaves the folder, so the file checked after it is written
    // when the catalog is destroyed.
    TKvCatalog catalog;
    catalog.Maker = &maker;
    catalog.SetFolder(folder);
    catalogFile = catalog.FileName;
    for (const QString& path : {big, small, File("note.txt")}) {
      QImage tile = Tile();
      QSize size;
      ASSERT_TRUE(catalog.GetThumbnail(tile, path, size)) << path.toStdString();
      EXPECT_EQ(tile.pixelColor(0, 0), QColor(Qt::red));  // the frame is left to the view
    }
    // Only the picture larger than the box is worth keeping.
    ASSERT_EQ(catalog.Items.Count(), 1);
    EXPECT_EQ(catalog.Items.Item(0).Name, "big.jpg");
  }
  ASSERT_TRUE(QFile::exists(catalogFile));
  {
    // A second catalog has only the file to go by, so what it finds was really stored.
    TKvCatalog catalog;
    catalog.Maker = &maker;
    catalog.SetFolder(folder);
    const int index = catalog.FindEntry(big);
    ASSERT_EQ(index, 0);
    QImage tile = Tile();
    QSize size;
    ASSERT_TRUE(catalog.LoadEntry(tile, index, size));
    EXPECT_EQ(size, QSize(400, 300));
    EXPECT_EQ(tile.pixelColor(0, 0), QColor(Qt::red));
    // JPEG is lossy, so the green may be off by a few levels; (1, 1) is the first pixel inside the
    // frame.
    EXPECT_LT(std::abs(tile.pixelColor(1, 1).green() - QColor(Qt::darkGreen).green()), 8);
  }
  // The entry remembers the file's modification time; another time makes it stale although the
  // bytes are the same.
  SetModified(big, 1000000000);
  TKvCatalog catalog;
  catalog.SetFolder(folder);
  EXPECT_EQ(catalog.Items.Count(), 0);
  // Dropping the stale entry counts as a change, which makes leaving the folder update the disk.
  EXPECT_TRUE(catalog.Items.Modified);
  catalog.SetFolder(QString());
  // The last entry gone, the file goes too.
  EXPECT_FALSE(QFile::exists(catalogFile));
}

TEST_F(Catalog, WebShortcutSnapshotsExpireAfterThirtyDays) {
  Write(File("old.url"), "[InternetShortcut]\n");
  Write(File("new.url"), "[InternetShortcut]\n");
  TKvCatalog catalog;
  catalog.SetFolder(folder);
  // Times count in units of 100 ns: 86,400 seconds x 10,000,000 = 864,000,000,000 a day.
  const quint64 day = 864000000000ULL;
  catalog.Items.Add(File("old.url"), 0, 0, Picture(160, 120));
  // One day past the limit; the other entry, at 29 days, is one day short of it.
  catalog.Items.Item(0).Added -= 31 * day;
  catalog.Items.Add(File("new.url"), 0, 0, Picture(160, 120));
  catalog.Items.Item(1).Added -= 29 * day;
  catalog.Prune();
  ASSERT_EQ(catalog.Items.Count(), 1);
  EXPECT_EQ(catalog.Items.Item(0).Name, "new.url");
}

TEST_F(Catalog, TwoWindowsKeepEachOthersEntries) {
  const QString a = AddJpeg("a.jpg"), b = AddJpeg("b.jpg"), c = AddJpeg("c.jpg");
  TKvCatalog first, second;
  first.Maker = second.Maker = &maker;
  // Both windows open the folder before any catalog file exists, so neither knows of the other's
  // entries.
  first.SetFolder(folder);
  second.SetFolder(folder);
  QImage tile = Tile();
  QSize size;
  ASSERT_TRUE(first.GetThumbnail(tile, a, size));
  ASSERT_TRUE(first.GetThumbnail(tile, c, size));
  ASSERT_TRUE(second.GetThumbnail(tile, b, size));
  first.SetFolder(QString());
  // The second window holds only b. Saving has to take a and c over from the file instead of
  // replacing it.
  second.SetFolder(QString());
  // A third window deletes an entry; merging with the file does not bring it back.
  TKvCatalog third;
  third.SetFolder(folder);
  ASSERT_EQ(third.Items.Count(), 3);
  third.DeleteEntry(third.FindEntry(c));
  third.SetFolder(QString());
  TCatalogItems onDisk;
  // Read straight from the file, so the check does not depend on what a window holds in memory.
  onDisk.LoadFromFile(first.CatalogName(folder));
  QStringList names;
  for (int i = 0; i < onDisk.Count(); ++i)
    names << onDisk.Item(i).Name;
  // Sorted because the order after merging is not what is tested.
  names.sort();
  EXPECT_EQ(names, QStringList({"a.jpg", "b.jpg"}));
}

TEST_F(Catalog, DamagedCatalogOnDiskIsReadAsFarAsItIsSound) {
  const QString big = AddJpeg("big.jpg");
  TKvCatalog catalog;
  catalog.Maker = &maker;
  // Field F0 claims 0x7FFFFFFF bytes, about 2 GB, while four follow. The length must be checked
  // against what is left before it is used.
  Write(catalog.CatalogName(folder), "KVC01d\xF0\xFF\xFF\xFF\x7Fjunk");
  catalog.SetFolder(folder);
  EXPECT_EQ(catalog.Items.Count(), 0);
  TCatalogItems items;
  items.Add(big, 400, 300, Picture(160, 120));
  items.Item(0).Jpeg = "not a jpeg";
  Write(catalog.CatalogName(folder), items.SaveToStream());
  // Leaving first makes the next call enter the folder anew and read the file written above.
  catalog.SetFolder(QString());
  catalog.SetFolder(folder);
  // Loading does not decode the pictures, so the broken one still counts as an entry until it is
  // needed.
  ASSERT_EQ(catalog.Items.Count(), 1);
  // A broken stored JPEG is made again, and stored in place of the broken one.
  QImage tile = Tile();
  QSize size;
  ASSERT_TRUE(catalog.GetThumbnail(tile, big, size));
  EXPECT_EQ(size, QSize(400, 300));
  ASSERT_EQ(catalog.Items.Count(), 1);
  QImage stored;
  EXPECT_TRUE(catalog.Items.Item(0).DecodeTo(stored));

  // What was read before the damage is pruned as a sound catalog would be.
  const QString gone = AddJpeg("gone.jpg");
  TCatalogItems cut;
  // The order matters: gone comes first and is read whole, while the cut of 10 bytes falls in big,
  // the last entry.
  cut.Add(gone, 400, 300, Picture(160, 120));
  cut.Add(big, 400, 300, Picture(160, 120));
  const QByteArray bytes = cut.SaveToStream();
  catalog.SetFolder(QString());
  Write(catalog.CatalogName(folder), bytes.left(bytes.size() - 10));
  // Removed only now, because adding its entry needed the file.
  ASSERT_TRUE(QFile::remove(gone));
  catalog.SetFolder(folder);
  // Big was lost to the cut, and gone was read but pruned because its file no longer exists.
  EXPECT_EQ(catalog.Items.Count(), 0);
}
