#pragma once
// The quiet times after which the controls tell their owner about a
// selection: the tree's list-follow delay and the list's focus-change
// delay. Pure logic, so the rules are tested without waiting.

class ShellTimings {
public:
  // Tree: a mouse choice follows at once (0). A keyboard move follows after
  // 500 ms while a key is held down, 400 ms after the key is released, and
  // 200 ms after release for nodes deeper than level 2.
  static int TreeFollowDelay(bool byMouse, bool keyHeld, int level);
  // List: 50 ms; 500 ms while a key is held down in the list; 200 ms once
  // the key is released.
  static int ListFocusDelay(bool keyHeld, bool keyJustReleased);
};
