/*
 * Reads which kinds of file count towards the automatic thumbnail style, then weighs a folder's
 * items against that choice; Qualifies does not look at Enabled.
 */
#include "thumbnails/AutoThumbnail.h"

#include "contents/HtmlSnapshot.h"
#include "contents/KvExamine.h"
#include "contents/MediaType.h"
#include "platform/ProfileFile.h"

void TAutoThumbnail::ReadSettings(ProfileFile& ini) {
  const QString section = QStringLiteral("Thumbnail");
  Enabled = ini.ReadBool(section, QStringLiteral("AutoThumbnail"), false);
  IncludeDir = ini.ReadBool(section, QStringLiteral("IncludeDir"), true);
  Image = ini.ReadBool(section, QStringLiteral("AutoImage"), true);
  Text = ini.ReadBool(section, QStringLiteral("AutoText"), false);
  Movie = ini.ReadBool(section, QStringLiteral("AutoMovie"), false);
  Html = ini.ReadBool(section, QStringLiteral("AutoHtml"), false);
}

bool TAutoThumbnail::Qualifies(const TKvExamine& examine, const QStringList& paths, const QList<bool>& folders) const {
  int count = 0, total = 0;
  for (qsizetype i = 0; i < paths.size(); ++i) {
    // Items beyond the end of folders are taken as files.
    const bool folder = i < folders.size() && folders[i];
    if (folder) {
      // A folder can only raise the total, which makes the share harder to reach.
      total += IncludeDir;
      continue;
    }
    ++total;
    // A folder whose name ends like a picture's is still a folder.
    switch (examine.Classify(paths[i])) {
      case ckImage: count += Image; break;
      case ckText: count += Text; break;
      case ckMedia: count += Movie && IsVideoFile(paths[i]); break;
      case ckHtml: count += Html && IsHtmlFile(paths[i]); break;
      default: break;
    }
  }
  // The limit is cut to a whole number and must be exceeded: of 10 items 8 are needed, of 3 all 3.
  // An empty folder gives 0 > 0 and does not qualify.
  return count > int(double(total) / 10 * 7);
}
