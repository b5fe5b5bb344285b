/*
 * Checks how settings survive missing, overriding and extreme values in the ini file, and how the
 * slide show picks and times its steps. Settings go from the file through Load and back through
 * Save; FitTo then brings the window into a given screen. The slide show tests need no window: one
 * calls the search directly, the other runs the timer with a counting callback.
 */
#include "mainwindow/KivoSettings.h"
#include "mainwindow/SlideShow.h"

#include "platform/ProfileFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {
// Gives each test its own temporary home. Every call of Ini opens the same path in it, so nothing
// carries over between tests.
class KivoSettingsTest : public ::testing::Test {
protected:
  ProfileFile Ini() { return ProfileFile(home.file(QStringLiteral("kivo.ini"))); }
  TestSupport::TempHome home;
};
}  // namespace

// Goes from defaults through changed values to a second load. Some settings are read but never
// written back, so the test looks at the keys in the file as well as at the reloaded object.
TEST_F(KivoSettingsTest, AnEmptyFileGivesTheDefaultsAndSavingWritesOnlyTheWindowsKeys) {
  ProfileFile ini = Ini();
  TKivoSettings settings;
  settings.Load(ini);
  EXPECT_EQ(QRect(settings.Left, settings.Top, settings.Width, settings.Height), QRect(124, 102, 776, 536));
  EXPECT_EQ(settings.TreeWidth, 200);
  EXPECT_EQ(settings.ColumnsWidth, (std::array<int, 4>{194, 86, 142, 116}));
  EXPECT_EQ(settings.Modes.Width0, TWindowModes::kDefaultWidth0);
  EXPECT_EQ(settings.Style, ViewStyle::Details);
  EXPECT_EQ(settings.Mode, WindowMode::Vertical);
  EXPECT_EQ(settings.SlideTick, 3);
  EXPECT_TRUE(settings.LastAccess);

  settings.Width = 900;
  settings.TreeWidth = 250;
  settings.Modes.Height0 = 180;
  settings.Modes.ContentsView = false;
  settings.ToolCaption = false;
  settings.Style = ViewStyle::LargeIcons;
  settings.Mode = WindowMode::ContentsOnly;
  settings.LastFolder = QStringLiteral("/data/photos");
  // Changed only to prove that Save leaves it out: the key must be missing from the file, and the
  // second load must find it empty.
  settings.GrepExe = QStringLiteral("/opt/never-written");
  settings.Save(ini);

  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Window"), QStringLiteral("Width"), -1), 900);
  // The field is called Height0, but its key in the file has no digit.
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("ModeInfo"), QStringLiteral("Height"), -1), 180);
  EXPECT_FALSE(ini.ValueExists(QStringLiteral("Custom"), QStringLiteral("GrepExe")));
  EXPECT_FALSE(ini.ValueExists(QStringLiteral("Custom"), QStringLiteral("LastAccess")));
  EXPECT_FALSE(ini.ValueExists(QStringLiteral("Custom"), QStringLiteral("InitViewStyle")));
  TKivoSettings again;
  again.Load(ini);
  EXPECT_EQ(again.Width, 900);
  EXPECT_EQ(again.TreeWidth, 250);
  EXPECT_EQ(again.Modes.Height0, 180);
  EXPECT_FALSE(again.Modes.ContentsView);
  EXPECT_FALSE(again.ToolCaption);
  EXPECT_EQ(again.Style, ViewStyle::LargeIcons);
  EXPECT_EQ(again.Mode, WindowMode::Vertical);  // contents only is not started in
  EXPECT_EQ(again.LastFolder, QStringLiteral("/data/photos"));
  EXPECT_TRUE(again.GrepExe.isEmpty());
}

