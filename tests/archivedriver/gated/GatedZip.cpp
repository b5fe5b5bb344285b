// A stand-in for the two ZIP modules whose calls wait while a file named
// like the archive plus ".hold" exists, so tests can keep a listing or a
// command busy for as long as they need. Every archive holds two entries,
// "<stem>/one.txt" and "<stem>/two.txt"; an extraction writes each named
// entry with the text "entry". While a command waits it reports progress,
// and stops when the callback asks to cancel. Each command that ran is
// written as a line to a file named like the archive plus ".log", with
// "extract" or "write" before it.

#include "modules/archivers/ArchiverApi.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

TArcCallback gCallback = nullptr;
HWND gWindow = nullptr;

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// Waits (at most ten seconds) while the archive is held; false when the
// progress callback asked to stop meanwhile.
bool WaitWhileHeld(const std::string& archive, bool report) {
  const std::string hold = archive + ".hold";
  for (int i = 0; i < 5000 && Exists(hold); ++i) {
    if (report && gCallback) {
      TArcProgressInfo info{};
      std::snprintf(info.szSourceFileName, sizeof info.szSourceFileName, "%s", "one.txt");
      // The ZIP reader's callback answers nonzero to cancel.
      if (gCallback(gWindow, ARC_PROGRESS_MESSAGE, ARC_STATE_BEGIN, &info) != 0)
        return false;
    }
    usleep(2000);
  }
  return true;
}

std::vector<std::string> QuotedArguments(const char* line) {
  std::vector<std::string> arguments;
  for (const char* p = std::strchr(line, '"'); p; p = std::strchr(p + 1, '"')) {
    const char* end = std::strchr(p + 1, '"');
    if (!end)
      break;
    arguments.emplace_back(p + 1, end);
    p = end;
  }
  return arguments;
}

std::string Stem(const std::string& archive) {
  const size_t slash = archive.rfind('/');
  std::string name = slash == std::string::npos ? archive : archive.substr(slash + 1);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

struct Open {
  std::string stem;
  int next = 0;
};

int Fill(Open* open, void* record) {
  if (open->next >= 2)
    return -1;
  TArcEntryInfo info{};
  info.dwOriginalSize = 5;
  std::snprintf(info.szFileName, sizeof info.szFileName, "%s/%s", open->stem.c_str(),
                open->next == 0 ? "one.txt" : "two.txt");
  std::memcpy(record, &info, sizeof info);
  ++open->next;
  return 0;
}

int Command(const char* line, bool extract) {
  const std::vector<std::string> arguments = QuotedArguments(line);
  if (arguments.empty())
    return ARC_ERROR_COMMAND;
  if (!WaitWhileHeld(arguments[0], extract))
    return ARC_ERROR_CANCELLED;
  if (FILE* log = std::fopen((arguments[0] + ".log").c_str(), "a")) {
    std::fprintf(log, "%s %s\n", extract ? "extract" : "write", line);
    std::fclose(log);
  }
  if (extract && arguments.size() >= 3) {
    for (size_t i = 2; i < arguments.size(); ++i) {
      const std::string path = arguments[1] + arguments[i];
      const size_t slash = path.rfind('/');
      mkdir(path.substr(0, slash).c_str(), 0700);
      if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fputs("entry", file);
        std::fclose(file);
      }
    }
  }
  return 0;
}

}  // namespace

extern "C" {
ARC_API uint16_t UnZipGetVersion(void) { return 100; }
ARC_API int UnZipGetRunning(void) { return 0; }
ARC_API int UnZip(HWND, const char* line, char*, uint32_t) { return Command(line, true); }
ARC_API int UnZipCheckArchive(const char* file, int) { return WaitWhileHeld(file, false) && Exists(file) ? 1 : 0; }
ARC_API int UnZipGetFileCount(const char* file) { return WaitWhileHeld(file, false) && Exists(file) ? 2 : -1; }
ARC_API int UnZipSetOwnerWindowEx(HWND window, TArcCallback callback) {
  gWindow = window;
  gCallback = callback;
  return 1;
}
ARC_API int UnZipKillOwnerWindowEx(HWND) {
  gCallback = nullptr;
  return 1;
}
ARC_API HARC UnZipOpenArchive(HWND, const char* file, uint32_t) {
  return Exists(file) ? reinterpret_cast<HARC>(new Open{Stem(file)}) : 0;
}
ARC_API int UnZipFindFirst(HARC archive, const char*, void* record) {
  auto* open = reinterpret_cast<Open*>(archive);
  open->next = 0;
  return Fill(open, record);
}
ARC_API int UnZipFindNext(HARC archive, void* record) { return Fill(reinterpret_cast<Open*>(archive), record); }
ARC_API int UnZipCloseArchive(HARC archive) {
  delete reinterpret_cast<Open*>(archive);
  return 0;
}
ARC_API int UnZipGetAttribute(HARC) { return ARC_ATTRIBUTE_ARCHIVE; }

ARC_API uint16_t ZipGetVersion(void) { return 100; }
ARC_API int ZipGetRunning(void) { return 0; }
ARC_API int Zip(HWND, const char* line, char*, uint32_t) { return Command(line, false); }
}
