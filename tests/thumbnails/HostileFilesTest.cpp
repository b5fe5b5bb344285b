// Files that fight back: FIFOs, sockets and devices named like pictures,
// symlink loops, headers claiming huge pictures, files that change between
// listing and making, non-UTF-8 names, and catalogs that are damaged or
// cannot be written. None may block or crash the maker or the worker, and
// every item settles once.

#include "thumbnails/KvShellIcon.h"

#include "contents/JpegCodec.h"
#include "contents/KvExamine.h"
#include "contents/TSPlug.h"
#include "platform/FileName.h"
#include "platform/ProfileFile.h"
#include "platform/shell/ShellListView.h"
#include "thumbnails/KvCatalog.h"
#include "thumbnails/KvThumbnail.h"
#include "MakerFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QtEndian>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <iostream>
#include <map>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// By the name's bytes: QFile would turn a non-UTF-8 name into another one.
void Write(const QString& path, const QByteArray& bytes) {
  const int fd = ::open(FileName::Encode(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path.toStdString();
  EXPECT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
  ::close(fd);
}

QByteArray Jpeg(int w, int h) {
  QImage picture(w, h, QImage::Format_BGR888);
  picture.fill(Qt::darkCyan);
  return JpegCodec::Encode(picture, 90);
}

void PutLE(QByteArray& bytes, int at, quint32 value, int width) {
  for (int i = 0; i < width; ++i)
    bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

QByteArray Padded(QByteArray bytes) {
  if (bytes.size() < 1400)
    bytes.append(QByteArray(1400 - bytes.size(), '\x55'));
  return bytes;
}

QByteArray HugeBmp() {
  QByteArray bmp(54, '\0');
  bmp[0] = 'B', bmp[1] = 'M';
  PutLE(bmp, 2, 1400, 4);
  PutLE(bmp, 10, 54, 4);
  PutLE(bmp, 14, 40, 4);
  PutLE(bmp, 18, 60000, 4);
  PutLE(bmp, 22, 60000, 4);
  PutLE(bmp, 26, 1, 2);
  PutLE(bmp, 28, 24, 2);
  return Padded(bmp);
}

quint32 Crc32(const QByteArray& bytes) {
  quint32 crc = 0xFFFFFFFF;
  for (char c : bytes) {
    crc ^= quint8(c);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  return ~crc;
}

QByteArray PngChunk(const char* type, const QByteArray& payload) {
  QByteArray chunk(4, '\0');
  qToBigEndian(quint32(payload.size()), chunk.data());
  const QByteArray body = QByteArray(type) + payload;
  QByteArray crc(4, '\0');
  qToBigEndian(Crc32(body), crc.data());
  return chunk + body + crc;
}

// A PNG whose header claims width x height grey pixels, with the zlib stream
// of `inflated` zero bytes as its data.
QByteArray Png(quint32 width, quint32 height, int inflated) {
  QByteArray header(13, '\0');
  qToBigEndian(width, header.data());
  qToBigEndian(height, header.data() + 4);
  header[8] = 8;  // bit depth; colour type 0 (grey)
  const QByteArray stream = qCompress(QByteArray(inflated, '\0'), 9).mid(4);
  return QByteArray("\x89PNG\r\n\x1A\n") + PngChunk("IHDR", header) + PngChunk("IDAT", stream) + PngChunk("IEND", {});
}

QByteArray HugeGif() {
  QByteArray gif("GIF89a", 6);
  gif.append(QByteArray(7, '\0'));
  PutLE(gif, 6, 60000, 2);
  PutLE(gif, 8, 60000, 2);
  gif.append(QByteArray("\x2C\0\0\0\0", 5));
  gif.append(QByteArray(4, '\0'));
  PutLE(gif, gif.size() - 4, 60000, 2);
  PutLE(gif, gif.size() - 2, 60000, 2);
  gif.append(QByteArray("\0\x02\x02\x4C\x01\0", 6));
  return Padded(gif);
}

// The header of a small JPEG rewritten to claim 60,000 x 60,000 pixels.
QByteArray HugeJpeg() {
  QByteArray jpeg = Jpeg(16, 16);
  const qsizetype sof = jpeg.indexOf("\xFF\xC0");
  if (sof >= 0) {
    qToBigEndian(quint16(60000), jpeg.data() + sof + 5);
    qToBigEndian(quint16(60000), jpeg.data() + sof + 7);
  }
  return Padded(jpeg);
}

void MakeSocket(const QString& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray native = FileName::Encode(path);
  ASSERT_LT(size_t(native.size()), sizeof address.sun_path);
  std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);  // the socket file stays
}

void Link(const QString& target, const QString& path) {
  ASSERT_EQ(::symlink(FileName::Encode(target).constData(), FileName::Encode(path).constData()), 0);
}

QString BadName() { return FileName::Decode(QByteArray("bad\xFF\xFE-name.jpg")); }

// Fills dir with the hostile entries; answers each name and whether a
// thumbnail must be made of it (false: must not).
std::map<QString, bool> WriteHostileFiles(const QDir& dir) {
  std::map<QString, bool> expected;
  const auto path = [&](const QString& name) { return dir.filePath(name); };
  for (const char* name : {"fifo.jpg", "fifo.txt", "fifo.png", "fifo.mp3", "fifo.html"}) {
    EXPECT_EQ(::mkfifo(FileName::Encode(path(name)).constData(), 0600), 0);
    expected[name] = false;
  }
  for (const char* name : {"socket.png", "socket.txt", "socket.htm"}) {
    MakeSocket(path(name));
    expected[name] = false;
  }
  const std::pair<const char*, const char*> devices[] = {
      {"zero.txt", "/dev/zero"},      {"zero.jpg", "/dev/zero"}, {"random.txt", "/dev/urandom"},
      {"random.jpg", "/dev/urandom"}, {"loop.jpg", "loop2.jpg"}, {"loop2.jpg", "loop.jpg"},
  };
  for (const auto& [name, target] : devices) {
    Link(target, path(name));
    expected[name] = false;
  }
  const std::pair<const char*, QByteArray> pictures[] = {
      {"huge.bmp", HugeBmp()},
      {"huge.png", Png(60000, 60000, 4096)},
      {"huge.gif", HugeGif()},
      {"huge.jpg", HugeJpeg()},
      {"bomb.png", Png(20000, 20000, 1 << 20)},
      {"junk.txt", QByteArray("\x00\xFF\x01\xFE\x80\x7F garbage", 15).repeated(3000)},
  };
  // Shortcuts to a FIFO and to themselves.
  for (const char* name : {"fifo.desktop", "self.desktop"}) {
    const QString target = dir.filePath(name == QLatin1String("self.desktop") ? "self.desktop" : "fifo.jpg");
    Write(path(name), "[Desktop Entry]\nType=Link\nURL=" + QUrl::fromLocalFile(target).toEncoded() + "\n");
    expected[name] = false;
  }
  for (const auto& [name, bytes] : pictures) {
    Write(path(name), bytes);
    expected[name] = QLatin1String(name) == QLatin1String("junk.txt");  // junk still makes a text card
  }
  // 400 MB of nothing named like a picture (sparse: no disk taken).
  for (const char* name : {"sparse.jpg", "sparse.bmp"}) {
    Write(path(name), {});
    EXPECT_EQ(::truncate(FileName::Encode(path(name)).constData(), 400 << 20), 0);
    expected[name] = false;
  }
  // Damaged pictures show what could be read, or nothing; either is fine here.
  for (const char* fixture : {"jpeg/pil_truncated_jpeg.jpg", "bmp/b_shortfile.bmp", "png/xd9n2c08.png"})
    QFile::copy(TestSupport::Fixture(fixture), path(QFileInfo(fixture).fileName()));
  Write(path("good.jpg"), Jpeg(400, 300));
  expected["good.jpg"] = true;
  Write(path(BadName()), Jpeg(400, 300));
  expected[BadName()] = true;
  return expected;
}

long PeakRssKb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

class HostileFiles : public MakerFixture {
protected:
  void SetUp() override {
    MakerFixture::SetUp();
    catalog.Maker = &maker;
  }
  // Qt cannot remove a name that is not UTF-8.
  void TearDown() override { ::unlink(FileName::Encode(dir.filePath(BadName())).constData()); }

  // Lists dir in the list (watching off, so later changes stay unseen).
  void List(const QString& path) {
    QSignalSpy filled(&list, &ShellListView::OnShListChange);
    list.resize(900, 700);
    list.show();
    list.SuspendWatching();
    ASSERT_TRUE(list.SetFolder(path));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !filled.isEmpty() && !list.IsLoading(); }, 5000));
  }

  // The item's name as on disk (the list shows raw bytes escaped).
  QString NameAt(int index) const {
    const QString path = list.ItemPath(index);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  }

  // Shows the folder in mode and waits until every item settled; answers
  // how often each name settled and whether its last result was made.
  std::map<QString, std::pair<int, bool>> Settle(TKvShellIcon& icons, int mode) {
    std::map<QString, std::pair<int, bool>> outcome;
    QSignalSpy settled(&icons, &TKvShellIcon::TileSettled);
    // The window's event loop must keep turning while the worker works.
    int ticks = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] { ++ticks; });
    beat.start(10);
    list.SetStyle(ShellListView::vsTile);
    icons.SetMode(mode);
    const bool done = QTest::qWaitFor([&] { return settled.size() >= list.Count() && !icons.WorkerRunning(); }, 20000);
    EXPECT_TRUE(done) << settled.size() << " of " << list.Count() << " settled";
    // A failed item painted again is not queued again.
    for (int i = 0; i < list.Count(); ++i)
      list.RedrawItem(i);
    QTest::qWait(100);
    EXPECT_FALSE(icons.WorkerRunning());
    EXPECT_GT(ticks, 0);
    for (const auto& call : settled) {
      auto& [times, made] = outcome[NameAt(call.at(0).toInt())];
      ++times;
      made = call.at(1).toBool();
    }
    return outcome;
  }

  TKvCatalog catalog;
  ShellListView list;
};

}  // namespace

