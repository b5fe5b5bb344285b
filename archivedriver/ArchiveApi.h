#pragma once
// The binding to the eight archiver modules (lib/kivo/archivers/lib<stem>.so,
// C interface in modules/archivers/ArchiverApi.h). A module is loaded on first
// use and each export is looked up by name once per load (a listing calls
// FindNext and GetAttribute for every entry); a missing module or export
// answers the fixed default of that export, so a build without the modules
// lists nothing and fails every command with 32768.
//
// The command exports of Unlha, Tar and Unarj run in a helper process
// (lib/kivo/kivo-arcrun): a fault inside them ends the helper, not the
// program, and the call answers 32768 with that module unloaded, so the next
// call loads it afresh. Progress reports of such a command come back over the
// helper's pipes to the callback registered with SetOwnerWindowEx.
//
// Threading: any thread. A module runs one call at a time: each call, and a
// Hold across several, takes that module's lock. Workers wait for it; the
// user-interface thread never does: there a busy module answers GetRunning
// with 1 and every other call with its default, as a missing module would.
// SetModuleDir, SetHelperPath and UnloadAll wait for every module and are
// meant for start-up, tests and exit.

#include "modules/archivers/ArchiverApi.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <mutex>

class DynamicLibrary;

// The module table, in the order the version report lists it.
enum class TArchiverDll { Unlha, Cab, Tar, Unarj, Unrar, UnZip, Zip, Ish };
constexpr int ArchiverDllCount = 8;

class ArchiveApi {
public:
  static constexpr int CommandFailed = 0x8000;

  static ArchiveApi& Instance();
  ~ArchiveApi();

  // Keeps one module for the calls made while it lives on this thread
  // (progress registration, a command and its removal; a listing's open,
  // finds and close), so no other thread's call comes between them.
  class Hold {
  public:
    explicit Hold(TArchiverDll dll);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    // False on the user-interface thread when the module was busy.
    bool Held() const { return held_; }

  private:
    std::recursive_mutex& lock_;
    unsigned bit_;
    bool held_;
    bool outer_;
  };

  // FindNext and GetAttribute of one module looked up once, for a listing
  // that calls them for every entry; for use while the hold lives. They
  // answer as ArchiveApi's do, -1 when the module or export is missing or
  // the hold did not get the module.
  class Finder {
  public:
    Finder(const Hold& hold, TArchiverDll dll);
    int FindNext(HARC archive, void* entryInfo) const { return findNext_ ? findNext_(archive, entryInfo) : -1; }
    int GetAttribute(HARC archive) const { return getAttribute_ ? getAttribute_(archive) : -1; }

  private:
    int (*findNext_)(HARC, void*) = nullptr;
    int (*getAttribute_)(HARC) = nullptr;
  };

  // Where modules are loaded from; default ProgramPaths::ModuleDir("archivers").
  // Changing it unloads every module.
  void SetModuleDir(const QString& folder);
  QString ModuleDir() const;
  // Where the helper that runs the guarded commands is; default in LibDir().
  void SetHelperPath(const QString& path);

  static QString DllName(TArchiverDll dll);         // "Unlha32.dll"
  static QString ModuleFileName(TArchiverDll dll);  // "libUnlha32.so"
  static const char* Prefix(TArchiverDll dll);      // "Unlha"
  // The window every call passes: a stand-in for the application window.
  static HWND ApplicationWindow();

  bool IsLoaded(TArchiverDll dll) const;
  void UnloadAll();

  uint16_t GetVersion(TArchiverDll dll);
  int GetRunning(TArchiverDll dll);
  int GetCursorMode(TArchiverDll dll);
  int SetCursorMode(TArchiverDll dll, bool mode);
  int Command(TArchiverDll dll, HWND window, const QByteArray& cmdLine, char* output, uint32_t outputSize);
  int CheckArchive(TArchiverDll dll, const QString& file, int mode);
  int GetFileCount(TArchiverDll dll, const QString& file);
  int SetOwnerWindowEx(TArchiverDll dll, HWND window, TArcCallback callback);
  int KillOwnerWindowEx(TArchiverDll dll, HWND window);
  HARC OpenArchive(TArchiverDll dll, HWND window, const QString& file, uint32_t mode);
  int FindFirst(TArchiverDll dll, HARC archive, const QByteArray& pattern, void* entryInfo);
  int FindNext(TArchiverDll dll, HARC archive, void* entryInfo);
  int CloseArchive(TArchiverDll dll, HARC archive);
  int GetAttribute(TArchiverDll dll, HARC archive);
  int GetArchiveType(TArchiverDll dll, const QString& file);

  // The eight versions in table order: "1.00", or "[Nothing]" for 0.
  QStringList VersionReport();

private:
  // The exports by their name after the module's prefix.
  enum class TExport {
    Command,
    GetVersion,
    GetRunning,
    GetCursorMode,
    SetCursorMode,
    CheckArchive,
    GetFileCount,
    SetOwnerWindowEx,
    KillOwnerWindowEx,
    OpenArchive,
    FindFirst,
    FindNext,
    CloseArchive,
    GetAttribute,
    GetArchiveType,
  };
  static constexpr int ExportCount = int(TExport::GetArchiveType) + 1;

  ArchiveApi();
  static bool MayWait();
  static bool Acquire(std::recursive_mutex& lock);
  void* Export(TArchiverDll dll, TExport which);
  static bool Guarded(TArchiverDll dll);
  int GuardedCommand(TArchiverDll dll, HWND window, const QByteArray& cmdLine, char* output, uint32_t outputSize);

  struct Slot {
    std::unique_ptr<DynamicLibrary> library;
    // What each export resolved to in the loaded library (null: missing).
    std::array<void*, ExportCount> exports{};
    std::array<bool, ExportCount> resolved{};
    HWND callbackWindow = nullptr;
    TArcCallback callback = nullptr;
    std::recursive_mutex lock;
  };
  std::array<Slot, ArchiverDllCount> slots_;
  // Guards the two paths, which workers read.
  mutable std::mutex pathLock_;
  QString moduleDir_;
  QString helperPath_;
};
