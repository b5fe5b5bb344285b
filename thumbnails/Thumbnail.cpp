/*
 * Makes thumbnails in two stages: a drawing step fills Work with a picture or card, then FitBitmap
 * scales it into the top left box of dest. Make runs both stages for the public functions, clears
 * the source size first and releases Work at the end. The picture and video steps record the
 * source size, while the cards leave it at 0. The steps are virtual, so a subclass can replace one
 * and keep the sequence.
 */
#include "thumbnails/Thumbnail.h"

#include "contents/BitmapUtils.h"
#include "contents/BmpReader.h"
#include "contents/HtmlSnapshot.h"
#include "contents/JpegCodec.h"
#include "contents/MP3Info.h"
#include "contents/VideoFrame.h"
#include "core/Useful_R.h"
#include "platform/FileExtension.h"
#include "platform/FileName.h"
#include "platform/RegularFile.h"
#include "platform/ShellIcons.h"
#include "platform/TextCodec.h"
#include "platform/shell/FolderLister.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QThread>

#include <algorithm>
#include <array>

namespace {

struct TextLook {
  int scale;
  int charWidth;
  int lineHeight;
  int points;
  QRgb colour;
};

// Indexed by TextPattern. A larger scale draws a larger page that is then shrunk into the box, so
// more lines fit and the letters look smaller: in a box 120 high, pattern 0 gives 120 / 13 = 9
// lines and pattern 3 gives 480 / 13 = 36.
constexpr std::array<TextLook, 4> TextPatterns{{
    {1, 6, 13, 9, 0x808080},
    {2, 8, 17, 12, 0x000000},
    {2, 6, 13, 9, 0x000000},
    {4, 6, 13, 9, 0x000000},
}};

const QColor CardGray(0x80, 0x80, 0x80);

// Point sizes are meant at the 96 dpi the cards were always laid out for.
QFont CardFont(const QString& family, int points) {
  QFont font(family);
  // A pixel size keeps the text independent of the screen's resolution: 9 points become 9 * 96 /
  // 72 = 12 pixels.
  font.setPixelSize(points * 96 / 72);
  return font;
}

// A left/top/right/bottom rectangle, right and bottom outside it.
QRect Edges(int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); }

bool IsJpegExtension(const QString& ext) {
  return ext == QLatin1String(".jpg") || ext == QLatin1String(".jpe") || ext == QLatin1String(".jpeg");
}

// Without an application object the answer is false, so folder cards are then drawn without icons.
bool OnUiThread() {
  return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

QImage PaintFolderPicture() {
  QImage picture(160, 120, QImage::Format_BGR888);
  picture.fill(Qt::white);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor edge(0xC8, 0x9B, 0x3C);
  // The tab, then the body; the body's face stays light so the listed
  // names (y 26 to 111) read well on it.
  QPainterPath tab;
  tab.addRoundedRect(QRectF(6, 8, 56, 20), 4, 4);
  p.fillPath(tab, QColor(0xF2, 0xC9, 0x6B));
  p.setPen(QPen(edge, 1.5));
  p.drawPath(tab);
  QPainterPath body;
  // Drawn after the tab so that it covers the tab's lower part, from y 18 down.
  body.addRoundedRect(QRectF(4, 18, 152, 98), 5, 5);
  p.fillPath(body, QColor(0xFF, 0xF4, 0xD6));
  p.drawPath(body);
  p.fillRect(QRectF(8, 22, 144, 2), QColor(0xF2, 0xC9, 0x6B));
  return picture;
}

}  // namespace

TThumbnail::TThumbnail(QObject* owner) : QObject(owner) {}

const QImage& TThumbnail::FolderPicture() {
  // Painted at the first call; the language makes this initialisation happen once even when
  // threads arrive together. Cards are drawn on a copy.
  static const QImage picture = PaintFolderPicture();
  return picture;
}

// The source size is cleared before the step, so a card never shows the size of the previous
// picture. An exception, such as running out of memory while decoding, becomes false. After a
// false return the source size may already be set, so it counts only when the make succeeded.
template <typename Step>
bool TThumbnail::Make(QImage& dest, Step step) {
  SourceWidth = SourceHeight = 0;
  bool made = false;
  try {
    made = step() && FitBitmap(dest, 0, 0, BoxWidth, BoxHeight, Work);
  } catch (...) {
    made = false;
  }
  Work = QImage();
  return made;
}

