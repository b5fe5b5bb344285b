#pragma once
// Font names stored in settings stay as the Windows names the program has
// always used; they are mapped onto the Japanese fonts installed here.

class SystemFonts {
public:
  static void InstallJapaneseSubstitutions();
};
