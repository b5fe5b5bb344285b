// "設定(&T)...": the options dialog, and what the window and its components
// read again after OK.

#include "mainwindow/UKivo.h"

#include "contents/KvContents.h"
#include "contents/KvExamine.h"
#include "contents/TSPlug.h"
#include "core/KvInstance.h"
#include "core/Useful_R.h"
#include "mainwindow/SetupDialog.h"
#include "navigation/Kv_Popup.h"
#include "platform/ProfileFile.h"
#include "platform/shell/ShellListView.h"
#include "thumbnails/KvCatalog.h"
#include "thumbnails/KvShellIcon.h"
#include "thumbnails/KvThumbnail.h"
#include "thumbnails/ThumbBox.h"

void TFKivo::ShowSetupDialog() {
  TSetupDialog dialog(
      [this] {
        QStringList extensions;
        FExamine->PlugIn()->GetExtensions(extensions);
        return extensions;
      },
      this);
  if (dialog.exec() != QDialog::Accepted)
    return;
  ProfileFile ini(GetIniPath());
  ini.Flush();
  LoadCustomSettings(ini);
  FExtColor.LoadFrom(ini);
  {
    // The thumbnail worker classifies and makes with these: it finishes the
    // item in hand first.
    QMutexLocker lock(&FShellIcon->Guard());
    FExamine->ReadSettings(ini);
    ReadThumbBoxSettings(ini);
    FThumbMaker->ReadSettings(ini);
    FCatalog->ReadSettings(ini);
  }
  FContents->ReadSettings(ini);
  FLancher->LoadFrom(ini);
  FAutoThumbnail.ReadSettings(ini);
  FShellIcon->ReadSettings(ini);
  FShellIcon->Reload();
  NotifyHiddenInstance(KVC_RELOAD_SETTINGS);
  ShellListView1->update();
}