bool TThumbnail::MakeFolder(QImage& dest, const QString& path) {
  return Make(dest, [&] { return DrawFolder(Work, path); });
}

bool TThumbnail::MakeHtml(QImage& dest, const QString& path) {
  return Make(dest, [&] { return DrawHtml(Work, path); });
}

bool TThumbnail::MakeText(QImage& dest, const QString& path) {
  return Make(dest, [&] { return DrawTextFile(Work, path); });
}

bool TThumbnail::MakeMedia(QImage& dest, const QString& path) {
  return Make(dest, [&] {
    // A file that gives no video frame falls through to the tag card, which accepts only the .mp3
    // extension and leaves the source size at 0.
    if (DrawVideo(Work, path)) {
      SourceWidth = Work.width();
      SourceHeight = Work.height();
      return true;
    }
    return DrawMp3Tag(Work, path);
  });
}

bool TThumbnail::MakeImage(QImage& dest, const QString& path) {
  return Make(dest, [&] {
    const QString ext = LowerExtension(path);
    if (ext == QLatin1String(".bmp")) {
      // A large file that is no bitmap is not read whole.
      if (!ReadRegularFilePrefix(path, 2).data.startsWith("BM"))
        return false;
      const RegularFileRead file = ReadRegularFile(path, MaxSourceBytes);
      if (file.result != RegularFileRead::Read || !BmpReader::Decode(file.data, Work))
        return false;
    } else if (IsJpegExtension(ext)) {
      // Returns past the size lines below, because Work holds the reduced picture here and
      // DecodeJpeg records the full size itself.
      return DecodeJpeg(path);
    } else if (!LoadPicture(Work, path)) {
      return false;
    }
    SourceWidth = Work.width();
    SourceHeight = Work.height();
    return true;
  });
}

bool TThumbnail::DecodeJpeg(const QString& path) {
  // The header first: a large file that is no JPEG, or one too large to
  // decode, is not read whole.
  const RegularFileRead head = ReadRegularFilePrefix(path, MaxJpegHeaderBytes);
  QSize full;
  if (head.result != RegularFileRead::Read || !JpegCodec::ReadSize(head.data, full) ||
      qint64(full.width()) * full.height() > JpegCodec::MaxPixels)
    return false;
  // A prefix shorter than the limit is already the whole file, so it is not read a second time.
  const RegularFileRead file = head.data.size() < MaxJpegHeaderBytes ? head : ReadRegularFile(path, MaxSourceBytes);
  if (file.result != RegularFileRead::Read)
    return false;
  const int orientation = JpegCodec::ReadOrientation(file.data);
  // EXIF orientations 5 to 8 swap width and height. A photograph stored as 4000 x 3000 with
  // orientation 6 is shown as 3000 x 4000, so for a 160 x 120 box the reduction is chosen against
  // 120 x 160, and the recorded size is swapped as well.
  const bool turned = orientation >= 5;
  // A turned photograph is stored on its side: its stored width becomes the
  // shown height, so the box is turned with it when choosing the reduction.
  const int scale = turned ? JpegCodec::ChooseScale(full.width(), full.height(), BoxHeight, BoxWidth)
                           : JpegCodec::ChooseScale(full.width(), full.height(), BoxWidth, BoxHeight);
  if (!JpegCodec::Decode(file.data, Work, scale))
    return false;
  // Turned after the reduced decode, so fewer pixels have to be moved than at full size.
  OrientByExif(Work, orientation);
  if (turned)
    full.transpose();
  SourceWidth = full.width();
  SourceHeight = full.height();
  return true;
}

