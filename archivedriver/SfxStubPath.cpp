/*
 * Resolves the stub from a single candidate: an override that fails the file check gives an empty
 * path, without trying the installed stub.
 */
#include "archivedriver/SfxStubPath.h"

#include "platform/ProgramPaths.h"

#include <QFileInfo>

QString SfxStubPath() {
  QString path = qEnvironmentVariable("KIVO_SFX_STUB");
  if (path.isEmpty())
    path = ProgramPaths::ModuleDir(QStringLiteral("sfx")) + QStringLiteral("/kmtarsef.exe");
  const QFileInfo info(path);
  return info.isFile() && info.isExecutable() ? path : QString();
}
