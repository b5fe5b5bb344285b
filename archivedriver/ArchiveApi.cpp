/*
 * Calls the archiver modules, shared libraries loaded on first use, through exports looked up by
 * name. A call takes a Hold on its module's slot, gets the function from Export, casts it to its
 * signature and runs it; a busy module or a missing export yields a default value instead. Each
 * slot's lock covers its library, its resolved exports and its progress callback, while pathLock_
 * covers the module folder and helper path. Commands of some modules go through a helper program,
 * with progress handed back to the callback kept in the slot.
 */
#include "archivedriver/ArchiveApi.h"

#include "platform/FileName.h"
#include "archivedriver/GuardedCommand.h"
#include "platform/DynamicLibrary.h"
#include "platform/ProgramPaths.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <cstring>
#include <iterator>

namespace {

// stem makes the library's file name and prefix starts its export names; the two can differ in
// case, as "Unzip32" and "UnZip" do.
struct DllInfo {
  const char* dllName;
  const char* stem;
  const char* prefix;
};

// Indexed by the value of TArchiverDll, so the rows must stay in the enum's order.
constexpr DllInfo kDlls[ArchiverDllCount] = {
    {"Unlha32.dll", "Unlha32", "Unlha"},   {"cab32.dll", "cab32", "Cab"},       {"Tar32.dll", "Tar32", "Tar"},
    {"Unarj32j.dll", "Unarj32j", "Unarj"}, {"unrar32.dll", "unrar32", "Unrar"}, {"Unzip32.dll", "Unzip32", "UnZip"},
    {"Zip32j.dll", "Zip32j", "Zip"},       {"Ish32.dll", "Ish32", "Ish"},
};

const DllInfo& Info(TArchiverDll dll) { return kDlls[static_cast<int>(dll)]; }

// In the order of ArchiveApi::TExport.
constexpr const char* kExportSuffixes[] = {
    "",
    "GetVersion",
    "GetRunning",
    "GetCursorMode",
    "SetCursorMode",
    "CheckArchive",
    "GetFileCount",
    "SetOwnerWindowEx",
    "KillOwnerWindowEx",
    "OpenArchive",
    "FindFirst",
    "FindNext",
    "CloseArchive",
    "GetAttribute",
    "GetArchiveType",
};

// Only its address matters: it gives a non-null window handle that no other object shares.
char gApplicationWindow;

// Nothing checks the signature, so F must match what the module exports. A null symbol stays null,
// which callers test before the call.
template <typename F>
F As(void* symbol) {
  return reinterpret_cast<F>(symbol);
}

}  // namespace

ArchiveApi& ArchiveApi::Instance() {
  static ArchiveApi api;
  return api;
}

ArchiveApi::ArchiveApi()
    : moduleDir_(ProgramPaths::ModuleDir(QStringLiteral("archivers"))),
      helperPath_(ProgramPaths::LibDir() + QStringLiteral("/kivo-arcrun")) {}

ArchiveApi::~ArchiveApi() { UnloadAll(); }

// False only on the application object's thread; before that object exists, every thread may wait.
bool ArchiveApi::MayWait() {
  const QCoreApplication* app = QCoreApplication::instance();
  return !app || QThread::currentThread() != app->thread();
}

// The UI thread only tries the lock, so it does not freeze behind a long extraction on a worker.
// Callers must therefore handle false.
bool ArchiveApi::Acquire(std::recursive_mutex& lock) {
  if (MayWait()) {
    lock.lock();
    return true;
  }
  return lock.try_lock();
}

namespace {
// The modules this thread holds: a call inside a Hold (a listing's finds,
// one per entry) skips the lock and the thread check.
thread_local unsigned tHeld = 0;
}  // namespace

// Each module has one bit in tHeld: index 2 gives 1u << 2 = 4. If this thread already has the bit,
// the Hold counts as held but not as outer, and leaves the lock alone. A failed try leaves the bit
// clear, so a later Hold tries again.
ArchiveApi::Hold::Hold(TArchiverDll dll)
    : lock_(Instance().slots_[static_cast<int>(dll)].lock),
      bit_(1u << static_cast<int>(dll)),
      held_((tHeld & bit_) != 0),
      outer_(!held_) {
  if (outer_) {
    held_ = Acquire(lock_);
    if (held_)
      tHeld |= bit_;
  }
}

