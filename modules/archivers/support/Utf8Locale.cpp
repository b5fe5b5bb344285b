/*
 * Installs the locale only if newlocale succeeds; the destructor switches back before freeing it.
 */
#include "modules/archivers/support/Utf8Locale.h"

namespace arc {

Utf8Locale::Utf8Locale() {
  locale_ = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  if (locale_)
    previous_ = uselocale(locale_);
}

Utf8Locale::~Utf8Locale() {
  if (!locale_)
    return;
  uselocale(previous_);
  freelocale(locale_);
}

}  // namespace arc
