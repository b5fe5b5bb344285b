#pragma once
// TThumbnail turns one path into a small picture fitted into a box: a scaled
// image (JPEGs decoded reduced by DCT scaling, never at full size for a
// small box), a card with the first page of a text file, a card listing the
// first entries of a folder, the middle frame of a video, a snapshot of a
// web page, or a card of an MP3 file's tag.
//
// Every make returns false rather than throwing, and empties the working
// picture afterwards so a large source is not kept in memory.
//
// Threading: one instance keeps state across the steps of a make, so it is
// used by one thread at a time (callers that share one hold a lock around
// each make). Folder cards draw entry icons only on the UI thread, where
// the icon theme may be asked.

#include <QImage>
#include <QObject>
#include <QString>

class TThumbnail : public QObject {
  Q_OBJECT
public:
  explicit TThumbnail(QObject* owner = nullptr);

  int BoxWidth = 160;
  int BoxHeight = 120;
  // The source's natural size as the last make found it; 0 for kinds that
  // have none (folders, text, MP3 cards, document snapshots).
  int SourceWidth = 0;
  int SourceHeight = 0;
  // Look of text cards, 0..3 (see TextPatterns in the source).
  int TextPattern = 2;
  // Scale sources smaller than the box up to fill it (printing).
  bool Enlarge = false;

  bool MakeFolder(QImage& dest, const QString& path);
  bool MakeHtml(QImage& dest, const QString& path);
  bool MakeMedia(QImage& dest, const QString& path);
  bool MakeImage(QImage& dest, const QString& path);
  bool MakeText(QImage& dest, const QString& path);

  // Fits src into the box (x, y, w, h) of dest on a white ground, centred,
  // keeping the aspect ratio; dest becomes 24-bit.
  virtual bool FitBitmap(QImage& dest, int x, int y, int w, int h, const QImage& src);

  // The 160 x 120 folder picture that folder cards are drawn on.
  static const QImage& FolderPicture();

  // Text files are read up to this many bytes (a page needs far fewer).
  static constexpr qint64 MaxTextBytes = 256 * 1024;
  // Pictures and MP3 files above this are not read for a thumbnail.
  static constexpr qint64 MaxSourceBytes = qint64(512) * 1024 * 1024;
  // A JPEG's size is read from at most this much of its start (room for
  // large colour profiles before the frame header).
  static constexpr qint64 MaxJpegHeaderBytes = qint64(16) * 1024 * 1024;

protected:
  virtual bool DrawFolder(QImage& bitmap, const QString& path);
  virtual bool DrawHtml(QImage& bitmap, const QString& path);
  virtual bool DrawVideo(QImage& bitmap, const QString& path);
  virtual bool DrawMp3Tag(QImage& bitmap, const QString& path);
  virtual bool LoadPicture(QImage& bitmap, const QString& path);
  virtual bool DrawTextFile(QImage& bitmap, const QString& path);

private:
  template <typename Step>
  bool Make(QImage& dest, Step step);
  bool DecodeJpeg(const QString& path);

  QImage Work;
};