// The box is first cut to what dest has room for, and an empty box or source returns false with
// dest untouched. It catches its own exceptions because it can also be called outside Make.
bool TThumbnail::FitBitmap(QImage& dest, int x, int y, int w, int h, const QImage& src) {
  w = std::min(w, dest.width() - x);
  h = std::min(h, dest.height() - y);
  if (w <= 0 || h <= 0 || src.width() <= 0 || src.height() <= 0)
    return false;
  int tw = src.width(), th = src.height();
  if (Enlarge || src.width() > w || src.height() > h) {
    // The smaller ratio decides, so both sides fit. A 1000 x 500 source in a 160 x 120 box gives
    // min(0.16, 0.24) = 0.16, hence 160 x 80, placed (120 - 80) / 2 = 20 pixels down. A source
    // that already fits keeps its size unless Enlarge is set.
    const float f = std::min(float(w) / float(src.width()), float(h) / float(src.height()));
    tw = int(float(src.width()) * f + 0.5f);
    th = int(float(src.height()) * f + 0.5f);
  }
  try {
    // Must come before the fill below, which counts on three bytes per pixel.
    if (dest.format() != QImage::Format_BGR888)
      dest = dest.convertToFormat(QImage::Format_BGR888);
    // The whole box is whitened, not just the margins, so nothing of an earlier picture in dest
    // shows around a smaller one.
    for (int row = y; row < y + h; ++row)
      std::fill_n(dest.scanLine(row) + 3 * x, 3 * w, uchar(255));
    Resample(dest, x + (w - tw) / 2, y + (h - th) / 2, tw, th, src, 0, 0, src.width(), src.height());
  } catch (...) {
    return false;
  }
  return true;
}

bool TThumbnail::DrawFolder(QImage& bitmap, const QString& path) {
  if (!FileName::IsFolder(path))
    return false;
  bitmap = FolderPicture().copy();
  // Sub-folders first, then files, each without regard to case.
  const FolderLister::Result listing = FolderLister::ReadFolder(path);
  QStringList folders, files;
  for (const FolderEntry& entry : listing.entries)
    (entry.isDir ? folders : files).append(entry.name);
  const auto byName = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; };
  std::sort(folders.begin(), folders.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  const QStringList names = folders + files;

  QPainter canvas(&bitmap);
  canvas.setPen(CardGray);
  // Off the UI thread the names keep the same 17 pixel indent, so the card's layout does not
  // depend on the thread.
  const bool icons = OnUiThread();
  const QString prefix = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
  // At most ten names are shown, in two columns of five rows.
  const int count = std::min<int>(int(names.size()), 10);
  int left = 12, top = 26;
  for (int i = 0; i < count; ++i) {
    if (i == 5)
      left = 81, top = 26;
    // A name on the left stops at 79 only if its row also has a name on the right. With 7 names,
    // the first two rows are split and the other three run on to 148.
    const int right = i < 5 && i + 5 < names.size() ? 79 : 148;
    const QRect rect = Edges(left, top, right, top + 17);
    DrawEllipsisText(canvas, rect, left + 17, FileName::Display(names[i]), top + 2);
    if (icons) {
      ShellIcons& shell = ShellIcons::Instance();
      canvas.drawPixmap(left, top, shell.Pixmap(shell.IconIndex(prefix + names[i]), false));
    }
    top += 17;
  }
  return true;
}

bool TThumbnail::DrawHtml(QImage& bitmap, const QString& path) { return HtmlThumbnail(bitmap, path); }

bool TThumbnail::DrawVideo(QImage& bitmap, const QString& path) { return VideoThumbnail(bitmap, path); }

bool TThumbnail::DrawMp3Tag(QImage& bitmap, const QString& path) {
  if (LowerExtension(path) != QLatin1String(".mp3"))
    return false;
  TMP3Info tag;
  tag.SetFilename(path);
  if (!tag.Valid())
    return false;
  const QStringList& genres = TMP3Info::Genres();
  // A track number of 255 and a genre outside the list leave their values blank, while the labels
  // are still drawn.
  const std::array<std::pair<QString, QString>, 7> rows{{
      {QStringLiteral("ﾀｲﾄﾙ名:"), tag.Title},
      {QStringLiteral("ｱｰﾃｨｽﾄ:"), tag.Artist},
      {QStringLiteral("ｱﾙﾊﾞﾑ名:"), tag.Album},
      {QStringLiteral("ﾄﾗｯｸNo:"), tag.TrackNo == 255 ? QString() : QString::number(tag.TrackNo)},
      {QStringLiteral("年号:"), tag.Year},
      {QStringLiteral("ｼﾞｬﾝﾙ"), tag.GenreID >= 0 && tag.GenreID < genres.size() ? genres[tag.GenreID] : QString()},
      {QStringLiteral("ｺﾒﾝﾄ:"), tag.Comment},
  }};
  // Made at the size of the box, so the fitting step does not have to shrink the text when dest
  // has room for the whole box.
  bitmap = QImage(BoxWidth, BoxHeight, QImage::Format_BGR888);
  if (bitmap.isNull())
    return false;
  bitmap.fill(Qt::white);
  QPainter canvas(&bitmap);
  canvas.setFont(CardFont(QStringLiteral("ＭＳ Ｐゴシック"), 9));
  canvas.setPen(CardGray);
  const int width = bitmap.width();
  for (int i = 0; i < 7; ++i) {
    // Row i needs a height of 13 * i + 16, so a low box loses its bottom rows: 60 pixels hold four
    // rows, since the fifth would need 68.
    if (bitmap.height() < 13 * i + 16)
      break;
    const int top = 13 * i + 2;
    DrawEllipsisText(canvas, Edges(2, top, width - 2, top + 12), 2, rows[i].first, top);
    DrawEllipsisText(canvas, Edges(56, top, width - 2, top + 12), 56, rows[i].second, top);
  }
  return true;
}

