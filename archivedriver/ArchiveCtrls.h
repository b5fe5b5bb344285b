#pragma once
// TArchiveControl stands for one archive file at a time: it recognises the
// archive's kind, lists its entries and runs extract, add, delete and
// self-extracting commands through the archiver modules (ArchiveApi), with
// switch strings from the kind's option object and names from a
// TArchiveStrings. Its watcher reports changes other programs make to the
// archive; the control's own operations pause it.
//
// Results of the operations: 0 success, 1 the kind's module is busy
// (nothing done), 2 failure, 3 the kind does not support the command.
//
// Threading: the control lives on the UI thread. ListFiles, SetFileName of
// an existing file and the plain operations block it until the module is
// done (for tools that run on a worker of their own, and for tests). The
// window uses the background forms: OpenInBackground reads the kind and the
// entries on a worker, and the *InBackground operations run the module on
// a worker with progress and cancel; their handlers run on the UI thread,
// except ArrangeInBackground, which runs on the worker.

#include "archivedriver/ArchiveApi.h"
#include "archivedriver/ArchiveItem.h"
#include "archivedriver/ArchiveOptions.h"
#include "archivedriver/ArchiveStrings.h"
#include "archivedriver/ArchiveTypes.h"
#include "platform/Job.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TArchiveNotifyThread;

class TArchiveControl : public QObject {
  Q_OBJECT

public:
  enum Result { arSuccess = 0, arBusy = 1, arFailed = 2, arNotSupported = 3 };

  // What a background listing found: the entries; a damaged archive of a
  // kind known by its extension, with the entries that could be read; a
  // file that is no archive of a supported kind (or none the modules can
  // read at all); a file that is gone.
  enum TListStatus { lsListed, lsDamaged, lsRefused, lsMissing };
  struct TListOutcome {
    TListStatus status = lsListed;
    // The entries in the order ArrangeInBackground left them (the control's
    // own order without it); OnListed may take them.
    std::vector<TArchiveItem*> arranged;
  };

  explicit TArchiveControl(QObject* parent = nullptr);
  ~TArchiveControl() override;

  // Published properties.
  bool Automatic() const { return FAutomatic; }
  void SetAutomatic(bool value);  // true re-lists at once
  unsigned BufferSize = 32128;
  bool CheckAllPath = false;
  bool SilentMode = false;
  QString ResponseFile;  // empty: "Response.txt" in the program home
  TArcSortType SortType() const { return FSortType; }
  void SetSortType(TArcSortType type);  // re-sorts the current list
  TSupportArchives SupportArchives = AllSupportArchives;

  TLhaOptions& LhaOptions() { return *FLhaOptions; }
  TCabOptions& CabOptions() { return *FCabOptions; }
  TTarOptions& TarOptions() { return *FTarOptions; }
  TArjOptions& ArjOptions() { return *FArjOptions; }
  TRarOptions& RarOptions() { return *FRarOptions; }
  TZipOptions& ZipOptions() { return *FZipOptions; }

  // Events.
  std::function<void(TArchiveControl*)> OnChange;
  std::function<void(TArchiveControl*, const QString&fileName, int counter, int total, int fileDone, bool&cancel)>
      OnCompress, OnExtract;
  std::function<void(TArchiveControl*, TArcOperation, int resultCode)> OnEnd;
  std::function<void(TArchiveControl*, const QString& fileName)> OnInvalid;
  std::function<void(TArchiveControl*, TArcOperation)> OnStart;
  std::function<void(TArchiveControl*, const QByteArray& log, int resultCode)> OnLog;
  std::function<void(TArchiveControl*)> OnNotification;
  std::function<void(const TArchiveOptions*, TCommandType, QString& switches)> OnSwitch;

  // State.
  QString FileName() const { return FFileName; }
  void SetFileName(const QString& path);
  TArchiveType ArchiveType() const { return FArchiveType; }
  int Count() const { return FList.Count(); }
  TArchiveItem* Items(int index) const { return FList.Item(index); }

  static TArchiveType ArchiveTypeByExt(const QString& fileName);
  TArchiveType CheckArchiveType(const QString& fileName);
  QString ArchiveName();
  bool IsRunning();
  bool CanCompress();
  bool CanExtract();
  bool CanDelete();
  bool CanMakeSfx();

  int ListFiles(const QString& pattern = QStringLiteral("*.*"));

