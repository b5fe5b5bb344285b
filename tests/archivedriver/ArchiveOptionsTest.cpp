/*
 * Pins the exact switch text that the option objects of a TArchiveControl produce for a command,
 * and the rules for their values. A table pairs a setup step, an options accessor and a command
 * with the expected string, and one loop runs each row on a new control. The text depends both on
 * the options object and on flags of the control itself, such as SilentMode, so setup has to
 * finish before GetSwitch is called. The other tests cover the OnSwitch hook, the limits on
 * compress levels, and copying with Assign.
 */
#include "archivedriver/ArchiveCtrls.h"
#include "platform/KvError.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The expected text is compared whole, so the order of switches and the trailing space count too.
struct SwitchCase {
  const char* what;
  std::function<void(TArchiveControl&)> setUp;
  // Returns the common base by reference, so one loop can serve every format; the reference points
  // into the control passed in.
  std::function<TArchiveOptions&(TArchiveControl&)> options;
  TCommandType command;
  const char* expected;
};

TArchiveOptions& OfLha(TArchiveControl& c) { return c.LhaOptions(); }
TArchiveOptions& OfCab(TArchiveControl& c) { return c.CabOptions(); }
TArchiveOptions& OfTar(TArchiveControl& c) { return c.TarOptions(); }
TArchiveOptions& OfArj(TArchiveControl& c) { return c.ArjOptions(); }
TArchiveOptions& OfRar(TArchiveControl& c) { return c.RarOptions(); }
TArchiveOptions& OfZip(TArchiveControl& c) { return c.ZipOptions(); }
// Leaves the control as constructed, so rows using it pin the default settings.
void Defaults(TArchiveControl&) {}

}  // namespace

