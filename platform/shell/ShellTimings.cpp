/*
 * Turns input state into milliseconds; the first matching test wins, so a mouse choice outranks a
 * held key.
 */
#include "platform/shell/ShellTimings.h"

int ShellTimings::TreeFollowDelay(bool byMouse, bool keyHeld, int level) {
  if (byMouse)
    return 0;
  if (keyHeld)
    return 500;
  return level > 2 ? 200 : 400;
}

int ShellTimings::ListFocusDelay(bool keyHeld, bool keyJustReleased) {
  if (keyHeld)
    return 500;
  return keyJustReleased ? 200 : 50;
}