// Each setting has a stored last state and an Init key that disagrees with it. The Init value must
// win: ContentsView 1 with InitContentsView 0 gives false, and ViewStyle 0 with InitViewStyle 3
// gives Details.
TEST_F(KivoSettingsTest, StartOverridesWinOverTheLastState) {
  ProfileFile ini = Ini();
  ini.WriteString(QStringLiteral("ModeInfo"), QStringLiteral("ContentsView"), QStringLiteral("1"));
  ini.WriteString(QStringLiteral("ModeInfo"), QStringLiteral("InitContentsView"), QStringLiteral("0"));
  ini.WriteString(QStringLiteral("Custom"), QStringLiteral("ViewStyle"), QStringLiteral("0"));
  ini.WriteString(QStringLiteral("Custom"), QStringLiteral("InitViewStyle"), QStringLiteral("3"));
  TKivoSettings settings;
  settings.Load(ini);
  EXPECT_FALSE(settings.Modes.ContentsView);
  EXPECT_EQ(settings.Style, ViewStyle::Details);
}

// Sets one key at a time to an extreme value and checks the field after Load and FitTo. Too large
// a number is usually cut to a limit, while others fall back to the default.
TEST_F(KivoSettingsTest, HostileNumbersAreBroughtIntoTheirRanges) {
  const QRect screen(0, 0, 1366, 768);
  // The expected values depend on the screen and the defaults. Left at its maximum becomes 1366 -
  // 776 = 590, the last place where the default width fits. TreeWidth 500 is kept, but 776, the
  // full window width, falls back to 200. The dollar sign marks a hexadecimal number, so $7FFFFFFF
  // acts like 2147483647. Modes.Width0 stops at kMaxExtent and not at the screen width.
  // AutoViewStyle 1 becomes 2, so the stored number is not the enum value.
  const struct {
    const char* section;
    const char* key;
    const char* value;
    std::function<int(const TKivoSettings&)> field;
    int expected;
  } cases[] = {
      {"Window", "Width", "2147483647", [](const auto& s) { return s.Width; }, 1366},
      {"Window", "Width", "-2147483648", [](const auto& s) { return s.Width; }, 776},
      {"Window", "Width", "$7FFFFFFF", [](const auto& s) { return s.Width; }, 1366},
      {"Window", "Height", "2147483647", [](const auto& s) { return s.Height; }, 768},
      {"Window", "Height", "0", [](const auto& s) { return s.Height; }, 536},
      {"Window", "Left", "2147483647", [](const auto& s) { return s.Left; }, 1366 - 776},
      {"Window", "Left", "-2147483648", [](const auto& s) { return s.Left; }, 124},
      {"Window", "Top", "-5000", [](const auto& s) { return s.Top; }, 0},
      {"Window", "TreeWidth", "2147483647", [](const auto& s) { return s.TreeWidth; }, 200},
      {"Window", "TreeWidth", "776", [](const auto& s) { return s.TreeWidth; }, 200},
      {"Window", "TreeWidth", "5", [](const auto& s) { return s.TreeWidth; }, 200},
      {"Window", "TreeWidth", "500", [](const auto& s) { return s.TreeWidth; }, 500},
      {"Window", "State", "2147483647", [](const auto& s) { return s.State; }, 0},
      {"Window", "State", "-1", [](const auto& s) { return s.State; }, 0},
      {"Window", "State", "2", [](const auto& s) { return s.State; }, 2},
      {"Window", "ThumbHeight", "2147483647", [](const auto& s) { return s.ThumbHeight; }, 768},
      {"FileList", "ColumnsWidth0", "2147483647", [](const auto& s) { return s.ColumnsWidth[0]; }, 1366},
      {"FileList", "ColumnsWidth3", "-2147483648", [](const auto& s) { return s.ColumnsWidth[3]; }, 0},
      {"ModeInfo", "Width0", "2147483647", [](const auto& s) { return s.Modes.Width0; }, TKivoSettings::kMaxExtent},
      {"ModeInfo", "Height", "-2147483648", [](const auto& s) { return s.Modes.Height0; }, 0},
      {"Custom", "ArcHeight", "2147483647", [](const auto& s) { return s.ArcHeight; }, 768},
      {"Custom", "ViewStyle", "2147483647", [](const auto& s) { return int(s.Style); }, 3},
      {"Custom", "InitViewStyle", "-1", [](const auto& s) { return int(s.Style); }, 3},
      {"Custom", "WindowMode", "-2147483648", [](const auto& s) { return int(s.Mode); }, 1},
      {"Custom", "SlideTick", "2147483647", [](const auto& s) { return s.SlideTick; }, 3600},
      {"Custom", "SlideTick", "0", [](const auto& s) { return s.SlideTick; }, 3},
      {"Thumbnail", "AutoViewStyle", "2147483647", [](const auto& s) { return int(s.AutoViewStyle); }, 1},
      {"Thumbnail", "AutoViewStyle", "1", [](const auto& s) { return int(s.AutoViewStyle); }, 2},
  };
  for (const auto& c : cases) {
    const QString file = home.file(QStringLiteral("hostile.ini"));
    // All cases share one file name. Removing the file leaves only the current key in it, with
    // every other setting at its default.
    QFile::remove(file);
    ProfileFile ini(file);
    ini.WriteString(QString::fromLatin1(c.section), QString::fromLatin1(c.key), QString::fromLatin1(c.value));
    TKivoSettings settings;
    settings.Load(ini);
    settings.FitTo(screen);
    EXPECT_EQ(c.field(settings), c.expected) << c.section << " " << c.key << "=" << c.value;
    // The whole window must fit whichever key was extreme. A width of 1366 fits only if Left moves
    // from its default 124 to 0.
    EXPECT_TRUE(screen.contains(QRect(settings.Left, settings.Top, settings.Width, settings.Height)))
        << c.key << "=" << c.value;
  }
}