// Only the Hold that took the lock gives it back, so it must outlive the ones nested in it and end
// on the same thread, as tHeld is per thread.
ArchiveApi::Hold::~Hold() {
  if (outer_ && held_) {
    tHeld &= ~bit_;
    lock_.unlock();
  }
}

// Looks the two exports up once for a whole walk through an archive. The pointers lead into the
// loaded library, so they are good only while the caller's hold keeps other threads from unloading
// it.
ArchiveApi::Finder::Finder(const Hold& hold, TArchiverDll dll) {
  if (!hold.Held())
    return;
  findNext_ = As<int (*)(HARC, void*)>(Instance().Export(dll, TExport::FindNext));
  getAttribute_ = As<int (*)(HARC)>(Instance().Export(dll, TExport::GetAttribute));
}

void ArchiveApi::SetModuleDir(const QString& folder) {
  // Unloading comes before pathLock_ is taken: Export asks for pathLock_ while its caller holds a
  // slot lock, so the opposite order here could deadlock.
  UnloadAll();
  const std::lock_guard lock(pathLock_);
  moduleDir_ = folder;
}

QString ArchiveApi::ModuleDir() const {
  const std::lock_guard lock(pathLock_);
  return moduleDir_;
}

void ArchiveApi::SetHelperPath(const QString& path) {
  const std::lock_guard lock(pathLock_);
  helperPath_ = path;
}

QString ArchiveApi::DllName(TArchiverDll dll) { return QString::fromLatin1(Info(dll).dllName); }

QString ArchiveApi::ModuleFileName(TArchiverDll dll) {
  return QStringLiteral("lib%1.so").arg(QLatin1String(Info(dll).stem));
}

const char* ArchiveApi::Prefix(TArchiverDll dll) { return Info(dll).prefix; }

HWND ArchiveApi::ApplicationWindow() { return &gApplicationWindow; }

// Only looks; unlike the calls below it never loads the module.
bool ArchiveApi::IsLoaded(TArchiverDll dll) const {
  const Hold hold(dll);
  // A module busy with another thread's call is loaded.
  if (!hold.Held())
    return true;
  const auto& library = slots_[static_cast<int>(dll)].library;
  return library && library->IsLoaded();
}

void ArchiveApi::UnloadAll() {
  // Released in table order.
  for (Slot& slot : slots_) {
    // Waits even on the UI thread, so a library is not dropped during another thread's call.
    const std::lock_guard lock(slot.lock);
    slot.library.reset();
    slot.callback = nullptr;
    slot.callbackWindow = nullptr;
  }
}

// The caller must hold the slot's lock. The name is prefix plus suffix, such as "UnZip" +
// "FindNext"; Command has an empty suffix, so its export is the bare prefix.
void* ArchiveApi::Export(TArchiverDll dll, TExport which) {
  // Catches a missing or extra suffix, but not two in the wrong order.
  static_assert(std::size(kExportSuffixes) == ExportCount);
  Slot& slot = slots_[static_cast<int>(dll)];
  if (!slot.library || !slot.library->IsLoaded()) {
    // A module that is missing now may be installed by the next call.
    slot.library = std::make_unique<DynamicLibrary>(ModuleDir() + QLatin1Char('/') + ModuleFileName(dll));
    // Pointers from an earlier load are stale once the library is replaced.
    slot.resolved.fill(false);
    if (!slot.library->IsLoaded())
      return nullptr;
  }
  const int index = static_cast<int>(which);
  if (!slot.resolved[index]) {
    const QByteArray name = QByteArray(Info(dll).prefix) + kExportSuffixes[index];
    slot.exports[index] = slot.library->Resolve(name.constData());
    // Set for a null result too, so a missing export is searched for once per load.
    slot.resolved[index] = true;
  }
  return slot.exports[index];
}

uint16_t ArchiveApi::GetVersion(TArchiverDll dll) {
  const Hold hold(dll);
  if (!hold.Held())
    return 0;
  auto f = As<uint16_t (*)()>(Export(dll, TExport::GetVersion));
  return f ? f() : 0;
}

