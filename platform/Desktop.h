#pragma once
// The desktop's wallpaper setting. Asks the running desktop (GNOME, Cinnamon,
// MATE, Xfce, KDE Plasma) or feh to show a picture file; the answer is false
// when none of them takes it. UI thread; each call waits for the desktop's
// tool with a time-out.

#include <QString>

class Desktop {
public:
  static bool SetWallpaper(const QString& imagePath);
};
