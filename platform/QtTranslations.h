#pragma once
// Qt's own texts in Japanese: the standard buttons of message boxes ("はい",
// "いいえ"), the file and input dialogs and the edit menus, as the rest of
// the program speaks Japanese. The translations come with the system's Qt.
// UI thread, once, after the application object exists.

class QtTranslations {
public:
  // False when the system has no Japanese translations of Qt.
  static bool InstallJapanese();
};
