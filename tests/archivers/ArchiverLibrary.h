#pragma once
// Loads one archiver module by file name from the build's module folder, the
// way the program's binding does, and offers its exports to the tests.

#include <cstdint>
#include <string>
#include <vector>

#include "modules/archivers/ArchiverApi.h"

struct ListedEntry {
  std::string name;
  uint32_t size = 0;
  uint32_t compressedSize = 0;
  uint16_t ratio = 0;
  uint16_t date = 0;
  uint16_t time = 0;
  std::string attributeLetters;
  std::string method;
  int attribute = -1;  // GetAttribute, where the module has it
};

class ArchiverLibrary {
public:
  // stem: "Unzip32" for libUnzip32.so; prefix: "UnZip".
  ArchiverLibrary(const std::string& stem, const std::string& prefix);
  ~ArchiverLibrary();
  ArchiverLibrary(const ArchiverLibrary&) = delete;
  ArchiverLibrary& operator=(const ArchiverLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  void* Symbol(const std::string& suffix) const;
  bool Has(const std::string& suffix) const { return Symbol(suffix) != nullptr; }

  // Runs the command export; log receives the output buffer's text.
  int Command(const std::string& line, std::string* log = nullptr) const;
  // OpenArchive, FindFirst(pattern), FindNext..., CloseArchive.
  std::vector<ListedEntry> List(const std::string& file, uint32_t mode = 2, const std::string& pattern = "*.*") const;
  int Check(const std::string& file, int mode = 1) const;
  int Count(const std::string& file) const;
  uint16_t Version() const;

private:
  std::string prefix_;
  void* handle_ = nullptr;
};

// "name" entries of a listing, in order.
std::vector<std::string> Names(const std::vector<ListedEntry>& entries);

// Runs a program of the machine (argument list, no shell); its exit code, or -1.
int RunTool(const std::string& program, const std::vector<std::string>& arguments, std::string* output = nullptr);

// Writes a file with the given content, making its folders.
void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);
// Every file and folder below root, as relative paths, sorted; folders end in '/'.
std::vector<std::string> Tree(const std::string& root);
