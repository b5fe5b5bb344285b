#pragma once
// The thumbnail maker of the thumbnail benchmarks, set up as the program
// sets it up from its settings: the box size, and the built-in decoders
// only (no plug-ins).

#include "contents/KvExamine.h"
#include "contents/TSPlug.h"
#include "platform/ProfileFile.h"
#include "thumbnails/KvThumbnail.h"
#include "thumbnails/ThumbBox.h"

inline void SetUpMaker(ProfileFile& ini, TKvExamine& examine, TKvThumbnail& maker) {
  ReadThumbBoxSettings(ini);
  examine.PlugIn()->AutoSusie = false;
  examine.ReadSettings(ini);
  maker.ReadSettings(ini);
  maker.Examine = &examine;
}
