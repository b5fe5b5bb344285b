/*
 * Builds the switch text of six archive kinds from their option fields. GetSwitch calls the kind's
 * BuildSwitch, which joins pieces in a fixed order through AppendPiece, and then hands the
 * finished text to the control's OnSwitch if one is set. Silent and CheckAll are read from the
 * control during the build, so a text reflects the control's state at that call. Assign copies
 * option values between objects of one class and leaves the owning control alone.
 */
#include "archivedriver/ArchiveOptions.h"

#include "archivedriver/ArchiveCtrls.h"
#include "platform/KvError.h"

#include <typeinfo>

namespace {

// Returns source as a T after two checks. The cast alone would also accept a class derived from T,
// so typeid demands that both objects have the same dynamic type. The callers use it before
// copying a field, so a refused Assign leaves its target unchanged.
template <typename T>
const T& SameClass(const TArchiveOptions& target, const TArchiveOptions& source) {
  const T* typed = dynamic_cast<const T*>(&source);
  if (!typed || typeid(source) != typeid(target))
    throw KvError(QStringLiteral("Cannot assign a %1 to a %2")
                      .arg(QString::fromLatin1(typeid(source).name()), QString::fromLatin1(typeid(target).name())));
  return *typed;
}

QString S(const char* text) { return QString::fromLatin1(text); }

}  // namespace

// The control is kept as a plain pointer and dereferenced in GetSwitch, Silent and CheckAll, so it
// must outlive this object.
TArchiveOptions::TArchiveOptions(TArchiveControl* control) : FControl(control) {
  if (!control)
    throw KvError(QStringLiteral("Owner パラメータが不正です"));
}

QString TArchiveOptions::GetSwitch(TCommandType command) const {
  QString result = BuildSwitch(command);
  if (FControl->OnSwitch)
    FControl->OnSwitch(this, command, result);
  return result;
}

// The trailing space of one piece serves as the separator of the next: "u " plus "-x1" gives "u
// -x1 ", with no double space. An empty piece still adds a space, so callers skip the call when an
// option adds nothing.
void TArchiveOptions::AppendPiece(QString& text, const QString& piece) {
  if (!text.isEmpty() && !text.endsWith(QLatin1Char(' ')))
    text += QLatin1Char(' ');
  text += piece;
  if (!piece.endsWith(QLatin1Char(' ')))
    text += QLatin1Char(' ');
}

bool TArchiveOptions::Silent() const { return FControl->SilentMode; }
bool TArchiveOptions::CheckAll() const { return FControl->CheckAllPath; }

// LZH

void TLhaOptions::Assign(const TArchiveOptions& source) {
  const auto& s = SameClass<TLhaOptions>(*this, source);
  AdjustArcTime = s.AdjustArcTime;
  CompressType = s.CompressType;
  CompressOptions = s.CompressOptions;
  ExtractOptions = s.ExtractOptions;
  FileRecurseMode = s.FileRecurseMode;
  IgnoreBrokenHeader = s.IgnoreBrokenHeader;
  SfxDialog = s.SfxDialog;
  SfxType = s.SfxType;
  ShortFileName = s.ShortFileName;
}