TEST(ArchiveOptions, SwitchStringsByKindAndCommand) {
  // An empty expected string means that the format gives no switches for that command, as with
  // compress, SFX and delete for ARJ and RAR.
  const SwitchCase cases[] = {
      {"lzh worked example",
       [](TArchiveControl& c) {
         // Compared with the defaults row below, this setup adds -c1, -jyo, -p and -n.
         c.LhaOptions().ExtractOptions = AllExtractOptions;
         c.SilentMode = c.CheckAllPath = true;
       },
       OfLha, cmExtract, "e -+ -jf0 -jyc -x1 -c1 -jyo -a1 -p -l1 -n -gp0 "},
      {"lzh extract defaults", Defaults, OfLha, cmExtract, "e -+ -jf0 -jyc -x1 -a1 -l1 -gp0 "},
      {"lzh extract tolerant", [](TArchiveControl& c) { c.LhaOptions().IgnoreBrokenHeader = true; }, OfLha, cmExtract,
       "e -+ -jf0 -jyc -x1 -a1 -l1 -jc1 -gp0 "},
      {"lzh compress defaults", Defaults, OfLha, cmCompress, "u -jm2 -x1 -c1 -a1 -gp0 "},
      {"lzh compress lh7 recurse",
       [](TArchiveControl& c) {
         auto& o = c.LhaOptions();
         o.CompressType = ctLh7;
         // Assigning the set replaces the defaults instead of adding to them: -x1, -c1 and -a1
         // vanish and -r2 appears.
         o.CompressOptions = {coRecurse};
         o.ShortFileName = o.AdjustArcTime = true;
       },
       OfLha, cmCompress, "u -jm4 -r2 -ji1 -t1 -gp0 "},
      {"lzh compress file recurse",
       [](TArchiveControl& c) {
         c.LhaOptions().CompressType = ctLh0;
         c.LhaOptions().CompressOptions = {coRecurse};
         // Turns the recursion switch from the -r2 of the row above into -r1.
         c.LhaOptions().FileRecurseMode = true;
       },
       OfLha, cmCompress, "u -jm0 -r1 -gp0 "},
      {"lzh sfx default", Defaults, OfLha, cmMakeSfx, "s -+ -x1 -gw1 -gp0 "},
      {"lzh sfx win no dialog",
       [](TArchiveControl& c) {
         c.LhaOptions().SfxType = stWinSfxM;
         c.LhaOptions().SfxDialog = false;
       },
       OfLha, cmMakeSfx, "s -+ -x1 -jw4 -gp0 "},
      {"lzh sfx dos", [](TArchiveControl& c) { c.LhaOptions().SfxType = stDosSfx; }, OfLha, cmMakeSfx,
       "s -+ -x1 -gp0 "},
      {"lzh delete", [](TArchiveControl& c) { c.SilentMode = true; }, OfLha, cmDelete, "d -+ -p -n -gp0 "},
      {"lzh test", [](TArchiveControl& c) { c.LhaOptions().IgnoreBrokenHeader = true; }, OfLha, cmTest,
       "t -+ -jc1 -gp0 "},
      {"cab extract defaults", Defaults, OfCab, cmExtract, "-x -n "},
      {"cab extract flat overwrite multi",
       [](TArchiveControl& c) {
         // Without the default options the text gains -j, and -o takes the place of -n.
         c.CabOptions().ExtractOptions = {eoOverWrite};
         c.CabOptions().MultiVolume = true;
         c.SilentMode = true;
       },
       OfCab, cmExtract, "-x -j -o -k -i "},
      {"cab compress mszip", Defaults, OfCab, cmCompress, "-a -mz "},
      {"cab compress lzx volumes",
       [](TArchiveControl& c) {
         auto& o = c.CabOptions();
         // The type must come before the level, because a level set under the default MS-ZIP is
         // ignored and -ml:18 would not result.
         o.SetCompressType(ctLzx);
         o.SetCompressLevel(18);
         o.CompressOptions = {coRecurse};
         o.MultiVolume = o.ShortFileName = true;
       },
       OfCab, cmCompress, "-a -r -ml:18 -v:1423 -q "},
      {"cab compress stored", [](TArchiveControl& c) { c.CabOptions().SetCompressType(ctNoCompress); }, OfCab,
       cmCompress, "-a -ms "},
      {"cab sfx", Defaults, OfCab, cmMakeSfx, "-f "},
      {"cab delete", Defaults, OfCab, cmDelete, ""},
      {"cab test silent", [](TArchiveControl& c) { c.SilentMode = true; }, OfCab, cmTest, "-t -i "},
      {"tar extract defaults", Defaults, OfTar, cmExtract, "--use-directory=1 -x -f "},
      {"tar extract all",
       [](TArchiveControl& c) {
         // Emptying the set does not drop the directory switch but turns it into
         // --use-directory=0.
         c.TarOptions().ExtractOptions = {};
         c.SilentMode = c.CheckAllPath = true;
       },
       OfTar, cmExtract, "--use-directory=0 --display-dialog=0 --check-all-path=1 -q -x -f "},
      {"tar compress defaults", Defaults, OfTar, cmCompress, "--use-directory=1 -AH -z9 -r -f "},
      {"tar compress bzip2 gnu",
       [](TArchiveControl& c) {
         auto& o = c.TarOptions();
         o.CompressType = ctBZip2;
         // Tar levels start at 1, so 0 is raised and comes out as -B1.
         o.SetCompressLevel(0);
         o.GNUTarHeader = true;
         o.CompressOptions = {coOverWrite};
       },
       OfTar, cmCompress, "--use-directory=0 -B1 -g -c -f "},
      {"tar compress plain", [](TArchiveControl& c) { c.TarOptions().CompressType = ctTar; }, OfTar, cmCompress,
       "--use-directory=1 -AH -r -f "},
      {"tar delete", Defaults, OfTar, cmDelete, ""},
      {"arj extract defaults", Defaults, OfArj, cmExtract, "x -+ -jyc -u "},
      {"arj extract none",
       [](TArchiveControl& c) {
         c.ArjOptions().ExtractOptions = {};
         c.SilentMode = c.CheckAllPath = true;
       },
       OfArj, cmExtract, "x -+ -jyc -hj -u -a -i -p "},
      {"arj test", [](TArchiveControl& c) { c.SilentMode = true; }, OfArj, cmTest, "t -+ -i "},
      {"arj compress", Defaults, OfArj, cmCompress, ""},
      {"arj sfx", Defaults, OfArj, cmMakeSfx, ""},
      {"arj delete", Defaults, OfArj, cmDelete, ""},
      {"rar extract defaults", Defaults, OfRar, cmExtract, "-x -u "},
      {"rar extract flat overwrite", [](TArchiveControl& c) { c.RarOptions().ExtractOptions = {eoOverWrite}; }, OfRar,
       cmExtract, "-e -o "},
      {"rar test", Defaults, OfRar, cmTest, "-t "},
      {"rar compress", Defaults, OfRar, cmCompress, ""},
      {"rar sfx", Defaults, OfRar, cmMakeSfx, ""},
      {"rar delete", Defaults, OfRar, cmDelete, ""},
      {"zip extract defaults", Defaults, OfZip, cmExtract, "-x -C -n "},
      {"zip extract flat silent",
       [](TArchiveControl& c) {
         c.ZipOptions().ExtractOptions = {eoOverWrite};
         c.SilentMode = true;
       },
       OfZip, cmExtract, "-x -C -j -o --i "},
      {"zip compress defaults", Defaults, OfZip, cmCompress, "-S -6 "},
      {"zip compress level 0",
       [](TArchiveControl& c) {
         // Zip accepts 0 as a level of its own, hence -0 here where tar would give 1.
         c.ZipOptions().SetCompressLevel(0);
         c.ZipOptions().CompressOptions = {coRecurse};
       },
       OfZip, cmCompress, "-j -u -R -0 "},
      {"zip sfx", Defaults, OfZip, cmMakeSfx, "--sfx"},
      {"zip delete", Defaults, OfZip, cmDelete, "-d "},
      {"zip test", [](TArchiveControl& c) { c.SilentMode = true; }, OfZip, cmTest, "-t --i "},
  };
  for (const auto& c : cases) {
    // A new control for each row keeps one row's settings out of the next.
    TArchiveControl control;
    c.setUp(control);
    EXPECT_EQ(c.options(control).GetSwitch(c.command), QString::fromLatin1(c.expected)) << c.what;
  }
}