TEST_F(HostileFiles, TheMakerNeitherBlocksNorAllocatesForThemAndMakesOnlyTheSoundOnes) {
  const std::map<QString, bool> expected = WriteHostileFiles(QDir(dir.path()));
  const long before = PeakRssKb();
  for (const QString& name : QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
    // On a thread of its own, so a make that blocks fails the test instead of hanging it.
    auto make = std::async(std::launch::async, [&] {
      QImage dest(160, 120, QImage::Format_BGR888);
      return maker.MakeThumbnail(dest, dir.filePath(name));
    });
    if (make.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << "blocked on " << name.toStdString();
      std::_Exit(1);  // the thread cannot be stopped
    }
    const bool made = make.get();
    const auto known = expected.find(name);
    if (known != expected.end()) {
      EXPECT_EQ(made, known->second) << name.toStdString();
    }
  }
  // 60,000 x 60,000 pixels would take gigabytes; the sound pictures take little.
  EXPECT_LT(PeakRssKb() - before, 64 * 1024) << "kB more at the peak";
}

TEST_F(HostileFiles, EveryItemSettlesOnceInBothStylesEvenWhenFilesChangeAfterListing) {
  std::map<QString, bool> expected = WriteHostileFiles(QDir(dir.path()));
  for (const char* name : {"gone.jpg", "folder.jpg", "gone.txt"}) {
    Write(dir.filePath(name), Jpeg(400, 300));
    expected[name] = false;
  }
  List(dir.path());
  ASSERT_GE(list.IndexOfPath(dir.filePath(BadName())), 0);
  ASSERT_TRUE(QFile::remove(dir.filePath("gone.jpg")));
  ASSERT_TRUE(QFile::remove(dir.filePath("gone.txt")));
  ASSERT_TRUE(QFile::remove(dir.filePath("folder.jpg")));
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.jpg"));

  for (int mode : {TKvShellIcon::mdThumbnails, TKvShellIcon::mdCatalog}) {
    SCOPED_TRACE(mode);
    {
      // A catalog of its own, so the style makes every thumbnail again.
      TKvCatalog fresh;
      fresh.Maker = &maker;
      TKvShellIcon icons(&fresh);
      icons.Attach(&list);
      const auto outcome = Settle(icons, mode);
      for (int i = 0; i < list.Count(); ++i) {
        const QString name = NameAt(i);
        const auto found = outcome.find(name);
        ASSERT_NE(found, outcome.end()) << name.toStdString() << " never settled";
        EXPECT_EQ(found->second.first, 1) << name.toStdString();
        const auto known = expected.find(name);
        if (known != expected.end()) {
          EXPECT_EQ(found->second.second, known->second) << name.toStdString();
        }
      }
    }
    // The sound pictures, the non-UTF-8 name among them, went into the catalog.
    TCatalogItems saved;
    saved.LoadFromFile(catalog.CatalogName(dir.path()));
    QStringList names;
    for (int i = 0; i < saved.Count(); ++i)
      names.append(saved.Item(i).Name);
    EXPECT_TRUE(names.contains(BadName())) << names.join(' ').toStdString();
    EXPECT_TRUE(names.contains("good.jpg")) << names.join(' ').toStdString();
    QFile::remove(catalog.CatalogName(dir.path()));
  }
}

