#pragma once
// Switches the calling thread to a UTF-8 character locale for its lifetime,
// so that libarchive converts entry names to and from UTF-8 (the system code
// page) whatever locale the host process runs in. Per thread; the process
// locale is untouched.

#include <locale.h>

namespace arc {

class Utf8Locale {
public:
  Utf8Locale();
  ~Utf8Locale();
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;

private:
  locale_t locale_ = nullptr;
  locale_t previous_ = nullptr;
};

}  // namespace arc