TEST(ArchiveOptions, OnSwitchHasTheLastWordEvenOnAnEmptySwitch) {
  TArchiveControl control;
  // The hook gets the finished text by reference, and what it leaves there is what GetSwitch
  // returns. RAR compress builds an empty text, yet the hook still runs and yields "[1:]".
  control.OnSwitch = [&](const TArchiveOptions* sender, TCommandType command, QString& text) {
    EXPECT_EQ(sender, &control.RarOptions());
    // The number is the enum value, so reordering TCommandType would break the expected 1 and 4.
    text = QStringLiteral("[%1:%2]").arg(int(command)).arg(text);
  };
  EXPECT_EQ(control.RarOptions().GetSwitch(cmCompress), QStringLiteral("[1:]"));
  EXPECT_EQ(control.RarOptions().GetSwitch(cmTest), QStringLiteral("[4:-t ]"));
}

TEST(ArchiveOptions, LevelRules) {
  TArchiveControl control;
  TCabOptions& cab = control.CabOptions();
  // Under MS-ZIP the write is dropped, not kept for later: after the switch to LZX the level still
  // reads 21, not 15.
  cab.SetCompressLevel(15);
  EXPECT_EQ(cab.CompressLevel(), 21);  // ignored with MS-ZIP
  cab.SetCompressType(ctLzx);
  EXPECT_EQ(cab.CompressLevel(), 21);
  // LZX levels stay within 15 to 21, so 30 reads back as 21 and 3 as 15.
  cab.SetCompressLevel(30);
  EXPECT_EQ(cab.CompressLevel(), 21);
  cab.SetCompressLevel(3);
  EXPECT_EQ(cab.CompressLevel(), 15);
  // Quantum is not taken: no exception is expected, and the type still reads LZX.
  cab.SetCompressType(ctQuantum);
  EXPECT_EQ(cab.CompressType(), ctLzx);

  // Tar keeps 1 to 9 and zip 0 to 9: 10 and 200 both end as 9, while 0 differs between them.
  const struct { int written, tar, zip; } levels[] = {{10, 9, 9}, {200, 9, 9}, {0, 1, 0}, {5, 5, 5}};
  for (const auto& l : levels) {
    TArchiveControl c;
    c.TarOptions().SetCompressLevel(l.written);
    c.ZipOptions().SetCompressLevel(l.written);
    EXPECT_EQ(c.TarOptions().CompressLevel(), l.tar) << l.written;
    EXPECT_EQ(c.ZipOptions().CompressLevel(), l.zip) << l.written;
  }
}

TEST(ArchiveOptions, AssignCopiesThroughTheRulesAndRefusesOtherClasses) {
  TArchiveControl a, b;
  a.CabOptions().SetCompressType(ctLzx);
  a.CabOptions().SetCompressLevel(17);
  a.CabOptions().MultiVolume = true;
  a.CabOptions().VolumeSize = 700;
  // The target still has MS-ZIP, so the type must arrive before the level, or 17 would be ignored
  // and 21 would remain.
  b.CabOptions().Assign(a.CabOptions());
  EXPECT_EQ(b.CabOptions().CompressType(), ctLzx);
  EXPECT_EQ(b.CabOptions().CompressLevel(), 17);
  // Comparing the switch text also covers the volume settings, which have no check of their own
  // here.
  EXPECT_EQ(b.CabOptions().GetSwitch(cmCompress), a.CabOptions().GetSwitch(cmCompress));

  a.LhaOptions().SfxType = stDosSfx;
  a.LhaOptions().IgnoreBrokenHeader = true;
  b.LhaOptions().Assign(a.LhaOptions());
  // Two commands are compared because SfxType shows in the SFX switch and IgnoreBrokenHeader in
  // the extract switch, as -jc1.
  EXPECT_EQ(b.LhaOptions().GetSwitch(cmMakeSfx), a.LhaOptions().GetSwitch(cmMakeSfx));
  EXPECT_EQ(b.LhaOptions().GetSwitch(cmExtract), a.LhaOptions().GetSwitch(cmExtract));

  // Both classes share a base, so this compiles; the mismatch is caught only at run time.
  EXPECT_THROW(b.ZipOptions().Assign(a.TarOptions()), KvError);
  // An options object cannot be built without an owner: null throws.
  EXPECT_THROW(TLhaOptions(nullptr), KvError);
}
