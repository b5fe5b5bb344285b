/*
 * Locates the stub, names the output and writes stub and archive into a ReplacementFile, so an
 * existing target is replaced only once both are copied in full. The three public functions do not
 * call each other; the caller passes the results along.
 */
#include "modules/archivers/support/SfxStub.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "modules/archivers/ArchiverApi.h"
#include "modules/archivers/support/ReplacementFile.h"

namespace arc {

namespace {

bool IsExecutable(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool CopyInto(int out, const std::string& path) {
  const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0)
    return false;
  std::vector<char> buffer(1 << 20);
  bool ok = true;
  while (true) {
    const ssize_t n = read(in, buffer.data(), buffer.size());
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0)
      break;
    const char* p = buffer.data();
    ssize_t left = n;
    // write may take fewer bytes than offered, so the rest is offered again.
    while (left > 0) {
      const ssize_t w = write(out, p, static_cast<size_t>(left));
      if (w <= 0) {
        ok = false;
        break;
      }
      p += w;
      left -= w;
    }
    if (!ok)
      break;
  }
  close(in);
  return ok;
}

}  // namespace

std::string SfxStubPath() {
  // A custom path that is not an executable file gives an empty result, with no fallback to the
  // default stub.
  if (const char* custom = getenv("KIVO_SFX_STUB"); custom && *custom)
    return IsExecutable(custom) ? custom : "";
  Dl_info info{};
  // The address of a function in this module makes dladdr name the module's own file, not the host
  // program.
  if (!dladdr(reinterpret_cast<void*>(&SfxStubPath), &info) || !info.dli_fname)
    return {};
  std::string module = info.dli_fname;
  const auto slash = module.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : module.substr(0, slash);
  const std::string stub = folder + "/../sfx/kmtarsef.exe";
  return IsExecutable(stub) ? stub : "";
}

std::string SfxTargetPath(const std::string& archive, const std::string& folder) {
  const auto slash = archive.rfind('/');
  std::string name = slash == std::string::npos ? archive : archive.substr(slash + 1);
  const auto dot = name.rfind('.');
  // Only the last extension goes: "a.tar.gz" becomes "a.tar.exe". A leading dot is part of the
  // name, so ".data" becomes ".data.exe".
  if (dot != std::string::npos && dot > 0)
    name.erase(dot);
  std::string dir = folder;
  if (dir.empty())
    dir = slash == std::string::npos ? "." : archive.substr(0, slash);
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\'))
    dir.pop_back();
  return dir + "/" + name + ".exe";
}

int WriteSelfExtracting(const std::string& stub, const std::string& archive, const std::string& target) {
  ReplacementFile output(target);
  if (!output.ok())
    return ARC_ERROR_WRITE;
  if (!CopyInto(output.fd(), stub) || !CopyInto(output.fd(), archive))
    return ARC_ERROR_WRITE;
  if (!output.Commit())
    return ARC_ERROR_WRITE;
  // Must follow Commit, which gives a new file mode 0644, without execute permission.
  chmod(target.c_str(), 0755);
  return 0;
}

}  // namespace arc