// Failing to get the lock means another thread is inside the module, hence 1; a missing export
// counts as not running.
int ArchiveApi::GetRunning(TArchiverDll dll) {
  const Hold hold(dll);
  if (!hold.Held())
    return 1;
  auto f = As<int (*)()>(Export(dll, TExport::GetRunning));
  return f ? f() : 0;
}

int ArchiveApi::GetCursorMode(TArchiverDll dll) {
  const Hold hold(dll);
  if (!hold.Held())
    return 0;
  auto f = As<int (*)()>(Export(dll, TExport::GetCursorMode));
  return f ? f() : 0;
}

int ArchiveApi::SetCursorMode(TArchiverDll dll, bool mode) {
  const Hold hold(dll);
  if (!hold.Held())
    return 0;
  auto f = As<int (*)(int)>(Export(dll, TExport::SetCursorMode));
  return f ? f(mode ? 1 : 0) : 0;
}

// Applies to Command alone; the other calls to these modules run in this process.
bool ArchiveApi::Guarded(TArchiverDll dll) {
  return dll == TArchiverDll::Unlha || dll == TArchiverDll::Tar || dll == TArchiverDll::Unarj;
}

int ArchiveApi::Command(TArchiverDll dll, HWND window, const QByteArray& cmdLine, char* output, uint32_t outputSize) {
  const Hold hold(dll);
  if (!hold.Held())
    return CommandFailed;
  if (Guarded(dll))
    return GuardedCommand(dll, window, cmdLine, output, outputSize);
  auto f = As<int (*)(HWND, const char*, char*, uint32_t)>(Export(dll, TExport::Command));
  return f ? f(window, cmdLine.constData(), output, outputSize) : CommandFailed;
}

// Runs with the slot's lock held by Command.
int ArchiveApi::GuardedCommand(TArchiverDll dll, HWND window, const QByteArray& cmdLine, char* output,
                               uint32_t outputSize) {
  // The module must load and have the export here too, so a missing one
  // answers the default without starting the helper.
  if (!Export(dll, TExport::Command))
    return CommandFailed;
  Slot& slot = slots_[static_cast<int>(dll)];
  GuardedCommandRequest request;
  {
    // Both paths are copied under one lock, which is released before the command runs so that a
    // long one does not block the path setters.
    const std::lock_guard lock(pathLock_);
    request.helper = helperPath_;
    request.module = moduleDir_ + QLatin1Char('/') + ModuleFileName(dll);
  }
  request.prefix = QString::fromLatin1(Info(dll).prefix);
  request.window = window;
  request.cmdLine = cmdLine;
  request.outputSize = output ? outputSize : 0;
  // SetOwnerWindowEx registered the callback with the module in this process, so the helper's
  // progress is passed on to it from here.
  if (slot.callback) {
    TArcCallback callback = slot.callback;
    HWND callbackWindow = slot.callbackWindow;
    request.progress = [callback, callbackWindow](unsigned state, TArcProgressInfo* info) {
      return callback(callbackWindow, ARC_PROGRESS_MESSAGE, state, info);
    };
  }
  const GuardedCommandOutcome outcome = RunGuardedCommand(request);
  // After a fault the library loaded here is dropped as well and loads afresh on the next call.
  // The callback must then be registered again, and output is left untouched.
  if (outcome.faulted) {
    slot.library.reset();
    slot.callback = nullptr;
    slot.callbackWindow = nullptr;
    return CommandFailed;
  }
  if (output && outputSize > 0) {
    // Keeps room for the terminator: 10 bytes into a buffer of 4 copies 3 and puts the NUL at
    // index 3.
    const qsizetype n = qMin<qsizetype>(outcome.output.size(), qsizetype(outputSize) - 1);
    std::memcpy(output, outcome.output.constData(), size_t(n));
    output[n] = '\0';
  }
  return outcome.result;
}

int ArchiveApi::CheckArchive(TArchiverDll dll, const QString& file, int mode) {
  const Hold hold(dll);
  if (!hold.Held())
    return 0;
  auto f = As<int (*)(const char*, int)>(Export(dll, TExport::CheckArchive));
  // The encoded name is a temporary that lasts until the call returns.
  return f ? f(::FileName::Encode(file).constData(), mode) : 0;
}

