#pragma once
// TMP3Info reads and writes the ID3v1 tag at the end of an MP3 file (with
// the track byte of ID3v1.1), on TagLib's tag layout and genre names.
// TrackNo 255 means "no track"; GenreID 255 means "no genre". Text is read
// as UTF-8, else as Shift-JIS (older Japanese files), else Latin-1, and is
// written in the system code page, each field cut to its bytes on a
// character boundary.
//
// Save never edits the file in place: the audio and the new tag go to a
// copy through the checked writer, which replaces the original only when
// every byte is on disk, so a full disk or a failing write leaves the file
// as it was. A read-only file is refused.
//
// Threading: pure logic, any thread; one object per thread.

#include <QByteArray>
#include <QString>
#include <QStringList>

class TMP3Info {
public:
  // Reads the tag of path (Valid is false without one). Only a regular file
  // is read.
  void SetFilename(const QString& path);
  QString Filename() const { return FFilename; }

  QString Title;
  QString Artist;
  QString Album;
  QString Year;
  QString Comment;
  int TrackNo = 255;
  int GenreID = 12;

  bool Valid() const { return FValid; }
  // Writes the fields as the tag of Filename; sets Saved.
  bool Save();
  bool Saved() const { return FSaved; }
  // errno of the last failed Save, 0 when none.
  int Error() const { return FError; }

  // The genre names, indexed by GenreID.
  static const QStringList& Genres();

  // The 128-byte tag of the fields, and the fields of one ("TAG" first);
  // false when tag is no ID3v1 tag.
  QByteArray Render() const;
  bool Parse(const QByteArray& tag);

  static constexpr int TagSize = 128;

private:
  QString FFilename;
  bool FValid = false;
  bool FSaved = false;
  int FError = 0;
};
