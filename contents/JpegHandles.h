#pragma once
// Owning wrappers for libjpeg's decompress and compress objects, with an
// error manager that turns libjpeg's fatal errors into a longjmp back to
// the caller's setjmp point (libjpeg is C: nothing may throw through it).
// One object per thread at a time.

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

struct JpegErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  bool truncated;
};

extern "C" void KivoJpegErrorExit(j_common_ptr cinfo);
extern "C" void KivoJpegEmitMessage(j_common_ptr cinfo, int level);

class JpegDecompress {
public:
  JpegDecompress();
  ~JpegDecompress() { jpeg_destroy_decompress(&info); }
  JpegDecompress(const JpegDecompress&) = delete;
  JpegDecompress& operator=(const JpegDecompress&) = delete;

  jpeg_decompress_struct info;
  JpegErrorManager error;
};

class JpegCompress {
public:
  JpegCompress();
  ~JpegCompress() { jpeg_destroy_compress(&info); }
  JpegCompress(const JpegCompress&) = delete;
  JpegCompress& operator=(const JpegCompress&) = delete;

  jpeg_compress_struct info;
  JpegErrorManager error;
};
