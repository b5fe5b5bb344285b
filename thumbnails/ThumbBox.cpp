/*
 * Loads the process-wide thumbnail box size from the settings, with 160 x 120 as defaults.
 */
#include "thumbnails/ThumbBox.h"

#include "platform/ProfileFile.h"

void ReadThumbBoxSettings(ProfileFile& ini) {
  ThumbBoxWidth = ini.ReadInteger(QStringLiteral("Thumbnail"), QStringLiteral("Width"), 160);
  ThumbBoxHeight = ini.ReadInteger(QStringLiteral("Thumbnail"), QStringLiteral("Height"), 120);
}
