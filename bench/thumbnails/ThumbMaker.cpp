// The maker over a folder of JPEGs for bench/thumbnails.sh, and the corpus
// it reads.
//
//   kivo_bench_thumbmaker corpus <folder> <width> <height> <count>
//       writes count synthetic photographs, encoded by libjpeg-turbo at
//       quality 90 with 4:2:0 chroma, as p0000.jpg ...
//   kivo_bench_thumbmaker make <folder>
//       makes the thumbnail of every .jpg in the folder into the
//       thumbnail box, as the catalog asks the maker for it (settings
//       from KIVO_HOME, as the program reads them)

#include "bench/BenchPhoto.h"
#include "bench/thumbnails/BenchMaker.h"
#include "contents/JpegCodec.h"
#include "contents/KvExamine.h"
#include "core/Useful_R.h"
#include "platform/ProfileFile.h"
#include "thumbnails/KvThumbnail.h"
#include "thumbnails/ThumbBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "kivo_bench_thumbmaker: %s\n", what);
  return 2;
}

// Encoding 12 MP photographs is slow: four at a time.
int MakeCorpus(const QString& folder, int width, int height, int count) {
  if (!QDir().mkpath(folder))
    return Fail("cannot make the folder");
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  std::vector<std::thread> encoders;
  for (int t = 0; t < 4; ++t)
    encoders.emplace_back([&] {
      for (int i = next++; i < count; i = next++) {
        const QByteArray jpeg = JpegCodec::Encode(Photo(width, height, i), 90);
        QFile file(QStringLiteral("%1/p%2.jpg").arg(folder).arg(i, 4, 10, QLatin1Char('0')));
        if (jpeg.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size())
          failed = true;
      }
    });
  for (std::thread& encoder : encoders)
    encoder.join();
  return failed ? Fail("cannot write the corpus") : 0;
}

int MakeAll(const QString& folder) {
  ProfileFile ini(GetIniPath());
  TKvExamine examine;
  TKvThumbnail maker;
  SetUpMaker(ini, examine, maker);
  maker.BoxWidth = ThumbBoxWidth;
  maker.BoxHeight = ThumbBoxHeight;
  const QStringList names = QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
  QImage box(ThumbBoxWidth, ThumbBoxHeight, QImage::Format_BGR888);
  quint64 checksum = 0;
  for (const QString& name : names) {
    box.fill(Qt::white);
    if (!maker.MakeThumbnail(box, folder + QLatin1Char('/') + name))
      return Fail("a thumbnail failed");
    checksum += box.constBits()[box.sizeInBytes() / 2];
  }
  std::printf("%lld thumbnails, checksum %llu\n", static_cast<long long>(names.size()),
              static_cast<unsigned long long>(checksum));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList a = app.arguments();
  if (a.size() == 6 && a[1] == QLatin1String("corpus"))
    return MakeCorpus(a[2], a[3].toInt(), a[4].toInt(), a[5].toInt());
  if (a.size() == 3 && a[1] == QLatin1String("make"))
    return MakeAll(a[2]);
  return Fail("usage: see the source");
}
