/*
 * Opens, lists and runs commands on one archive through the archiver modules. An existing path is
 * typed by its extension and a check by the matching module, then its entries are read into FList.
 * An operation passes through Prepare, which builds one command line, Execute, which runs it, and
 * Finish, which reports and relists. Execute works on the Operation record alone and so can run on
 * a worker, while Prepare and Finish use the control. Module progress callbacks find their record
 * through the thread-local tActive. A background listing likewise fills its own Listing, which
 * TakeListing then moves into the control.
 */
#include "archivedriver/ArchiveCtrls.h"

#include "platform/FileName.h"
#include "archivedriver/ArchiveNotifyThread.h"
#include "archivedriver/SfxStubPath.h"
#include "platform/CheckedFileWriter.h"
#include "platform/KvError.h"
#include "platform/ProgramPaths.h"

#include <QCollator>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstddef>
#include <cstring>
#include <typeinfo>
#include <vector>

namespace {

// Only the last extension counts and the dot is kept: "a/b.tar.gz" gives ".GZ". The folder part is
// cut off first, so "a.d/b" gives an empty string.
QString UpperExt(const QString& fileName) {
  const QString name = fileName.section(QLatin1Char('/'), -1);
  const int dot = int(name.lastIndexOf(QLatin1Char('.')));
  return dot < 0 ? QString() : name.mid(dot).toUpper();
}

// Replaces the last extension or appends one. A dot before the last slash belongs to a folder: for
// "/a.b/c" the dot is at 2 and the slash at 4, so ".lzh" is appended and gives "/a.b/c.lzh".
QString WithExt(const QString& fileName, const QString& ext) {
  const int slash = int(fileName.lastIndexOf(QLatin1Char('/')));
  const int dot = int(fileName.lastIndexOf(QLatin1Char('.')));
  return (dot > slash ? fileName.left(dot) : fileName) + ext;
}

// An empty folder stays empty, since adding a slash would turn it into the root folder.
QString WithSlash(const QString& folder) {
  return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// A folder entry of a kind without attributes: its path ends in a
// separator, so it has no name of its own.
bool NamesAFolder(const char* record) {
  const char* name = record + offsetof(TArcEntryInfo, szFileName);
  // The length is bounded by the field, so a name that fills it without a terminator is not read
  // past its end. An empty name counts as a folder too.
  const size_t length = strnlen(name, sizeof(TArcEntryInfo::szFileName));
  return length == 0 || name[length - 1] == '/' || name[length - 1] == '\\';
}

// Shows the hourglass while alive, where there is a screen to show it on.
class WaitCursor {
public:
  // The cast yields null without an application object or with one that has no GUI. Override
  // cursors form a stack, so shown_ records whether the destructor has one to pop.
  explicit WaitCursor(bool show) : shown_(show && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    if (shown_)
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~WaitCursor() {
    if (shown_)
      QGuiApplication::restoreOverrideCursor();
  }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

private:
  bool shown_;
};

bool HasWildcard(const QString& name) { return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?')); }

// Checks with the module's cursor mode switched off, then restores the mode found before. Returns
// the module's own answer, where nonzero means accepted.
int LhaArjCheck(TArchiverDll dll, const QString& fileName, int mode) {
  ArchiveApi& api = ArchiveApi::Instance();
  // One hold, so the cursor mode is put back before another call comes.
  const ArchiveApi::Hold hold(dll);
  const int saved = api.GetCursorMode(dll);
  api.SetCursorMode(dll, false);
  const int accepted = api.CheckArchive(dll, fileName, mode);
  api.SetCursorMode(dll, saved != 0);
  return accepted;
}

// The module of type accepts the file (check mode 1, or 5 to take what
// can be read).
bool Accepts(TArchiveType type, const QString& fileName, int mode) {
  // cmExtract selects the reading module, which matters for ZIP, where packing has a module of its
  // own.
  const TArchiverDll dll = TArchiveControl::DllFor(type, cmExtract);
  if (type == atLha || type == atArj)
    return LhaArjCheck(dll, fileName, mode) != 0;
  return ArchiveApi::Instance().CheckArchive(dll, fileName, mode) != 0;
}

// The extension picks the module to ask, and a refusal by that module gives atNone. The caller's
// support set is applied last, so a valid archive of an unwanted kind also comes back as atNone.
TArchiveType KindOfExisting(const QString& fileName, bool ignoreBrokenHeader, TSupportArchives support) {
  TArchiveType type = TArchiveControl::ArchiveTypeByExt(fileName);
  if (type == atNone) {
    if (UpperExt(fileName) == QLatin1String(".EXE")) {
      // An .EXE says nothing about its contents, so the modules are tried in this order and the
      // first to accept decides the kind.
      for (TArchiveType candidate : {atCab, atZip, atLha, atTar, atArj, atRar})
        if (Accepts(candidate, fileName, 1)) {
          type = candidate;
          break;
        }
    }
  } else if (!Accepts(type, fileName, 1)) {
    type = atNone;
  }
  // Second chance for an .LZH refused by the strict check: mode 5 settles for what can be read,
  // but only if the caller wants broken headers ignored.
  if (type == atNone && ignoreBrokenHeader && UpperExt(fileName) == QLatin1String(".LZH") &&
      LhaArjCheck(TArchiverDll::Unlha, fileName, 5) != 0)
    type = atLha;
  return support.Has(type) ? type : atNone;
}

// Reads the entries matching pattern into list; stops early once cancel is set.
void ReadEntries(TArchiveType type, const QString& fileName, bool tolerant, const QString& pattern, TArchiveList& list,
                 const std::atomic<bool>* cancel) {
  if (type == atNone)
    return;
  ArchiveApi& api = ArchiveApi::Instance();
  const TArchiverDll dll = TArchiveControl::DllFor(type, cmExtract);
  // Held from the count to the close, so no other thread's call gets between the open, the finds
  // and the close.
  const ArchiveApi::Hold hold(dll);
  const int count = api.GetFileCount(dll, fileName);
  // A strict listing ends here when the module counts nothing. A tolerant one goes on to open the
  // archive, as the count may fail where single entries can still be read.
  if ((count <= 0 && !tolerant) || (cancel && cancel->load(std::memory_order_relaxed)))
    return;
  if (count > 0)
    list.Reserve(count);
  uint32_t mode = 2;
  if (type == atCab || type == atTar)
    mode = 0;
  if (tolerant)
    mode |= ARC_OPEN_TOLERANT;
  const HARC handle = api.OpenArchive(dll, ArchiveApi::ApplicationWindow(), fileName, mode);
  if (!handle)
    return;
  // These three kinds are asked for each entry's attributes, which tell folders apart. For the
  // others NamesAFolder judges by the end of the path.
  const bool askAttribute = type == atLha || type == atCab || type == atZip;
  const QByteArray wanted = ::FileName::Encode(pattern);
  const ArchiveApi::Finder finder(hold, dll);
  alignas(4) char record[TArchiveItem::RecordSize];
  std::memset(record, 0, sizeof record);
  // Zero means an entry was found and any other answer ends the loop, including the -1 that Finder
  // gives when the export is missing.
  for (int r = api.FindFirst(dll, handle, wanted, record); r == 0; r = finder.FindNext(handle, record)) {
    // Leaves the loop rather than the function, so the archive handle is still closed below.
    if (cancel && cancel->load(std::memory_order_relaxed))
      break;
    if (askAttribute) {
      const int attribute = finder.GetAttribute(handle);
      if (attribute & ARC_ATTRIBUTE_DIRECTORY)
        continue;
      list.Add(record)->SetAttributes(attribute);
    } else if (!NamesAFolder(record)) {
      list.Add(record);
    }
    std::memset(record, 0, sizeof record);
  }
  api.CloseArchive(dll, handle);
}

}  // namespace

// One command of an operation, as the worker (or the calling thread) runs it.
struct TArchiveControl::Operation {
  TArcOperation operation = opExtract;
  TCommandType command = cmExtract;
  TArchiveType type = atNone;
  TArchiverDll dll = TArchiverDll::Unlha;
  QString file;
  QStringList names;  // counted for the extraction progress
  // The whole command as encoded bytes: switches, then the quoted archive and folder, then the
  // names or what stands for them.
  QByteArray line;
  // Past the inline limit the names go through this file, written before the command runs.
  QString responseFile;
  QByteArray responseContent;
  // Taken from OnLog in Prepare, so Execute need not look at the control.
  bool withLog = false;
  unsigned bufferSize = 0;
  bool extractProgress = false;
  bool compressProgress = false;
  // Makes Finish relist through OpenInBackground instead of reading the archive on the calling
  // thread.
  bool background = false;
  // Called from the module's reports; true asks it to stop.
  std::function<bool(const QString& name, int counter, int total, int done)> report;
  // counter is the number of entries begun. total is counted before an extraction, but grows
  // during an LHA compression as the module announces files.
  int counter = 0, total = 0;
  int result = 0;
  QByteArray log;
};

// A background listing's findings, handed from the worker to the control.
struct TArchiveControl::Listing {
  TListStatus status = lsListed;
  TArchiveType type = atNone;
  TArchiveList list{nullptr};
  // Plain pointers to the items of list, in the order the arrange function left them; this vector
  // owns none of them.
  std::vector<TArchiveItem*> arranged;
  int tarType = -1;  // the TAR module's kind of a TAR archive
};

// The callbacks receive no pointer to their operation, so Execute leaves it here. One per thread
// keeps a worker's command apart from one run on another thread.
thread_local TArchiveControl::Operation* TArchiveControl::tActive = nullptr;

TArchiveControl::TArchiveControl(QObject* parent)
    : QObject(parent),
      FLhaOptions(std::make_unique<TLhaOptions>(this)),
      FCabOptions(std::make_unique<TCabOptions>(this)),
      FTarOptions(std::make_unique<TTarOptions>(this)),
      FArjOptions(std::make_unique<TArjOptions>(this)),
      FRarOptions(std::make_unique<TRarOptions>(this)),
      FZipOptions(std::make_unique<TZipOptions>(this)),
      FList(this) {
  FNotifier = new TArchiveNotifyThread([this](const QString& name) { Notification(name); }, this);
  connect(&FOperationJob, &Job::ProgressChanged, this, [this](quint64, const Job::Progress& progress) {
    if (OnProgress)
      OnProgress(this, progress);
  });
  // Finished comes once the job no longer runs, so the handler may start the next operation.
  connect(&FOperationJob, &Job::Finished, this, [this] {
    // Moved out before Finish runs, so a handler that starts the next operation can fill FRunning
    // again while op keeps this record alive to the end.
    const std::shared_ptr<Operation> op = std::move(FRunning);
    if (!op)
      return;
    const int result = Finish(*op);
    if (OnFinished)
      OnFinished(this, op->operation, result);
  });
}

// The notifier's callback captures this object and a listing run posts back to it, so both are
// ended before the members are destroyed.
TArchiveControl::~TArchiveControl() {
  FNotifier->Stop();
  FListJob.Abandon();
}

// Switching on lists an already open archive at once; switching off leaves the present list as it
// is.
void TArchiveControl::SetAutomatic(bool value) {
  FAutomatic = value;
  if (value && FArchiveType != atNone)
    ListFiles();
}

// Reorders the entries already read without going back to the archive. Choosing stNoSort therefore
// keeps the current order and does not bring back the archive's own.
void TArchiveControl::SetSortType(TArcSortType type) {
  FSortType = type;
  SortList();
  FireChange();
}

void TArchiveControl::FireChange() {
  if (OnChange)
    OnChange(this);
}

// Only ZIP depends on the command: UnZip extracts and tests, Zip does the rest. atNone falls
// through to Ish, so callers rule it out first where it matters.
TArchiverDll TArchiveControl::DllFor(TArchiveType type, TCommandType command) {
  switch (type) {
    case atLha: return TArchiverDll::Unlha;
    case atCab: return TArchiverDll::Cab;
    case atTar: return TArchiverDll::Tar;
    case atArj: return TArchiverDll::Unarj;
    case atRar: return TArchiverDll::Unrar;
    case atZip: return command == cmExtract || command == cmTest ? TArchiverDll::UnZip : TArchiverDll::Zip;
    case atNone: break;
  }
  return TArchiverDll::Ish;
}

// Goes by the name alone and opens nothing. "x.tar.gz" ends in ".GZ" and is a TAR; ".EXE" gives
// atNone, which is what makes KindOfExisting try the modules.
TArchiveType TArchiveControl::ArchiveTypeByExt(const QString& fileName) {
  const QString ext = UpperExt(fileName);
  if (ext.isEmpty())
    return atNone;
  if (ext == QLatin1String(".LZH"))
    return atLha;
  if (ext == QLatin1String(".CAB"))
    return atCab;
  for (const char* tar : {".TAR", ".TAZ", ".GZ", ".Z", ".TGZ", ".BZ2"})
    if (ext == QLatin1String(tar))
      return atTar;
  if (ext == QLatin1String(".ARJ"))
    return atArj;
  if (ext == QLatin1String(".RAR"))
    return atRar;
  if (ext == QLatin1String(".ZIP"))
    return atZip;
  return atNone;
}

// Applies the strict check and admits all kinds, whatever this control's own SupportArchives and
// IgnoreBrokenHeader say.
TArchiveType TArchiveControl::CheckArchiveType(const QString& fileName) {
  return KindOfExisting(fileName, false, AllSupportArchives);
}

// Does nothing for the current path or while an operation runs. An existing file must be accepted
// by its module, while a new name is judged by its extension only. When either is refused,
// OnInvalid is called and the previous archive stays open.
void TArchiveControl::SetFileName(const QString& path) {
  if (path == FFileName || IsRunning())
    return;
  // The TAR kind was read for the former listing; -1 makes CanCompress ask the module again.
  FListedTarType = -1;
  if (path.isEmpty()) {
    FListJob.Abandon();
    FList.Clear();
    FFileName.clear();
    FArchiveType = atNone;
    FireChange();
    FNotifier->Watch(QString());
    return;
  }
  // A listing still under way would otherwise arrive later and replace the path set here.
  FListJob.Abandon();
  if (QFileInfo::exists(path)) {
    const TArchiveType type = KindOfExisting(path, FLhaOptions->IgnoreBrokenHeader, SupportArchives);
    if (type == atNone) {
      if (OnInvalid)
        OnInvalid(this, path);
      return;
    }
    FArchiveType = type;
    FFileName = path;
    if (FAutomatic)
      ListFiles();
    FNotifier->Watch(path);
    return;
  }
  QString name = path;
  TArchiveType type = ArchiveTypeByExt(path);
  bool accepted = false;
  switch (type) {
    case atNone:
      // A new name without a known extension becomes an LHA archive: "backup" turns into
      // "backup.lzh" and "notes.txt" into "notes.lzh".
      if (SupportArchives.Has(atLha)) {
        name = WithExt(path, QStringLiteral(".lzh"));
        type = atLha;
        accepted = true;
      }
      break;
    case atLha:
    case atCab:
    case atTar:
    case atZip: accepted = SupportArchives.Has(type); break;
    // These two kinds can be extracted but not created, as GetOptions has nothing for compressing
    // them, so a new file of either kind is refused.
    case atArj:
    case atRar: break;
  }
  if (!accepted) {
    if (OnInvalid)
      OnInvalid(this, path);
    return;
  }
  FFileName = name;
  FArchiveType = type;
  FList.Clear();
  FireChange();
  FNotifier->Watch(name);
}

// Not a plain getter: while a TAR archive does not exist yet, FFileName itself is changed to suit
// the chosen compression. With ctGZip "x.tar" becomes "x.tgz", but "x.gz" stays. An existing file
// keeps its name.
QString TArchiveControl::ArchiveName() {
  if (FArchiveType == atTar && !FFileName.isEmpty() && !QFileInfo::exists(FFileName)) {
    const QString ext = UpperExt(FFileName);
    switch (FTarOptions->CompressType) {
      case ctTar:
        if (ext != QLatin1String(".TAR"))
          FFileName = WithExt(FFileName, QStringLiteral(".tar"));
        break;
      case ctGZip:
        if (ext != QLatin1String(".TGZ") && ext != QLatin1String(".TAZ") && ext != QLatin1String(".GZ") &&
            ext != QLatin1String(".Z"))
          FFileName = WithExt(FFileName, QStringLiteral(".tgz"));
        break;
      case ctBZip2:
        if (ext != QLatin1String(".BZ2"))
          FFileName = WithExt(FFileName, QStringLiteral(".bz2"));
        break;
    }
  }
  return FFileName;
}

// Covers more than this control's own job: on the user-interface thread a module held by a worker
// answers 1, so a background listing with the same module also makes this true.
bool TArchiveControl::IsRunning() {
  ArchiveApi& api = ArchiveApi::Instance();
  if (FArchiveType == atNone)
    return false;
  if (FOperationJob.IsRunning())
    return true;
  // Extracting and packing ZIP use different modules, so either one being busy counts.
  if (FArchiveType == atZip)
    return api.GetRunning(TArchiverDll::UnZip) || api.GetRunning(TArchiverDll::Zip);
  return api.GetRunning(DllFor(FArchiveType, cmExtract)) != 0;
}

// LHA and ZIP archives can be added to, a CAB can only be created new, and an existing TAR takes
// more files only if it is not compressed. The kind kept from the background listing spares a
// module call here.
bool TArchiveControl::CanCompress() {
  const bool exists = QFileInfo::exists(FFileName);
  switch (FArchiveType) {
    case atLha:
    case atZip: return !IsRunning();
    case atCab: return !exists && !IsRunning();
    case atTar:
      return !IsRunning() && (!exists || (FListedTarType >= 0 ? FListedTarType
                                                              : ArchiveApi::Instance().GetArchiveType(
                                                                    TArchiverDll::Tar, FFileName)) == ARC_TAR_TYPE_TAR);
    default: return false;
  }
}

bool TArchiveControl::CanExtract() { return FArchiveType != atNone && QFileInfo::exists(FFileName) && !IsRunning(); }

// Unlike its neighbours this does not ask whether something is running; Prepare answers arBusy in
// that case.
bool TArchiveControl::CanDelete() {
  return (FArchiveType == atLha || FArchiveType == atZip) && QFileInfo::exists(FFileName);
}

bool TArchiveControl::CanMakeSfx() {
  return (FArchiveType == atLha || FArchiveType == atCab || FArchiveType == atTar || FArchiveType == atZip) &&
         QFileInfo::exists(FFileName) && !IsRunning();
}

// Null means the open kind does not support the command, which Prepare turns into arNotSupported.
// That holds for cmTest with every kind, and for everything but extraction with ARJ and RAR.
TArchiveOptions* TArchiveControl::GetOptions(TCommandType command) {
  switch (command) {
    case cmExtract:
      switch (FArchiveType) {
        case atLha: return FLhaOptions.get();
        case atCab: return FCabOptions.get();
        case atTar: return FTarOptions.get();
        case atArj: return FArjOptions.get();
        case atRar: return FRarOptions.get();
        case atZip: return FZipOptions.get();
        case atNone: return nullptr;
      }
      return nullptr;
    case cmCompress:
    case cmMakeSfx:
      switch (FArchiveType) {
        case atLha: return FLhaOptions.get();
        case atCab: return FCabOptions.get();
        case atTar: return FTarOptions.get();
        case atZip: return FZipOptions.get();
        default: return nullptr;
      }
    case cmDelete:
      if (FArchiveType == atLha)
        return FLhaOptions.get();
      if (FArchiveType == atZip)
        return FZipOptions.get();
      return nullptr;
    case cmTest: return nullptr;
  }
  return nullptr;
}

void TArchiveControl::SetExtractOptions(TExtractOptions options, bool allKinds) {
  // Only LHA and ARJ receive eoIncludeHidden; it is removed for the other four kinds, even when
  // the caller sets all kinds at once.
  const TExtractOptions noHidden = options.Without(eoIncludeHidden);
  if (allKinds || FArchiveType == atLha)
    FLhaOptions->ExtractOptions = options;
  if (allKinds || FArchiveType == atArj)
    FArjOptions->ExtractOptions = options;
  if (allKinds || FArchiveType == atCab)
    FCabOptions->ExtractOptions = noHidden;
  if (allKinds || FArchiveType == atTar)
    FTarOptions->ExtractOptions = noHidden;
  if (allKinds || FArchiveType == atZip)
    FZipOptions->ExtractOptions = noHidden;
  if (allKinds || FArchiveType == atRar)
    FRarOptions->ExtractOptions = noHidden;
}

// A relative name is placed under the program's home folder, not the current directory. An
// absolute one is used as given.
QString TArchiveControl::ResponseFilePath() const {
  const QString name = ResponseFile.isEmpty() ? QStringLiteral("Response.txt") : ResponseFile;
  return QDir::isAbsolutePath(name) ? name : ProgramPaths::Home() + name;
}

// Reads on the calling thread and returns the number of entries listed. With no archive open the
// list just becomes empty, and OnChange is still called.
int TArchiveControl::ListFiles(const QString& pattern) {
  FList.Clear();
  {
    // Lives in its own block, so the cursor is restored before the OnChange handler runs.
    WaitCursor wait(FArchiveType != atNone && FArchiveType != atLha && FArchiveType != atArj);
    ReadEntries(FArchiveType, FFileName, FArchiveType == atLha && FLhaOptions->IgnoreBrokenHeader, pattern, FList,
                nullptr);
  }
  SortList();
  FireChange();
  return FList.Count();
}

void TArchiveControl::OpenInBackground(const QString& path) {
  // The settings are copied here because the run must not read the control from the worker. The
  // arrange function is called on the worker too, so it must not rely on the window's thread.
  const bool ignoreBroken = FLhaOptions->IgnoreBrokenHeader;
  const TSupportArchives support = SupportArchives;
  const auto arrange = ArrangeInBackground;
  TArchiveControl* self = this;  // used only by what the run posts, which the job drops once the control is gone
  FListJob.Start([self, path, ignoreBroken, support, arrange](const Job::Context& context) {
    // Shared, because the posted call uses the listing after the run itself has returned.
    auto listing = std::make_shared<Listing>();
    if (!QFileInfo(path).isFile()) {
      listing->status = lsMissing;
    } else {
      listing->type = KindOfExisting(path, ignoreBroken, support);
      // A dropped run makes no further module call: the program may be ending.
      if (context.Cancelled())
        return;
      if (listing->type == atNone) {
        // Refused whole: a damaged archive whose module still reads some entries lists those.
        const TArchiveType byExt = ArchiveTypeByExt(path);
        if (byExt != atNone && support.Has(byExt) && Accepts(byExt, path, 5)) {
          listing->type = byExt;
          listing->status = lsDamaged;
        } else {
          listing->status = lsRefused;
        }
      }
      if (listing->type != atNone) {
        ReadEntries(listing->type, path, listing->type == atLha && ignoreBroken, QStringLiteral("*.*"), listing->list,
                    context.CancelFlag());
        // A cancelled read leaves a partial list, which must not be posted as if it were complete.
        if (context.Cancelled())
          return;
        listing->arranged.reserve(size_t(listing->list.Count()));
        for (int i = 0; i < listing->list.Count(); ++i)
          listing->arranged.push_back(listing->list.Item(i));
        if (arrange)
          arrange(listing->arranged);
        // Read here, so that asking whether the list takes drops reads nothing on the window's thread.
        if (listing->type == atTar)
          listing->tarType = ArchiveApi::Instance().GetArchiveType(TArchiverDll::Tar, path);
      }
    }
    context.Post([self, path, listing] { self->TakeListing(path, *listing); });
  });
}

// Puts the finished listing into the control. A missing or refused file closes the archive, where
// SetFileName would keep the old one, and only a refused one raises OnInvalid. OnListed comes last
// in both cases, when the control's state is already settled.
void TArchiveControl::TakeListing(const QString& path, Listing& listing) {
  TListOutcome outcome;
  outcome.status = listing.status;
  if (listing.type == atNone) {
    FList.Clear();
    FFileName.clear();
    FArchiveType = atNone;
    FListedTarType = -1;
    FNotifier->Watch(QString());
    FireChange();
    if (listing.status == lsRefused && OnInvalid)
      OnInvalid(this, path);
  } else {
    FFileName = path;
    FArchiveType = listing.type;
    FListedTarType = listing.tarType;
    FList.TakeItems(listing.list);
    // This order is separate from FList's: SortList below reorders the list but not this vector.
    outcome.arranged = std::move(listing.arranged);
    FNotifier->Watch(path);
    SortList();
    FireChange();
  }
  if (OnListed)
    OnListed(this, outcome);
}

// Sorts in ascending order for each key. Names go through a collator and so follow the locale,
// while paths and type names are compared by character code.
void TArchiveControl::SortList() {
  if (FSortType == stNoSort)
    return;
  switch (FSortType) {
    case stName: {
      QCollator collator;
      collator.setCaseSensitivity(Qt::CaseSensitive);
      FList.Sort(
          [&](const TArchiveItem& a, const TArchiveItem& b) { return collator.compare(a.Name(), b.Name()) < 0; });
      break;
    }
    case stTime: FList.Sort([](const auto& a, const auto& b) { return a.FileTime() < b.FileTime(); }); break;
    case stSize: FList.Sort([](const auto& a, const auto& b) { return a.Size() < b.Size(); }); break;
    case stRate: FList.Sort([](const auto& a, const auto& b) { return a.Ratio() < b.Ratio(); }); break;
    case stCompSize:
      FList.Sort([](const auto& a, const auto& b) { return a.CompressedSize() < b.CompressedSize(); });
      break;
    case stPath: FList.Sort([](const auto& a, const auto& b) { return a.Path() < b.Path(); }); break;
    case stType: FList.Sort([](const auto& a, const auto& b) { return a.TypeName() < b.TypeName(); }); break;
    case stNoSort: break;
  }
}

int TArchiveControl::ExtractFiles(const QString& destination, const QStringList& names) {
  if (!QFileInfo(destination).isDir())
    return arFailed;
  return RunOperation(opExtract, cmExtract, destination, &names, nullptr);
}

// The folder to extract to is the base folder carried by names; the destination argument has no
// effect.
int TArchiveControl::ExtractFiles(const QString& destination, const TArchiveStrings& names) {
  Q_UNUSED(destination);
  return RunOperation(opExtract, cmExtract, QString(), nullptr, &names);
}

int TArchiveControl::AddFiles(const QString& baseFolder, const QStringList& names) {
  if (!QFileInfo(baseFolder).isDir())
    return arFailed;
  return RunOperation(opCompress, cmCompress, baseFolder, &names, nullptr);
}

int TArchiveControl::CompressFiles(const TArchiveStrings& names) {
  return RunOperation(opCompress, cmCompress, QString(), nullptr, &names);
}

int TArchiveControl::DeleteFiles(const QStringList& names) {
  return RunOperation(opDelete, cmDelete, QString(), &names, nullptr);
}

// A TAR is made self-extracting here by joining two files, without a module command, so it sends
// the start and end events itself. The other kinds go through RunOperation.
int TArchiveControl::MakeSfx(const QString& destination) {
  if (FArchiveType == atTar) {
    if (IsRunning())
      return arBusy;
    if (!QFileInfo::exists(FFileName) || !QFileInfo(destination).isDir())
      return arFailed;
    StartEvent(opMakeSfx, false);
    const int result = MakeTarSfx(destination);
    EndEvent(opMakeSfx, result, false);
    return result == 0 ? arSuccess : arFailed;
  }
  return RunOperation(opMakeSfx, cmMakeSfx, destination, nullptr, nullptr);
}

// Writes the stub followed by the unchanged archive as one file, for plain and gzip TAR only.
// "/a/x.tgz" with destination "/b" gives "/b/x.exe". Returns 0 or CommandFailed, like a module
// command.
int TArchiveControl::MakeTarSfx(const QString& destination) {
  const int code = ArchiveApi::Instance().GetArchiveType(TArchiverDll::Tar, FFileName);
  const QString stub = SfxStubPath();
  if ((code != ARC_TAR_TYPE_TAR && code != ARC_TAR_TYPE_GZIP) || stub.isEmpty())
    return ArchiveApi::CommandFailed;
  QFile stubFile(stub), archive(FFileName);
  if (!stubFile.open(QIODevice::ReadOnly) || !archive.open(QIODevice::ReadOnly))
    return ArchiveApi::CommandFailed;
  const QString target = WithSlash(destination) + WithExt(QFileInfo(FFileName).fileName(), QStringLiteral(".exe"));
  CheckedFileWriter out(target);
  // The result is a program, so it is created with execute permission.
  if (!out.Open(0777))
    return ArchiveApi::CommandFailed;
  for (QFile* part : {&stubFile, &archive}) {
    while (!part->atEnd()) {
      const QByteArray block = part->read(1 << 20);
      // An empty block before the end of the file means the read failed; the output is then
      // discarded rather than left cut short.
      if (block.isEmpty() || !out.Write(block)) {
        out.Discard();
        return ArchiveApi::CommandFailed;
      }
    }
  }
  return out.Commit() ? 0 : ArchiveApi::CommandFailed;
}

// Checks the request and fills op, including the command line. Each refusal comes before
// StartEvent; after arSuccess the caller must reach Finish, whose EndEvent is the counterpart.
// Names come from either names or strings, and both are null for a self-extractor.
int TArchiveControl::Prepare(Operation& op, const QString& folder, const QStringList* names,
                             const TArchiveStrings* strings) {
  if (IsRunning())
    return arBusy;
  TArchiveOptions* options = GetOptions(op.command);
  if (!options)
    return arNotSupported;
  if (op.operation == opCompress && !CanCompress())
    return arFailed;
  // ZIP needs no folder: its self-extractor takes the archive's own name with ".exe", as Finish
  // expects.
  if (op.operation == opMakeSfx &&
      (!QFileInfo::exists(FFileName) || (FArchiveType != atZip && !QFileInfo(folder).isDir())))
    return arFailed;
  // Checked before anything starts, so a refused list leaves the watcher running.
  if (strings && typeid(*strings->Options()) != typeid(*options))
    throw KvError(QStringLiteral("パラメータが不正です。"));

  TArchiveStrings list(options);
  if (strings) {
    list.Assign(*strings);
  } else {
    if (names)
      list.Entries = *names;
    list.SetBaseFolder(folder);
    list.ResponseFile = ResponseFilePath();
  }
  if (list.ResponseFile.isEmpty())
    list.ResponseFile = ResponseFilePath();

  // No refusal may return after this line, because the watcher is paused now and SilentMode may
  // have been changed.
  StartEvent(op.operation, op.extractProgress || op.compressProgress);

  QByteArray line = options->GetSwitch(op.command).toLatin1();
  if (!line.isEmpty() && !line.endsWith(' '))
    line += ' ';
  QStringList fixed;
  switch (op.command) {
    case cmExtract: fixed = {FFileName, list.BaseFolder()}; break;
    // ArchiveName may rename FFileName, so it has to run before op.file is taken from it below.
    case cmCompress: fixed = {ArchiveName(), list.BaseFolder()}; break;
    case cmDelete: fixed = {FFileName}; break;
    case cmMakeSfx:
      fixed << FFileName;
      if (FArchiveType != atZip)
        fixed << WithSlash(folder);
      break;
    case cmTest: fixed = {FFileName}; break;
  }
  // Empty arguments are left out, so an unset base folder does not appear as a pair of empty
  // quotes.
  for (const QString& argument : fixed)
    if (!argument.isEmpty())
      line += TArchiveStrings::Quote(::FileName::Encode(argument)) + ' ';
  if (op.command != cmMakeSfx)
    line += list.NameListArgument(FArchiveType == atArj, op.responseContent);
  // Only the path is set here. Execute writes the file, and only if NameListArgument produced
  // content for it.
  op.responseFile = list.ResponseFile;

  op.type = FArchiveType;
  op.dll = DllFor(FArchiveType, op.command);
  op.file = FFileName;
  op.names = list.Entries;
  op.line = line;
  op.withLog = bool(OnLog);
  op.bufferSize = BufferSize;
  return arSuccess;
}

namespace {
// The entries the names stand for: one for a plain name, what the pattern
// finds for a wildcard.
int CountEntries(TArchiverDll dll, const QString& file, const QStringList& names) {
  ArchiveApi& api = ArchiveApi::Instance();
  // For "a.txt" and "*.c" with three matches the total is 1 + 3 = 4. An entry matched by two
  // patterns counts twice, and a pattern whose open fails adds nothing.
  int total = 0;
  for (const QString& name : names) {
    if (!HasWildcard(name)) {
      ++total;
      continue;
    }
    const HARC handle = api.OpenArchive(dll, ArchiveApi::ApplicationWindow(), file, 2);
    if (!handle)
      continue;
    alignas(4) char record[TArchiveItem::RecordSize] = {};
    for (int r = api.FindFirst(dll, handle, ::FileName::Encode(name), record); r == 0;
         r = api.FindNext(dll, handle, record))
      ++total;
    api.CloseArchive(dll, handle);
  }
  return total;
}
}  // namespace

// Runs the prepared command on whichever thread calls it and leaves the outcome in op.result and
// op.log. It raises no control events itself; those are left to Finish.
void TArchiveControl::Execute(Operation& op) {
  ArchiveApi& api = ArchiveApi::Instance();
  // The command reads its names from this file, so if it cannot be saved the command is not run at
  // all.
  if (!op.responseContent.isEmpty() && !CheckedFileWriter::Save(op.responseFile, op.responseContent)) {
    op.result = ArchiveApi::CommandFailed;
    return;
  }
  const ArchiveApi::Hold hold(op.dll);
  // Happens on the user-interface thread when another thread has the module; waiting would freeze
  // the window, so the operation fails.
  if (!hold.Held()) {
    op.result = ArchiveApi::CommandFailed;
    return;
  }
  TArcCallback callback = nullptr;
  if (op.extractProgress) {
    // Counted before the command, as the reports need a total from the start. If it is 0, no
    // callback is registered and the command runs without progress.
    op.total = CountEntries(op.dll, op.file, op.names);
    if (op.total != 0)
      callback = ExtractCallback;
  } else if (op.compressProgress && op.type == atLha) {
    callback = CompressCallback;
  }
  // The previous record is put back at the end, so an Execute begun inside another on the same
  // thread does not take away the outer one's.
  Operation* outer = std::exchange(tActive, &op);
  if (callback)
    api.SetOwnerWindowEx(op.dll, ArchiveApi::ApplicationWindow(), callback);
  if (op.withLog) {
    // At least one byte, so that the strnlen below has valid memory even with a buffer size of 0;
    // the module is still told the real size.
    std::vector<char> buffer(op.bufferSize ? op.bufferSize : 1, '\0');
    op.result = api.Command(op.dll, ArchiveApi::ApplicationWindow(), op.line, buffer.data(), op.bufferSize);
    op.log = QByteArray(buffer.data(), int(strnlen(buffer.data(), buffer.size())));
  } else {
    op.result = api.Command(op.dll, ArchiveApi::ApplicationWindow(), op.line, nullptr, 0);
  }
  if (callback)
    api.KillOwnerWindowEx(op.dll, ArchiveApi::ApplicationWindow());
  tActive = outer;
}

// Reports the log, ends the events and then brings the list up to date. Extraction leaves the
// archive unchanged and so does not relist.
int TArchiveControl::Finish(Operation& op) {
  if (op.withLog && OnLog)
    OnLog(this, op.log, op.result);
  EndEvent(op.operation, op.result, op.extractProgress || op.compressProgress);
  if (op.result == 0) {
    if (op.operation == opMakeSfx && FArchiveType == atZip) {
      // The control moves on to the new file, "x.zip" becoming "x.exe". EndEvent has already run
      // with the old name, hence the Watch below.
      FFileName = WithExt(FFileName, QStringLiteral(".exe"));
      if (FAutomatic)
        ListFiles();
      FNotifier->Watch(FFileName);
    } else if ((op.operation == opCompress || op.operation == opDelete) && FAutomatic) {
      if (op.background)
        OpenInBackground(FFileName);
      else
        ListFiles();
    }
  }
  return op.result == 0 ? arSuccess : arFailed;
}

int TArchiveControl::RunOperation(TArcOperation operation, TCommandType command, const QString& folder,
                                  const QStringList* names, const TArchiveStrings* strings) {
  Operation op;
  op.operation = operation;
  op.command = command;
  // Progress is asked for only if a handler is set, which is why the report function below can
  // call OnExtract or OnCompress without checking.
  op.extractProgress = operation == opExtract && OnExtract;
  op.compressProgress = operation == opCompress && OnCompress;
  const int ready = Prepare(op, folder, names, strings);
  if (ready != arSuccess)
    return ready;
  op.report = [this, operation](const QString& name, int counter, int total, int done) {
    bool cancel = false;
    if (operation == opExtract)
      OnExtract(this, name, counter, total, done, cancel);
    else
      OnCompress(this, name, counter, total, done, cancel);
    return cancel;
  };
  Execute(op);
  return Finish(op);
}

// arSuccess only means the job has started; the command's own result reaches OnFinished later.
// Progress is requested whether or not OnExtract or OnCompress is set, since it goes out through
// OnProgress.
int TArchiveControl::StartInBackground(TArcOperation operation, TCommandType command, const QString& folder,
                                       const QStringList& names) {
  if (FOperationJob.IsRunning())
    return arBusy;
  // Deleting passes an empty folder, so it is exempt from this check.
  if (!QFileInfo(folder).isDir() && operation != opDelete)
    return arFailed;
  auto op = std::make_shared<Operation>();
  op->operation = operation;
  op->command = command;
  op->extractProgress = operation == opExtract;
  op->compressProgress = operation == opCompress;
  op->background = true;
  const int ready = Prepare(*op, folder, &names, nullptr);
  if (ready != arSuccess)
    return ready;
  // Set before the job starts, because the Finished handler takes the operation from here.
  FRunning = op;
  FOperationJob.Start([op](const Job::Context& context) {
    op->report = [&context](const QString& name, int counter, int total, int) {
      Job::Progress progress;
      progress.item = name;
      progress.items = counter;
      progress.totalItems = total;
      context.Report(progress);
      // Cancelling takes effect only when the module reports, as this answer is what asks it to
      // stop.
      return context.Cancelled();
    };
    Execute(*op);
    // The function refers to the job's context, which is gone after the run, while op lives on
    // until Finish.
    op->report = nullptr;
  });
  return arSuccess;
}

int TArchiveControl::ExtractInBackground(const QString& destination, const QStringList& names) {
  return StartInBackground(opExtract, cmExtract, destination, names);
}

int TArchiveControl::AddInBackground(const QString& baseFolder, const QStringList& names) {
  return StartInBackground(opCompress, cmCompress, baseFolder, names);
}

int TArchiveControl::DeleteInBackground(const QStringList& names) {
  return StartInBackground(opDelete, cmDelete, QString(), names);
}

// Pauses the watcher so that the operation's own writes are not taken for outside changes. With
// progress wanted, SilentMode is saved and switched on for extraction of kinds other than TAR and
// for LHA compression. EndEvent must get the same progress flag to restore it.
void TArchiveControl::StartEvent(TArcOperation operation, bool progress) {
  FNotifier->Pause();
  if (OnStart)
    OnStart(this, operation);
  if (!progress)
    return;
  if (operation == opExtract) {
    FExtractSilent = SilentMode;
    if (FArchiveType != atTar)
      SilentMode = true;
  } else if (operation == opCompress) {
    FCompressSilent = SilentMode;
    if (FArchiveType == atLha)
      SilentMode = true;
  }
}

void TArchiveControl::EndEvent(TArcOperation operation, int result, bool progress) {
  if (OnEnd)
    OnEnd(this, operation, result);
  if (progress && operation == opExtract)
    SilentMode = FExtractSilent;
  if (progress && operation == opCompress)
    SilentMode = FCompressSilent;
  // The names differ when ArchiveName has changed the extension during Prepare; the watcher must
  // then follow the new name.
  if (FNotifier->FileName() != FFileName)
    FNotifier->Watch(FFileName);
  else
    FNotifier->Refresh();
}

// Called by the module during its command. The report's wish to cancel becomes the return value,
// and without an active operation the module is told to go on.
int TArchiveControl::ExtractCallback(HWND, unsigned, unsigned state, void* data) {
  TArchiveControl::Operation* op = tActive;
  bool cancel = false;
  const bool inverted = op && op->dll == TArchiverDll::UnZip;
  if (op && op->report && data) {
    try {
      const auto* info = static_cast<const TArcProgressInfo*>(data);
      const QString source = ::FileName::Decode(info->szSourceFileName);
      if (state == ARC_STATE_BEGIN) {
        // LHA and ARJ must also name a destination before the entry counts as begun; otherwise the
        // counter would run ahead of total.
        const bool needsDestination = op->type == atLha || op->type == atArj;
        if (!needsDestination || info->szDestFileName[0] != '\0') {
          ++op->counter;
          cancel = op->report(source, op->counter, op->total, 0);
        }
      } else if (state == ARC_STATE_PROGRESS) {
        // Percentage done, 0 for an empty file. The product is formed in 64 bits: 50,000,000 of
        // 200,000,000 bytes gives 5,000,000,000 / 200,000,000 = 25, and that product would not fit
        // in 32 bits.
        const int done = info->dwFileSize ? int(quint64(info->dwWriteSize) * 100 / info->dwFileSize) : 0;
        cancel = op->report(source, op->counter, op->total, done);
      }
    } catch (const std::exception& error) {
      // A handler's fault must not unwind through the module.
      qWarning("archive progress handler failed: %s", error.what());
    } catch (...) {
      qWarning("archive progress handler failed");
    }
  }
  // UnZip reads the answer the other way round: 1 stops it and 0 continues, while for the other
  // modules 0 stops and 1 continues.
  return inverted ? (cancel ? 1 : 0) : (cancel ? 0 : 1);
}

// Registered for LHA only, so 0 means stop, with no inverted case. Files are named by their
// destination here, not by their source as in ExtractCallback.
int TArchiveControl::CompressCallback(HWND, unsigned, unsigned state, void* data) {
  TArchiveControl::Operation* op = tActive;
  bool cancel = false;
  if (op && op->report && data) {
    try {
      const auto* info = static_cast<const TArcProgressInfo*>(data);
      const QString destination = ::FileName::Decode(info->szDestFileName);
      // Each announced file raises the total, so three announcements followed by the first begin
      // report 1 of 3.
      if (state == ARC_STATE_ANNOUNCE) {
        ++op->total;
      } else if (state == ARC_STATE_BEGIN && !destination.isEmpty()) {
        ++op->counter;
        cancel = op->report(destination, op->counter, op->total, 0);
      } else if (state == ARC_STATE_PROGRESS) {
        const int done = info->dwFileSize ? int(quint64(info->dwWriteSize) * 100 / info->dwFileSize) : 0;
        cancel = op->report(destination, op->counter, op->total, done);
      }
    } catch (const std::exception& error) {
      // A handler's fault must not unwind through the module.
      qWarning("archive progress handler failed: %s", error.what());
    } catch (...) {
      qWarning("archive progress handler failed");
    }
  }
  return cancel ? 0 : 1;
}

// Tells the handler of each change, but relists only in automatic mode and when nothing is
// running. If the file has gone, the list is emptied while FFileName and FArchiveType stay, so a
// later notification can list it again once it is back.
void TArchiveControl::Notification(const QString&) {
  if (OnNotification)
    OnNotification(this);
  if (!IsRunning() && FAutomatic) {
    if (QFileInfo::exists(FFileName)) {
      ListFiles();
    } else {
      FList.Clear();
      FireChange();
    }
  }
}