// With the default options and neither silent mode nor path checking, extraction gives "e -+ -jf0
// -jyc -x1 -a1 -l1 -gp0 ". The command letter is the first piece of each case.
QString TLhaOptions::BuildSwitch(TCommandType command) const {
  QString r;
  switch (command) {
    case cmExtract:
      AppendPiece(r, S("e -+ -jf0 -jyc"));
      if (ExtractOptions.Has(eoIncludeDir))
        AppendPiece(r, S("-x1"));
      if (ExtractOptions.Has(eoOverWrite))
        AppendPiece(r, S("-c1 -jyo"));
      if (ExtractOptions.Has(eoIncludeHidden))
        AppendPiece(r, S("-a1"));
      if (CheckAll())
        AppendPiece(r, S("-p"));
      AppendPiece(r, S("-l1"));
      if (IgnoreBrokenHeader)
        AppendPiece(r, S("-jc1"));
      break;
    case cmCompress: {
      AppendPiece(r, S("u"));
      // Indexed by the value of TLhaCompressType, so both must keep the same order: ctLh5 is 2 and
      // picks "-jm2". A value outside the enumeration would read past the table.
      static const char* const methods[] = {"-jm0", "-jm1", "-jm2", "-jm3", "-jm4"};
      AppendPiece(r, S(methods[CompressType]));
      if (CompressOptions.Has(coIncludeDir))
        AppendPiece(r, S("-x1"));
      if (CompressOptions.Has(coOverWrite))
        AppendPiece(r, S("-c1"));
      if (CompressOptions.Has(coIncludeHidden))
        AppendPiece(r, S("-a1"));
      // FileRecurseMode only chooses between the two forms; without coRecurse it has no effect.
      if (CompressOptions.Has(coRecurse))
        AppendPiece(r, S(FileRecurseMode ? "-r1" : "-r2"));
      if (ShortFileName)
        AppendPiece(r, S("-ji1"));
      if (AdjustArcTime)
        AppendPiece(r, S("-t1"));
      break;
    }
    case cmMakeSfx:
      AppendPiece(r, S("s -+ -x1"));
      // SfxDialog picks the odd or even number of a pair, while stDosSfx adds no switch and so
      // ignores it.
      switch (SfxType) {
        case stDosSfx: break;
        case stWinSfx: AppendPiece(r, S(SfxDialog ? "-jw1" : "-jw2")); break;
        case stWinSfxM: AppendPiece(r, S(SfxDialog ? "-jw3" : "-jw4")); break;
        case stWinSfx32: AppendPiece(r, S(SfxDialog ? "-gw1" : "-gw2")); break;
        case stWinSfx32M: AppendPiece(r, S(SfxDialog ? "-gw3" : "-gw4")); break;
      }
      break;
    case cmDelete:
      AppendPiece(r, S("d"));
      AppendPiece(r, S("-+ -p"));
      if (AdjustArcTime)
        AppendPiece(r, S("-t1"));
      break;
    case cmTest:
      AppendPiece(r, S("t"));
      AppendPiece(r, S("-+"));
      if (IgnoreBrokenHeader)
        AppendPiece(r, S("-jc1"));
      break;
  }
  // Placed after the switch statement so that all five commands get "-gp0", and "-n" before it in
  // silent mode.
  if (Silent())
    AppendPiece(r, S("-n"));
  AppendPiece(r, S("-gp0"));
  return r;
}

// CAB

void TCabOptions::SetCompressType(TCabCompressType type) {
  // A refused type leaves both the stored type and the level as they were.
  if (type == ctQuantum)
    return;
  FCompressType = type;
  SetCompressLevel(FCompressLevel);
}

void TCabOptions::SetCompressLevel(int level) {
  switch (FCompressType) {
    // A level of 9 becomes 15 and 30 becomes 21, so the number after "-ml:" stays within 15 to 21.
    case ctLzx: FCompressLevel = qBound(15, level, 21); break;
    case ctQuantum: FCompressLevel = qBound(1, level, 7); break;
    // The stored level is left alone, so one chosen under LZX survives a change to MS-ZIP and
    // back.
    case ctMsZip:
    case ctNoCompress: break;
  }
}

void TCabOptions::Assign(const TArchiveOptions& source) {
  const auto& s = SameClass<TCabOptions>(*this, source);
  MultiVolume = s.MultiVolume;
  VolumeSize = s.VolumeSize;
  // The type goes first because SetCompressLevel judges a level by the type already stored. The
  // other way round, an LZX level of 18 copied into an MS-ZIP target would be ignored.
  SetCompressType(s.FCompressType);
  SetCompressLevel(s.FCompressLevel);
  CompressOptions = s.CompressOptions;
  ExtractOptions = s.ExtractOptions;
  ShortFileName = s.ShortFileName;
}

