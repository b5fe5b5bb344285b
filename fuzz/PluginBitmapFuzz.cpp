// The host's check of the two blocks a picture plug-in hands back. An input
// is laid out as a BMP file, so BMP files are seeds: the header block is
// everything from byte 14 to the pixel offset in bytes 10..13, the pixel
// block is the rest. Both go into blocks of the size they have, as a
// plug-in would allocate them.

#include "contents/BmpReader.h"
#include "contents/TSPlug.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// One movable block, freed when it leaves scope.
class Block {
public:
  Block(const uint8_t* data, size_t size) : handle_(LocalAlloc(LHND, size)) {
    if (!handle_)
      return;
    std::memcpy(LocalLock(handle_), data, size);
    LocalUnlock(handle_);
  }
  ~Block() {
    if (handle_)
      LocalFree(handle_);
  }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  HLOCAL Handle() const { return handle_; }

private:
  HLOCAL handle_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 15)
    return 0;
  uint32_t offset = uint32_t(data[10]) | uint32_t(data[11]) << 8 | uint32_t(data[12]) << 16 | uint32_t(data[13]) << 24;
  if (offset < 15 || offset >= size)
    offset = static_cast<uint32_t>(14 + (size - 14) / 2);
  Block info(data + 14, offset - 14);
  Block pixels(data + offset, size - offset);
  if (!info.Handle() || !pixels.Handle())
    return 0;
  const QByteArray file = TPlugIn::AssembleBmp(info.Handle(), pixels.Handle());
  if (file.isEmpty())
    return 0;
  // What the check lets through is a file header, at most the header block,
  // and the whole pixel block.
  const QByteArrayView pixelBytes(reinterpret_cast<const char*>(data + offset), qsizetype(size - offset));
  if (file.size() > qsizetype(size) || !file.startsWith("BM") || !file.endsWith(pixelBytes))
    __builtin_trap();
  QImage bitmap;
  BmpReader::Decode(file, bitmap);
  return 0;
}
