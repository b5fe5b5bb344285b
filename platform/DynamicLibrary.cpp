/*
 * Opens a shared library by path and looks up its symbols; a failed load leaves the handle null,
 * so Resolve gives null and the destructor closes nothing.
 */
#include "platform/DynamicLibrary.h"

#include <QFile>

#include <dlfcn.h>

DynamicLibrary::DynamicLibrary(const QString& path) {
  FHandle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!FHandle) {
    const char* message = ::dlerror();
    FError = message ? QString::fromLocal8Bit(message) : QStringLiteral("cannot load %1").arg(path);
  }
}

DynamicLibrary::~DynamicLibrary() {
  if (FHandle)
    ::dlclose(FHandle);
}

void* DynamicLibrary::Resolve(const char* symbol) const { return FHandle ? ::dlsym(FHandle, symbol) : nullptr; }