QString TCabOptions::BuildSwitch(TCommandType command) const {
  QString r;
  switch (command) {
    case cmExtract:
      AppendPiece(r, S("-x"));
      if (!ExtractOptions.Has(eoIncludeDir))
        AppendPiece(r, S("-j"));
      // One of the two is sent on each extraction, so the overwrite choice is explicit rather than
      // left to the module.
      AppendPiece(r, S(ExtractOptions.Has(eoOverWrite) ? "-o" : "-n"));
      if (MultiVolume)
        AppendPiece(r, S("-k"));
      break;
    case cmCompress:
      AppendPiece(r, S("-a"));
      if (CompressOptions.Has(coRecurse))
        AppendPiece(r, S("-r"));
      switch (FCompressType) {
        case ctMsZip: AppendPiece(r, S("-mz")); break;
        // The number is joined on before AppendPiece sees it, which keeps a space from splitting
        // the switch: level 21 gives "-ml:21 ".
        case ctLzx: AppendPiece(r, S("-ml:") + QString::number(FCompressLevel)); break;
        case ctNoCompress: AppendPiece(r, S("-ms")); break;
        case ctQuantum: break;
      }
      if (MultiVolume)
        AppendPiece(r, S("-v:") + QString::number(VolumeSize));
      if (ShortFileName)
        AppendPiece(r, S("-q"));
      break;
    case cmMakeSfx: AppendPiece(r, S("-f")); break;
    // Adds no command switch, so the result is empty, or "-i " alone in silent mode.
    case cmDelete: break;
    case cmTest: AppendPiece(r, S("-t")); break;
  }
  if (Silent())
    AppendPiece(r, S("-i"));
  return r;
}

// TAR

void TTarOptions::SetCompressLevel(int level) {
  if (level == FCompressLevel)
    return;
  // 12 becomes 9 and 0 becomes 1, while 1 to 9 are stored as given.
  FCompressLevel = level >= 10 ? 9 : level == 0 ? 1 : level;
}

void TTarOptions::Assign(const TArchiveOptions& source) {
  const auto& s = SameClass<TTarOptions>(*this, source);
  SetCompressLevel(s.FCompressLevel);
  CompressType = s.CompressType;
  CompressOptions = s.CompressOptions;
  ExtractOptions = s.ExtractOptions;
  GNUTarHeader = s.GNUTarHeader;
}

// Only extraction and compression produce text; the other commands return an empty string even in
// silent mode. The default options compress with "--use-directory=1 -AH -z9 -r -f ".
QString TTarOptions::BuildSwitch(TCommandType command) const {
  QString r;
  if (command == cmExtract) {
    AppendPiece(r, S(ExtractOptions.Has(eoIncludeDir) ? "--use-directory=1" : "--use-directory=0"));
    if (Silent())
      AppendPiece(r, S("--display-dialog=0"));
    if (CheckAll())
      AppendPiece(r, S("--check-all-path=1"));
    if (!ExtractOptions.Has(eoOverWrite))
      AppendPiece(r, S("-q"));
    AppendPiece(r, S("-x -f"));
  } else if (command == cmCompress) {
    AppendPiece(r, S(CompressOptions.Has(coIncludeDir) ? "--use-directory=1" : "--use-directory=0"));
    if (Silent())
      AppendPiece(r, S("--display-dialog=0"));
    if (CompressOptions.Has(coIncludeHidden))
      AppendPiece(r, S("-AH"));
    // The level is attached to the method's switch, as in "-z9"; plain ctTar adds neither a method
    // nor a level.
    switch (CompressType) {
      case ctGZip: AppendPiece(r, S("-z") + QString::number(FCompressLevel)); break;
      case ctBZip2: AppendPiece(r, S("-B") + QString::number(FCompressLevel)); break;
      case ctTar: break;
    }
    if (GNUTarHeader)
      AppendPiece(r, S("-g"));
    AppendPiece(r, S(CompressOptions.Has(coOverWrite) ? "-c" : "-r"));
    AppendPiece(r, S("-f"));
  }
  return r;
}