  // Takes path as SetFileName takes an existing file, its kind checked and
  // its entries read on a worker; then the control takes file and entries,
  // watches it, fires OnChange and OnListed. A refused file fires OnInvalid
  // and leaves the control empty. A newer call, SetFileName or the
  // control's end drops a run at once.
  void OpenInBackground(const QString& path);
  bool IsListing() const { return FListJob.IsRunning(); }
  std::function<void(std::vector<TArchiveItem*>& items)> ArrangeInBackground;
  std::function<void(TArchiveControl*, TListOutcome&)> OnListed;

  // The operations on a worker: arSuccess when started, else the result at
  // once (nothing started). OnStart fires before, OnProgress while the
  // module reports (coalesced), OnEnd and then OnFinished with the result
  // when it is done; with Automatic set, an add or delete then reads the
  // entries again as OpenInBackground does. One runs at a time;
  // CancelOperation asks the module to stop at its next report.
  int ExtractInBackground(const QString& destination, const QStringList& names);
  int AddInBackground(const QString& baseFolder, const QStringList& names);
  int DeleteInBackground(const QStringList& names);
  void CancelOperation() { FOperationJob.Cancel(); }
  bool OperationRunning() const { return FOperationJob.IsRunning(); }
  std::function<void(TArchiveControl*, const Job::Progress&)> OnProgress;
  std::function<void(TArchiveControl*, TArcOperation, int result)> OnFinished;
  int ExtractFiles(const QString& destination, const QStringList& names);
  int ExtractFiles(const QString& destination, const TArchiveStrings& names);
  int AddFiles(const QString& baseFolder, const QStringList& names);
  int CompressFiles(const TArchiveStrings& names);
  int DeleteFiles(const QStringList& names);
  int MakeSfx(const QString& destination);
  // LZH and ARJ get the set; CAB, TAR, ZIP and RAR the set without
  // eoIncludeHidden. allKinds false: only the current kind's object.
  void SetExtractOptions(TExtractOptions options, bool allKinds);

  // The option object a command of the current kind uses; nullptr when the
  // kind has none for it.
  TArchiveOptions* GetOptions(TCommandType command);
  QString ResponseFilePath() const;
  // The watcher, for tests and owners that tune its quiet time.
  TArchiveNotifyThread* Notifier() const { return FNotifier; }

  // The module that does a command for a kind (ZIP: UnZip lists and
  // extracts, Zip writes).
  static TArchiverDll DllFor(TArchiveType type, TCommandType command);

private:
  struct Operation;
  struct Listing;
  // The operation whose command runs on this thread: the modules' callbacks
  // carry no context and call back on the thread that gave the command.
  static thread_local Operation* tActive;
  int RunOperation(TArcOperation operation, TCommandType command, const QString& folder, const QStringList* names,
                   const TArchiveStrings* strings);
  int StartInBackground(TArcOperation operation, TCommandType command, const QString& folder, const QStringList& names);
  // Checks and assembles the command (firing the start event); arSuccess when op is ready to execute.
  int Prepare(Operation& op, const QString& folder, const QStringList* names, const TArchiveStrings* strings);
  static void Execute(Operation& op);
  int Finish(Operation& op);
  void TakeListing(const QString& path, Listing& listing);
  int MakeTarSfx(const QString& destination);
  // progress: the operation reports progress (and so changes SilentMode while it runs).
  void StartEvent(TArcOperation operation, bool progress);
  void EndEvent(TArcOperation operation, int result, bool progress);
  void SortList();
  void FireChange();
  void Notification(const QString& fileName);
  static int ExtractCallback(HWND, unsigned, unsigned state, void* info);
  static int CompressCallback(HWND, unsigned, unsigned state, void* info);

  bool FAutomatic = true;
  TArcSortType FSortType = stNoSort;
  std::unique_ptr<TLhaOptions> FLhaOptions;
  std::unique_ptr<TCabOptions> FCabOptions;
  std::unique_ptr<TTarOptions> FTarOptions;
  std::unique_ptr<TArjOptions> FArjOptions;
  std::unique_ptr<TRarOptions> FRarOptions;
  std::unique_ptr<TZipOptions> FZipOptions;
  QString FFileName;
  TArchiveType FArchiveType = atNone;
  // The TAR module's kind of the file as its last background listing found it; -1 unknown.
  int FListedTarType = -1;
  TArchiveList FList;
  bool FExtractSilent = false, FCompressSilent = false;
  TArchiveNotifyThread* FNotifier = nullptr;
  // A listing uses only its own copies, so the control's end does not wait
  // for a module that is still reading a large archive.
  Job FListJob{QStringLiteral("arclist"), nullptr, QThread::InheritPriority, Job::Ending::Leave};
  Job FOperationJob{QStringLiteral("arcjob")};
  std::shared_ptr<Operation> FRunning;  // the operation on the worker
};