bool TThumbnail::LoadPicture(QImage& bitmap, const QString& path) {
  // Read into memory under the size limit and decoded from there by Qt, which recognises the
  // format from the data instead of the file name.
  const RegularFileRead file = ReadRegularFile(path, MaxSourceBytes);
  if (file.result != RegularFileRead::Read)
    return false;
  QImage picture;
  if (!picture.loadFromData(file.data))
    return false;
  bitmap = picture.convertToFormat(QImage::Format_BGR888);
  return !bitmap.isNull();
}

bool TThumbnail::DrawTextFile(QImage& bitmap, const QString& path) {
  // The clamp keeps a TextPattern set out of range from indexing past the table.
  const TextLook& look = TextPatterns[std::clamp(TextPattern, 0, 3)];
  const int width = BoxWidth * look.scale;
  const int height = BoxHeight * look.scale;
  const int lines = height / look.lineHeight;
  // Lines are cut to this many characters before any further work, so a very long line costs
  // little. Pattern 2 with a box 160 wide gives 320 / 6 + 2 = 55; the clip below trims what does
  // not fit.
  const int columns = width / look.charWidth + 2;
  const RegularFileRead file = ReadRegularFilePrefix(path, MaxTextBytes);
  if (file.result != RegularFileRead::Read || width <= 0 || height <= 0)
    return false;

  TextFormat format = TextCodec::Detect(file.data);
  const QString text = TextCodec::Decode(file.data, format, false);
  QStringList page;
  qsizetype at = 0;
  while (page.size() < lines && at < text.size()) {
    // The last line may lack a line feed and then runs to the end of the text. An empty file
    // yields no lines, and the result is a blank white card, not a failure.
    qsizetype end = text.indexOf(QLatin1Char('\n'), at);
    if (end < 0)
      end = text.size();
    QString line = text.mid(at, std::min<qsizetype>(end - at, columns));
    at = end + 1;
    // Tabs stop every four columns, counted on the line as cut.
    QString expanded;
    for (QChar c : line) {
      // A tab after two characters adds 4 - 2 = 2 spaces; one already on a stop adds a full four.
      if (c == QLatin1Char('\t'))
        expanded.append(QString(4 - int(expanded.size() % 4), QLatin1Char(' ')));
      else
        expanded.append(c);
    }
    page.append(expanded);
  }

  bitmap = QImage(width, height, QImage::Format_BGR888);
  if (bitmap.isNull())
    return false;
  bitmap.fill(Qt::white);
  QPainter canvas(&bitmap);
  canvas.setFont(CardFont(QStringLiteral("ＭＳ ゴシック"), look.points));
  canvas.setPen(QColor::fromRgb(look.colour));
  for (int i = 0; i < page.size(); ++i) {
    const int top = i * look.lineHeight + 2;
    const QRect clip = Edges(2, top, width - 2, top + look.lineHeight);
    canvas.save();
    canvas.setClipRect(clip);
    // The point given to drawText is the baseline, so the ascent is added to make the text start
    // at top.
    canvas.drawText(QPoint(2, top + canvas.fontMetrics().ascent()), page[i]);
    canvas.restore();
  }
  return true;
}