// ARJ

void TArjOptions::Assign(const TArchiveOptions& source) {
  ExtractOptions = SameClass<TArjOptions>(*this, source).ExtractOptions;
}

// The three option tests are negative: a switch is added when its option is missing. The defaults
// lack only eoOverWrite, so extraction gives "x -+ -jyc -u ". Commands other than extraction and
// test return an empty string.
QString TArjOptions::BuildSwitch(TCommandType command) const {
  QString r;
  if (command == cmExtract) {
    AppendPiece(r, S("x -+ -jyc"));
    if (!ExtractOptions.Has(eoIncludeDir))
      AppendPiece(r, S("-hj"));
    if (!ExtractOptions.Has(eoOverWrite))
      AppendPiece(r, S("-u"));
    if (!ExtractOptions.Has(eoIncludeHidden))
      AppendPiece(r, S("-a"));
    if (Silent())
      AppendPiece(r, S("-i"));
    if (CheckAll())
      AppendPiece(r, S("-p"));
  } else if (command == cmTest) {
    AppendPiece(r, S("t -+"));
    if (Silent())
      AppendPiece(r, S("-i"));
  }
  return r;
}

// RAR

void TRarOptions::Assign(const TArchiveOptions& source) {
  ExtractOptions = SameClass<TRarOptions>(*this, source).ExtractOptions;
}

// Neither Silent nor CheckAll is consulted here, so the control's modes do not alter the text.
// Extraction yields two switches, "-x -u " by default.
QString TRarOptions::BuildSwitch(TCommandType command) const {
  QString r;
  if (command == cmExtract) {
    AppendPiece(r, S(ExtractOptions.Has(eoIncludeDir) ? "-x" : "-e"));
    AppendPiece(r, S(ExtractOptions.Has(eoOverWrite) ? "-o" : "-u"));
  } else if (command == cmTest) {
    AppendPiece(r, S("-t"));
  }
  return r;
}

// ZIP

void TZipOptions::SetCompressLevel(int level) {
  if (level == FCompressLevel)
    return;
  // Unlike the TAR setter this keeps 0, which then appears as "-0"; 10 or more becomes 9.
  FCompressLevel = level >= 10 ? 9 : level;
}

void TZipOptions::Assign(const TArchiveOptions& source) {
  const auto& s = SameClass<TZipOptions>(*this, source);
  SetCompressLevel(s.FCompressLevel);
  CompressOptions = s.CompressOptions;
  ExtractOptions = s.ExtractOptions;
}

QString TZipOptions::BuildSwitch(TCommandType command) const {
  QString r;
  switch (command) {
    case cmExtract:
      AppendPiece(r, S("-x -C"));
      if (!ExtractOptions.Has(eoIncludeDir))
        AppendPiece(r, S("-j"));
      AppendPiece(r, S(ExtractOptions.Has(eoOverWrite) ? "-o" : "-n"));
      if (Silent())
        AppendPiece(r, S("--i"));
      break;
    case cmCompress:
      // Missing directory and overwrite options add a switch, whereas hidden files and recursion
      // add one when present. The defaults therefore give just "-S -6 ".
      if (!CompressOptions.Has(coIncludeDir))
        AppendPiece(r, S("-j"));
      if (!CompressOptions.Has(coOverWrite))
        AppendPiece(r, S("-u"));
      if (CompressOptions.Has(coIncludeHidden))
        AppendPiece(r, S("-S"));
      if (CompressOptions.Has(coRecurse))
        AppendPiece(r, S("-R"));
      AppendPiece(r, S("-") + QString::number(FCompressLevel));
      break;
    // Assigned directly instead of through AppendPiece, so this text has no trailing space.
    case cmMakeSfx: r = S("--sfx"); break;
    case cmDelete: AppendPiece(r, S("-d")); break;
    case cmTest:
      AppendPiece(r, S("-t"));
      if (Silent())
        AppendPiece(r, S("--i"));
      break;
  }
  return r;
}