namespace {

// A folder of three pictures worth keeping in the catalog.
class DamagedCatalog : public HostileFiles {
protected:
  void SetUp() override {
    HostileFiles::SetUp();
    for (int i = 0; i < 3; ++i)
      Write(dir.filePath(QString("p%1.jpg").arg(i)), Jpeg(400, 300));
    List(dir.path());
  }

  // Shows the folder in the catalog style, then leaves it (which saves).
  void Visit() {
    TKvShellIcon icons(&catalog);
    icons.Attach(&list);
    icons.Reload();
    const auto outcome = Settle(icons, TKvShellIcon::mdCatalog);
    for (const auto& [name, result] : outcome) {
      EXPECT_EQ(result.first, 1) << name.toStdString();
      EXPECT_TRUE(result.second) << name.toStdString();
    }
    EXPECT_EQ(outcome.size(), 3u);
    QMutexLocker lock(&icons.Guard());
    catalog.SetFolder(QString());
  }

  QString CatalogFile() const { return catalog.CatalogName(dir.path()); }
};

}  // namespace

TEST_F(DamagedCatalog, TilesStillAppearAndTheNextSaveWritesASoundFileWithoutDuplicates) {
  Visit();
  QFile file(CatalogFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray sound = file.readAll();
  file.close();
  const qsizetype picture = sound.indexOf("\xFF\xD8\xFF");
  ASSERT_GT(picture, 0);
  const std::pair<const char*, QByteArray> damages[] = {
      {"cut in the last entry", sound.left(sound.size() - 40)},
      {"cut in the first entry", sound.left(picture + 100)},
      {"an entry's picture garbled", sound.left(picture + 20) + QByteArray(200, '\x11') + sound.mid(picture + 220)},
      {"not a catalog at all", QByteArray(3000, '\xA0')},
  };
  for (const auto& [damage, bytes] : damages) {
    SCOPED_TRACE(damage);
    Write(CatalogFile(), bytes);
    // Twice: a visit that made a thumbnail anew must leave nothing to make the next time.
    for (int visit = 0; visit < 2; ++visit) {
      Visit();
      TCatalogItems saved;
      EXPECT_NO_THROW(saved.LoadFromFile(CatalogFile()));
      EXPECT_EQ(saved.Count(), 3);
      for (int i = 0; i < saved.Count(); ++i) {
        QImage decoded;
        EXPECT_TRUE(saved.Item(i).DecodeTo(decoded)) << saved.Item(i).Name.toStdString();
      }
    }
  }
}

TEST_F(DamagedCatalog, ACatalogThatCannotBeWrittenLeavesTheTilesShowing) {
  const QString lock = catalog.Dir + ".lock";
  QFile::remove(lock);
  const std::pair<const char*, std::function<bool()>> cases[] = {
      {"lock file cannot be created", [&] { return QDir().mkdir(lock); }},
      {"catalog folder read-only",
       [&] {
         if (::geteuid() == 0)
           return false;  // root writes through modes: this case needs a user without privileges
         return ::chmod(FileName::Encode(catalog.Dir).constData(), 0555) == 0;
       }},
  };
  for (const auto& [what, prepare] : cases) {
    SCOPED_TRACE(what);
    // Nothing to show from: every thumbnail is made and wants saving.
    QFile::remove(CatalogFile());
    if (!prepare()) {
      std::cout << "skipped: " << what << " (running as root)\n";
      continue;
    }
    Visit();
    Visit();
    ::chmod(FileName::Encode(catalog.Dir).constData(), 0755);
    QDir().rmdir(lock);
  }
}
