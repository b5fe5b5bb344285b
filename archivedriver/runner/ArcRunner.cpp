// kivo-arcrun: runs one command export of an archiver module for the
// program's binding, which reads the result (and relays progress) over this
// process's stdin and stdout. Arguments: module path, export prefix, window
// value, output buffer size, progress relay flag (0 or 1). The wire format
// is described in archivedriver/GuardedCommand.h.

#include "modules/archivers/ArchiverApi.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int gOut = -1;

bool WriteAll(const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = write(gOut, p, n);
    if (w <= 0)
      return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

bool ReadAll(void* data, size_t n) {
  char* p = static_cast<char*>(data);
  while (n > 0) {
    const ssize_t r = read(0, p, n);
    if (r <= 0)
      return false;
    p += r;
    n -= size_t(r);
  }
  return true;
}

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out.push_back(char((v >> (8 * i)) & 0xFF));
}

uint32_t GetU32(const unsigned char* b) { return b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24); }

int Relay(HWND, unsigned, unsigned state, void* info) {
  std::string message(1, 'P');
  PutU32(message, state);
  message.append(static_cast<const char*>(info), sizeof(TArcProgressInfo));
  char answer = 0;
  // A parent that went away cancels the command.
  if (!WriteAll(message.data(), message.size()) || !ReadAll(&answer, 1))
    return 0;
  return answer;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6)
    return 2;
  // The protocol gets its own descriptor; whatever a module prints goes to stderr.
  gOut = dup(1);
  if (gOut < 0 || dup2(2, 1) < 0)
    return 2;

  void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!module)
    return 3;
  const std::string prefix = argv[2];
  auto command = reinterpret_cast<int (*)(HWND, const char*, char*, uint32_t)>(dlsym(module, prefix.c_str()));
  if (!command)
    return 3;
  HWND window = reinterpret_cast<HWND>(std::strtoull(argv[3], nullptr, 10));
  const uint32_t outputSize = uint32_t(std::strtoul(argv[4], nullptr, 10));
  if (argv[5][0] == '1') {
    auto setOwner = reinterpret_cast<int (*)(HWND, TArcCallback)>(dlsym(module, (prefix + "SetOwnerWindowEx").c_str()));
    if (setOwner)
      setOwner(window, Relay);
  }

  unsigned char length[4];
  if (!ReadAll(length, 4))
    return 4;
  std::string line(GetU32(length), '\0');
  if (!ReadAll(line.data(), line.size()))
    return 4;

  std::vector<char> output(outputSize ? outputSize : 1, '\0');
  const int result = command(window, line.c_str(), outputSize ? output.data() : nullptr, outputSize);

  std::string message(1, 'R');
  PutU32(message, uint32_t(result));
  const size_t n = outputSize ? strnlen(output.data(), outputSize) : 0;
  PutU32(message, uint32_t(n));
  message.append(output.data(), n);
  return WriteAll(message.data(), message.size()) ? 0 : 5;
}
