#pragma once
// Finds where an ELF executable's own bytes end inside a file, so that
// whatever was appended after it (an archive) can be located.
// Stateless.

#include <cstddef>
#include <cstdint>

namespace sfx {

// The size of the ELF image at the start of data: the end of its furthest
// header table, segment or section. 0 when data is no 64-bit ELF file.
uint64_t ElfImageSize(const unsigned char* data, size_t size);

}  // namespace sfx