int ArchiveApi::GetFileCount(TArchiverDll dll, const QString& file) {
  const Hold hold(dll);
  if (!hold.Held())
    return -1;
  auto f = As<int (*)(const char*)>(Export(dll, TExport::GetFileCount));
  return f ? f(::FileName::Encode(file).constData()) : -1;
}

int ArchiveApi::SetOwnerWindowEx(TArchiverDll dll, HWND window, TArcCallback callback) {
  const Hold hold(dll);
  if (!hold.Held())
    return 0;
  auto f = As<int (*)(HWND, TArcCallback)>(Export(dll, TExport::SetOwnerWindowEx));
  if (!f)
    return 0;
  // Remembered for GuardedCommand, and only when the module has the export.
  Slot& slot = slots_[static_cast<int>(dll)];
  slot.callbackWindow = window;
  slot.callback = callback;
  return f(window, callback);
}

int ArchiveApi::KillOwnerWindowEx(TArchiverDll dll, HWND window) {
  const Hold hold(dll);
  if (!hold.Held())
    return 0;
  auto f = As<int (*)(HWND)>(Export(dll, TExport::KillOwnerWindowEx));
  if (!f)
    return 0;
  Slot& slot = slots_[static_cast<int>(dll)];
  // Another window's callback stays in place, though the module is still told about this window.
  if (slot.callbackWindow == window) {
    slot.callback = nullptr;
    slot.callbackWindow = nullptr;
  }
  return f(window);
}

// The Hold here ends on return, so a caller walking the entries needs its own Hold from open to
// close to keep other threads out. 0 means no archive was opened.
HARC ArchiveApi::OpenArchive(TArchiverDll dll, HWND window, const QString& file, uint32_t mode) {
  const Hold hold(dll);
  if (!hold.Held())
    return 0;
  auto f = As<HARC (*)(HWND, const char*, uint32_t)>(Export(dll, TExport::OpenArchive));
  return f ? f(window, ::FileName::Encode(file).constData(), mode) : 0;
}

int ArchiveApi::FindFirst(TArchiverDll dll, HARC archive, const QByteArray& pattern, void* entryInfo) {
  const Hold hold(dll);
  if (!hold.Held())
    return -1;
  auto f = As<int (*)(HARC, const char*, void*)>(Export(dll, TExport::FindFirst));
  return f ? f(archive, pattern.constData(), entryInfo) : -1;
}

int ArchiveApi::FindNext(TArchiverDll dll, HARC archive, void* entryInfo) {
  const Hold hold(dll);
  if (!hold.Held())
    return -1;
  auto f = As<int (*)(HARC, void*)>(Export(dll, TExport::FindNext));
  return f ? f(archive, entryInfo) : -1;
}

int ArchiveApi::CloseArchive(TArchiverDll dll, HARC archive) {
  const Hold hold(dll);
  // The failure value depends on the module: -1 for Unlha, CommandFailed for the rest.
  if (!hold.Held())
    return dll == TArchiverDll::Unlha ? -1 : CommandFailed;
  auto f = As<int (*)(HARC)>(Export(dll, TExport::CloseArchive));
  if (f)
    return f(archive);
  return dll == TArchiverDll::Unlha ? -1 : CommandFailed;
}

int ArchiveApi::GetAttribute(TArchiverDll dll, HARC archive) {
  const Hold hold(dll);
  if (!hold.Held())
    return -1;
  auto f = As<int (*)(HARC)>(Export(dll, TExport::GetAttribute));
  return f ? f(archive) : -1;
}

int ArchiveApi::GetArchiveType(TArchiverDll dll, const QString& file) {
  const Hold hold(dll);
  if (!hold.Held())
    return 0;
  auto f = As<int (*)(const char*)>(Export(dll, TExport::GetArchiveType));
  return f ? f(::FileName::Encode(file).constData()) : 0;
}

QStringList ArchiveApi::VersionReport() {
  QStringList texts;
  for (int i = 0; i < ArchiverDllCount; ++i) {
    const uint16_t v = GetVersion(static_cast<TArchiverDll>(i));
    // Versions count in hundredths, so 123 reads "1.23"; 0 is what GetVersion gives when it gets
    // no answer.
    texts << (v ? QString::asprintf("%.2f", v / 100.0) : QStringLiteral("[Nothing]"));
  }
  return texts;
}
