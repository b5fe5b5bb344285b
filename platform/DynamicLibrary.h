#pragma once
// One loaded shared library (dlopen), closed when the object goes. Loading
// the same file twice shares one mapping; the system counts the references.
// Symbols are resolved now, so a library that lacks one of its own
// dependencies is refused at load rather than failing in a later call.
//
// Threading: any thread; one object is used by one thread at a time.

#include <QString>

class DynamicLibrary {
public:
  explicit DynamicLibrary(const QString& path);
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  bool IsLoaded() const { return FHandle != nullptr; }
  // The loader's message when loading failed.
  QString ErrorString() const { return FError; }
  // The address of an exported symbol, or null.
  void* Resolve(const char* symbol) const;
  template <typename Function>
  Function ResolveAs(const char* symbol) const {
    return reinterpret_cast<Function>(Resolve(symbol));
  }

private:
  void* FHandle = nullptr;
  QString FError;
};
