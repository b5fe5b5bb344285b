#pragma once
// The rule by which a folder is switched to the thumbnail style by itself:
// more than 70 % of its items are of the kinds chosen in the settings
// ([Thumbnail] AutoImage, AutoText, AutoMovie, AutoHtml; folders counted in
// the total unless IncludeDir is off). Pure logic; any thread.

#include <QList>
#include <QString>

class ProfileFile;
class TKvExamine;

struct TAutoThumbnail {
  bool Enabled = false;  // [Thumbnail] AutoThumbnail
  bool IncludeDir = true;
  bool Image = true;
  bool Text = false;
  bool Movie = false;
  bool Html = false;

  void ReadSettings(ProfileFile& ini);
  // paths and folders side by side: each item and whether it is a folder.
  bool Qualifies(const TKvExamine& examine, const QStringList& paths, const QList<bool>& folders) const;
};
