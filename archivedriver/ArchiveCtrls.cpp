#include "archivedriver/ArchiveCtrls.h"

#include "platform/FileName.h"
#include "archivedriver/ArchiveNotifyThread.h"
#include "archivedriver/SfxStubPath.h"
#include "platform/CheckedFileWriter.h"
#include "platform/KvError.h"
#include "platform/ProgramPaths.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstddef>
#include <cstring>
#include <typeinfo>
#include <vector>

namespace {

// The control whose operation is running: the modules' callbacks carry no
// context, and one command runs at a time.
TArchiveControl* gActive = nullptr;

QString UpperExt(const QString& fileName) {
  const QString name = fileName.section(QLatin1Char('/'), -1);
  const int dot = int(name.lastIndexOf(QLatin1Char('.')));
  return dot < 0 ? QString() : name.mid(dot).toUpper();
}

QString WithExt(const QString& fileName, const QString& ext) {
  const int slash = int(fileName.lastIndexOf(QLatin1Char('/')));
  const int dot = int(fileName.lastIndexOf(QLatin1Char('.')));
  return (dot > slash ? fileName.left(dot) : fileName) + ext;
}

QString WithSlash(const QString& folder) {
  return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// A folder entry of a kind without attributes: its path ends in a
// separator, so it has no name of its own.
bool NamesAFolder(const char* record) {
  const char* name = record + offsetof(TArcEntryInfo, szFileName);
  const size_t length = strnlen(name, sizeof(TArcEntryInfo::szFileName));
  return length == 0 || name[length - 1] == '/' || name[length - 1] == '\\';
}

// Shows the hourglass while alive, where there is a screen to show it on.
class WaitCursor {
public:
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

}  // namespace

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
}

TArchiveControl::~TArchiveControl() {
  FNotifier->Stop();
  if (gActive == this)
    gActive = nullptr;
}

void TArchiveControl::SetAutomatic(bool value) {
  FAutomatic = value;
  if (value && FArchiveType != atNone)
    ListFiles();
}

void TArchiveControl::SetSortType(TArcSortType type) {
  FSortType = type;
  SortList();
  FireChange();
}

void TArchiveControl::FireChange() {
  if (OnChange)
    OnChange(this);
}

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

int TArchiveControl::LhaArjCheck(TArchiverDll dll, const QString& fileName, int mode) {
  ArchiveApi& api = ArchiveApi::Instance();
  const int saved = api.GetCursorMode(dll);
  api.SetCursorMode(dll, false);
  const int accepted = api.CheckArchive(dll, fileName, mode);
  api.SetCursorMode(dll, saved != 0);
  return accepted;
}

TArchiveType TArchiveControl::CheckArchiveType(const QString& fileName) {
  ArchiveApi& api = ArchiveApi::Instance();
  const TArchiveType byExt = ArchiveTypeByExt(fileName);
  auto accepts = [&](TArchiveType type) {
    const TArchiverDll dll = DllFor(type, cmExtract);
    if (type == atLha || type == atArj)
      return LhaArjCheck(dll, fileName, 1) != 0;
    return api.CheckArchive(dll, fileName, 1) != 0;
  };
  if (byExt == atNone) {
    if (UpperExt(fileName) != QLatin1String(".EXE"))
      return atNone;
    for (TArchiveType type : {atCab, atZip, atLha, atTar, atArj, atRar})
      if (accepts(type))
        return type;
    return atNone;
  }
  return accepts(byExt) ? byExt : atNone;
}

TArchiveType TArchiveControl::TypeOfExisting(const QString& fileName) {
  TArchiveType type = CheckArchiveType(fileName);
  if (type == atNone && FLhaOptions->IgnoreBrokenHeader && UpperExt(fileName) == QLatin1String(".LZH") &&
      LhaArjCheck(TArchiverDll::Unlha, fileName, 5) != 0)
    type = atLha;
  return SupportArchives.Has(type) ? type : atNone;
}

void TArchiveControl::SetFileName(const QString& path) {
  if (path == FFileName || IsRunning())
    return;
  if (path.isEmpty()) {
    FList.Clear();
    FFileName.clear();
    FArchiveType = atNone;
    FireChange();
    FNotifier->Watch(QString());
    return;
  }
  if (QFileInfo::exists(path)) {
    const TArchiveType type = TypeOfExisting(path);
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

bool TArchiveControl::IsRunning() {
  ArchiveApi& api = ArchiveApi::Instance();
  if (FArchiveType == atNone)
    return false;
  if (FArchiveType == atZip)
    return api.GetRunning(TArchiverDll::UnZip) || api.GetRunning(TArchiverDll::Zip);
  return api.GetRunning(DllFor(FArchiveType, cmExtract)) != 0;
}

bool TArchiveControl::CanCompress() {
  const bool exists = QFileInfo::exists(FFileName);
  switch (FArchiveType) {
    case atLha:
    case atZip: return !IsRunning();
    case atCab: return !exists && !IsRunning();
    case atTar:
      return (!exists || ArchiveApi::Instance().GetArchiveType(TArchiverDll::Tar, FFileName) == ARC_TAR_TYPE_TAR) &&
             !IsRunning();
    default: return false;
  }
}

bool TArchiveControl::CanExtract() { return FArchiveType != atNone && QFileInfo::exists(FFileName) && !IsRunning(); }

bool TArchiveControl::CanDelete() {
  return (FArchiveType == atLha || FArchiveType == atZip) && QFileInfo::exists(FFileName);
}

bool TArchiveControl::CanMakeSfx() {
  return (FArchiveType == atLha || FArchiveType == atCab || FArchiveType == atTar || FArchiveType == atZip) &&
         QFileInfo::exists(FFileName) && !IsRunning();
}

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

QString TArchiveControl::ResponseFilePath() const {
  const QString name = ResponseFile.isEmpty() ? QStringLiteral("Response.txt") : ResponseFile;
  return QDir::isAbsolutePath(name) ? name : ProgramPaths::Home() + name;
}

int TArchiveControl::ListFiles(const QString& pattern) {
  FList.Clear();
  ArchiveApi& api = ArchiveApi::Instance();
  if (FArchiveType != atNone) {
    const TArchiverDll dll = DllFor(FArchiveType, cmExtract);
    const bool tolerant = FArchiveType == atLha && FLhaOptions->IgnoreBrokenHeader;
    WaitCursor wait(FArchiveType != atLha && FArchiveType != atArj);
    const int count = api.GetFileCount(dll, FFileName);
    if (count > 0 || tolerant) {
      if (count > 0)
        FList.Reserve(count);
      uint32_t mode = 2;
      if (FArchiveType == atCab || FArchiveType == atTar)
        mode = 0;
      if (tolerant)
        mode |= ARC_OPEN_TOLERANT;
      const HARC handle = api.OpenArchive(dll, ArchiveApi::ApplicationWindow(), FFileName, mode);
      if (handle) {
        const bool askAttribute = FArchiveType == atLha || FArchiveType == atCab || FArchiveType == atZip;
        const QByteArray wanted = ::FileName::Encode(pattern);
        alignas(4) char record[TArchiveItem::RecordSize];
        std::memset(record, 0, sizeof record);
        for (int r = api.FindFirst(dll, handle, wanted, record); r == 0; r = api.FindNext(dll, handle, record)) {
          if (askAttribute) {
            const int attribute = api.GetAttribute(dll, handle);
            if (attribute & ARC_ATTRIBUTE_DIRECTORY)
              continue;
            FList.Add(record)->SetAttributes(attribute);
          } else if (!NamesAFolder(record)) {
            FList.Add(record);
          }
          std::memset(record, 0, sizeof record);
        }
        api.CloseArchive(dll, handle);
      }
    }
  }
  SortList();
  FireChange();
  return FList.Count();
}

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

int TArchiveControl::MakeSfx(const QString& destination) {
  if (FArchiveType == atTar) {
    if (IsRunning())
      return arBusy;
    if (!QFileInfo::exists(FFileName) || !QFileInfo(destination).isDir())
      return arFailed;
    StartEvent(opMakeSfx, {});
    const int result = MakeTarSfx(destination);
    EndEvent(opMakeSfx, result);
    return result == 0 ? arSuccess : arFailed;
  }
  return RunOperation(opMakeSfx, cmMakeSfx, destination, nullptr, nullptr);
}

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
  if (!out.Open(0777))
    return ArchiveApi::CommandFailed;
  for (QFile* part : {&stubFile, &archive}) {
    while (!part->atEnd()) {
      const QByteArray block = part->read(1 << 20);
      if (block.isEmpty() || !out.Write(block)) {
        out.Discard();
        return ArchiveApi::CommandFailed;
      }
    }
  }
  return out.Commit() ? 0 : ArchiveApi::CommandFailed;
}

int TArchiveControl::RunOperation(TArcOperation operation, TCommandType command, const QString& folder,
                                  const QStringList* names, const TArchiveStrings* strings) {
  if (IsRunning())
    return arBusy;
  TArchiveOptions* options = GetOptions(command);
  if (!options)
    return arNotSupported;
  if (operation == opCompress && !CanCompress())
    return arFailed;
  if (operation == opMakeSfx &&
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

  StartEvent(operation, list.Entries);

  QByteArray line = options->GetSwitch(command).toLatin1();
  if (!line.isEmpty() && !line.endsWith(' '))
    line += ' ';
  QStringList fixed;
  switch (command) {
    case cmExtract: fixed = {FFileName, list.BaseFolder()}; break;
    case cmCompress: fixed = {ArchiveName(), list.BaseFolder()}; break;
    case cmDelete: fixed = {FFileName}; break;
    case cmMakeSfx:
      fixed << FFileName;
      if (FArchiveType != atZip)
        fixed << WithSlash(folder);
      break;
    case cmTest: fixed = {FFileName}; break;
  }
  for (const QString& argument : fixed)
    if (!argument.isEmpty())
      line += TArchiveStrings::Quote(::FileName::Encode(argument)) + ' ';
  bool failed = false;
  if (command != cmMakeSfx)
    line += list.NameListArgument(FArchiveType == atArj, &failed);

  const int result = failed ? ArchiveApi::CommandFailed : RunCommand(DllFor(FArchiveType, command), line);

  EndEvent(operation, result);
  if (result == 0) {
    if (operation == opMakeSfx && FArchiveType == atZip) {
      FFileName = WithExt(FFileName, QStringLiteral(".exe"));
      if (FAutomatic)
        ListFiles();
      FNotifier->Watch(FFileName);
    } else if ((operation == opCompress || operation == opDelete) && FAutomatic) {
      ListFiles();
    }
  }
  return result == 0 ? arSuccess : arFailed;
}

int TArchiveControl::RunCommand(TArchiverDll dll, const QByteArray& line) {
  ArchiveApi& api = ArchiveApi::Instance();
  if (!OnLog)
    return api.Command(dll, ArchiveApi::ApplicationWindow(), line, nullptr, 0);
  std::vector<char> buffer(BufferSize ? BufferSize : 1, '\0');
  const int result = api.Command(dll, ArchiveApi::ApplicationWindow(), line, buffer.data(), BufferSize);
  OnLog(this, QByteArray(buffer.data(), int(strnlen(buffer.data(), buffer.size()))), result);
  return result;
}

int TArchiveControl::CountEntries(const QStringList& names) {
  ArchiveApi& api = ArchiveApi::Instance();
  const TArchiverDll dll = DllFor(FArchiveType, cmExtract);
  int total = 0;
  for (const QString& name : names) {
    if (!HasWildcard(name)) {
      ++total;
      continue;
    }
    const HARC handle = api.OpenArchive(dll, ArchiveApi::ApplicationWindow(), FFileName, 2);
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

void TArchiveControl::StartEvent(TArcOperation operation, const QStringList& names) {
  FNotifier->Pause();
  if (OnStart)
    OnStart(this, operation);
  ArchiveApi& api = ArchiveApi::Instance();
  FExtractCallback = FCompressCallbackOn = false;
  if (operation == opExtract && OnExtract) {
    FExtractCounter = 0;
    FExtractSilent = SilentMode;
    if (FArchiveType != atTar)
      SilentMode = true;
    FExtractTotal = CountEntries(names);
    if (FExtractTotal != 0) {
      FCallbackDll = DllFor(FArchiveType, cmExtract);
      gActive = this;
      api.SetOwnerWindowEx(FCallbackDll, ArchiveApi::ApplicationWindow(), ExtractCallback);
      FExtractCallback = true;
    }
  } else if (operation == opCompress && OnCompress) {
    FCompressCounter = FCompressTotal = 0;
    FCompressSilent = SilentMode;
    if (FArchiveType == atLha) {
      SilentMode = true;
      FCallbackDll = TArchiverDll::Unlha;
      gActive = this;
      api.SetOwnerWindowEx(FCallbackDll, ArchiveApi::ApplicationWindow(), CompressCallback);
      FCompressCallbackOn = true;
    }
  }
}

void TArchiveControl::EndEvent(TArcOperation operation, int result) {
  if (OnEnd)
    OnEnd(this, operation, result);
  if (operation == opExtract && OnExtract)
    SilentMode = FExtractSilent;
  if (operation == opCompress && OnCompress)
    SilentMode = FCompressSilent;
  if (FExtractCallback || FCompressCallbackOn) {
    ArchiveApi::Instance().KillOwnerWindowEx(FCallbackDll, ArchiveApi::ApplicationWindow());
    FExtractCallback = FCompressCallbackOn = false;
    if (gActive == this)
      gActive = nullptr;
  }
  if (FNotifier->FileName() != FFileName)
    FNotifier->Watch(FFileName);
  else
    FNotifier->Refresh();
}

int TArchiveControl::ExtractCallback(HWND, unsigned, unsigned state, void* data) {
  TArchiveControl* self = gActive;
  bool cancel = false;
  const bool inverted = self && self->FCallbackDll == TArchiverDll::UnZip;
  if (self && self->OnExtract && data) {
    try {
      const auto* info = static_cast<const TArcProgressInfo*>(data);
      const QString source = ::FileName::Decode(info->szSourceFileName);
      if (state == ARC_STATE_BEGIN) {
        const bool needsDestination = self->FArchiveType == atLha || self->FArchiveType == atArj;
        if (!needsDestination || info->szDestFileName[0] != '\0') {
          ++self->FExtractCounter;
          self->OnExtract(self, source, self->FExtractCounter, self->FExtractTotal, 0, cancel);
        }
      } else if (state == ARC_STATE_PROGRESS) {
        const int done = info->dwFileSize ? int(quint64(info->dwWriteSize) * 100 / info->dwFileSize) : 0;
        self->OnExtract(self, source, self->FExtractCounter, self->FExtractTotal, done, cancel);
      }
    } catch (const std::exception& error) {
      // A handler's fault must not unwind through the module.
      qWarning("archive progress handler failed: %s", error.what());
    } catch (...) {
      qWarning("archive progress handler failed");
    }
  }
  return inverted ? (cancel ? 1 : 0) : (cancel ? 0 : 1);
}

int TArchiveControl::CompressCallback(HWND, unsigned, unsigned state, void* data) {
  TArchiveControl* self = gActive;
  bool cancel = false;
  if (self && self->OnCompress && data) {
    try {
      const auto* info = static_cast<const TArcProgressInfo*>(data);
      const QString destination = ::FileName::Decode(info->szDestFileName);
      if (state == ARC_STATE_ANNOUNCE) {
        ++self->FCompressTotal;
      } else if (state == ARC_STATE_BEGIN && !destination.isEmpty()) {
        ++self->FCompressCounter;
        self->OnCompress(self, destination, self->FCompressCounter, self->FCompressTotal, 0, cancel);
      } else if (state == ARC_STATE_PROGRESS) {
        const int done = info->dwFileSize ? int(quint64(info->dwWriteSize) * 100 / info->dwFileSize) : 0;
        self->OnCompress(self, destination, self->FCompressCounter, self->FCompressTotal, done, cancel);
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
