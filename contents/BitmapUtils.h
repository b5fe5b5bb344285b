#pragma once
// Image operations shared by the viewers, the image box, the slide show,
// image conversion and thumbnail printing: geometry, pixel effects, colour
// reduction and BMP/JPEG/PNG files. The outputs that belong to the user
// interface (clipboard, wallpaper, printing) are in BitmapOutput.h.
//
// Bitmaps are QImage; "24-bit" is QImage::Format_BGR888. Every function works
// on the images it is given and may be called from any thread.

#include <QImage>
#include <QRect>
#include <QString>

// Rotation types of Rotate.
enum : int {
  rt270 = 0,  // 270 degrees clockwise
  rt90 = 1,   // 90 degrees clockwise
  rt180 = 2,
  rtMirror = 3,  // left-right
  rtFlip = 4,    // top-bottom
};

// Rotates or flips bitmap in place. Throws KvError "Bitmap Size Error" for an
// empty bitmap, "Illegal Bitmap" for a pixel size it cannot move and
// "Error RotateType" for a type outside 0..4.
void Rotate(QImage& bitmap, int rotateType);
// Turns a decoded photograph as its EXIF orientation (2..8) says, so one
// taken sideways shows upright; other values leave it as it is.
void OrientByExif(QImage& bitmap, int orientation);

// Scales src into dest so that it fits maxWidth x maxHeight, keeping the
// aspect ratio (enlarges too).
void FitInto(QImage& dest, const QImage& src, int maxWidth, int maxHeight);

// Scales src into dest by percent.
void ScaleBy(QImage& dest, const QImage& src, float percent);

// Copies the source rectangle into the destination rectangle: a plain
// stretch when enlarging in both directions, otherwise bounded area
// averaging (at most 16 samples per pixel) and dest becomes 24-bit.
void Resample(QImage& dest, int dx, int dy, int dw, int dh, const QImage& src, int sx, int sy, int sw, int sh);

// Pixel effects; each makes the bitmap 24-bit first.
void Monochrome(QImage& bitmap);
void Grayscale(QImage& bitmap);
void Sepia(QImage& bitmap);
void Negative(QImage& bitmap);

// Converts to a palette bitmap: depth 0 = 1 bit (two colours), 1 = 4 bits
// (16 colours), 2 = 8 bits (256 colours). Other depths leave it as it is.
void ReduceColors(QImage& bitmap, int depth);

// Savers: the file is written to a temporary file and renamed over path, so
// a failure (result false) leaves an existing file as it was.
bool SaveBmp(const QImage& bitmap, const QString& path);
bool SaveJpeg(const QImage& bitmap, const QString& path, int quality);
bool SavePng(const QImage& bitmap, const QString& path);

// Encoders to memory, used by the savers and by callers that keep the bytes
// (catalog thumbnails, the edit dialog's JPEG preview). Empty on failure.
QByteArray EncodeBmp(const QImage& bitmap);
QByteArray EncodeJpeg(const QImage& bitmap, int quality);
QByteArray EncodePng(const QImage& bitmap);
