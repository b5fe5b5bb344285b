// Pictures handed to the installed plug-ins from memory, as the viewers do
// for the formats the loader does not read itself; covers the plug-in's
// decoding, the host's block check and the BMP reader behind it.

#include "contents/TSPlug.h"
#include "fuzz/OffscreenApp.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

TPlugIn* Loader() {
  static TPlugIn loader;
  return &loader;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
  // The loader reads its settings; keep them out of the user's home.
  static QTemporaryDir home;
  if (!home.isValid())
    std::abort();
  for (const char* name : {"KIVO_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
    setenv(name, home.path().toLocal8Bit().constData(), 1);
  StartOffscreenApp((*argv)[0]);
  Loader()->SetPluginPath(QStringLiteral(KIVO_FUZZ_PLUGIN_DIR));
  // Without a plug-in every input would test nothing.
  if (Loader()->LoadPlugins() == 0)
    std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QImage bitmap;
  Loader()->LoadFromMemory(reinterpret_cast<const char*>(data), static_cast<qint64>(size), nullptr, bitmap);
  return 0;
}
