#pragma once
// Owning wrappers for the C handles the archive code holds: stdio files,
// file descriptors, libarchive readers and writers, and, for the modules
// built with GLib, GObjects and GErrors.

#include <archive.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#if __has_include(<glib-object.h>)
#include <glib-object.h>
#endif

namespace arc {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f)
      std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

struct ArchiveReadCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};
using ArchiveReadPtr = std::unique_ptr<archive, ArchiveReadCloser>;

struct ArchiveWriteCloser {
  void operator()(archive* a) const { archive_write_free(a); }
};
using ArchiveWritePtr = std::unique_ptr<archive, ArchiveWriteCloser>;

class Descriptor {
public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

private:
  int fd_;
};

#if __has_include(<glib-object.h>)
struct ObjectUnref {
  void operator()(void* object) const {
    if (object)
      g_object_unref(object);
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, ObjectUnref>;

// Receives an error through out() and frees it when it goes.
class GErrorHolder {
public:
  GErrorHolder() = default;
  ~GErrorHolder() { Clear(); }
  GErrorHolder(const GErrorHolder&) = delete;
  GErrorHolder& operator=(const GErrorHolder&) = delete;
  GError** out() {
    Clear();
    return &error_;
  }
  const char* message(const char* fallback) const { return error_ && error_->message ? error_->message : fallback; }

private:
  void Clear() {
    if (error_)
      g_error_free(error_);
    error_ = nullptr;
  }
  GError* error_ = nullptr;
};
#endif

}  // namespace arc
