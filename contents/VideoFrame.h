#pragma once
// One picture of a video for thumbnails: the frame in the middle of the
// film, at the film's own size, as a 24-bit bitmap.
//
// Threading: any thread (it decodes, so not the user-interface thread).

#include <QImage>
#include <QString>

bool CaptureVideoFrame(QImage& bitmap, const QString& fileName);
// CaptureVideoFrame for video files only.
bool VideoThumbnail(QImage& bitmap, const QString& fileName);