// The search starts after the given index, wraps at the count and tries the starting item last.
// From 0 it passes over 1 and 2 and finds 3; from 3 it wraps to 0. An index of -1 means no current
// item, and -1 comes back when nothing can be shown or the list is empty.
TEST(SlideShow, TheNextSlideSkipsItemsWithoutViewerAndWraps) {
  const QList<bool> showable = {true, false, false, true};
  const auto has = [&](int i) { return showable[i]; };
  EXPECT_EQ(TSlideShow::NextSlide(3, 4, has), 0);
  EXPECT_EQ(TSlideShow::NextSlide(0, 4, has), 3);
  EXPECT_EQ(TSlideShow::NextSlide(-1, 4, has), 0);
  EXPECT_EQ(TSlideShow::NextSlide(1, 4, [](int i) { return i == 1; }), 1);  // itself, last
  EXPECT_EQ(TSlideShow::NextSlide(0, 4, [](int) { return false; }), -1);
  EXPECT_EQ(TSlideShow::NextSlide(-1, 0, has), -1);
}

// The callback's result decides whether the show goes on. With last = 3 it returns true for steps
// 1 to 3 and false on the fourth, so the count ends at last + 1.
TEST(SlideShow, StepsOnEveryTickUntilNothingIsLeftOrItIsStopped) {
  int steps = 0;
  int last = 3;
  TSlideShow show([&] { return ++steps <= last; });
  show.Start(std::chrono::milliseconds(5));
  EXPECT_EQ(steps, 1);  // the first step is taken at once
  ASSERT_TRUE(QTest::qWaitFor([&] { return !show.IsRunning(); }, 2000));
  EXPECT_EQ(steps, last + 1);

  // The callback holds both variables by reference, so resetting them prepares the same object for
  // another run. The high limit makes sure that Stop ends this run and not the callback.
  steps = 0;
  last = 1000;
  show.Start(std::chrono::milliseconds(5));
  ASSERT_TRUE(QTest::qWaitFor([&] { return steps >= 3; }, 2000));
  show.Stop();
  const int stopped = steps;
  // The wait keeps the event loop running for 50 ms, about ten ticks, so a timer still active
  // would be noticed.
  EXPECT_FALSE(QTest::qWaitFor([&] { return steps != stopped; }, 50));
}
