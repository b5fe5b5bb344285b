#pragma once
// TKvThumbnail is the thumbnail maker the program uses: it picks the kind of
// thumbnail from the contents classifier and loads the picture formats it
// has no fast path for through the classifier's picture loader (which also
// reads the plug-in formats). Without a classifier nothing is made.
//
// Threading: as TThumbnail; the classifier's loader is used by the thread
// that makes, so a maker shared between threads needs one lock around each
// make.

#include "thumbnails/Thumbnail.h"

#include <memory>

class ProfileFile;
class TPlugIn;
class TKvExamine;

class TKvThumbnail : public TThumbnail {
  Q_OBJECT
public:
  explicit TKvThumbnail(QObject* owner = nullptr);
  ~TKvThumbnail() override;

  // Not owned.
  TKvExamine* Examine = nullptr;

  // The one entry point: dest is sized by the caller (at least the box);
  // the thumbnail is drawn at (0, 0).
  bool MakeThumbnail(QImage& dest, const QString& path);
  // [Thumbnail] TxtPtn, 0..3; anything else is the default 2.
  void ReadSettings(ProfileFile& ini);

protected:
  bool LoadPicture(QImage& bitmap, const QString& path) override;

private:
  // The classifier's loader serves the UI thread; the maker may run on a
  // worker, so it reads with a loader of its own (same plug-in folder).
  std::unique_ptr<TPlugIn> FPlugIn;
};
