/*
 * Computes where an ELF image ends by taking the furthest end among the ELF header, both header
 * tables, the segments and the sections. A table of 30 entries of 64 bytes at 14000, for instance,
 * moves the end to 15920.
 */
#include "modules/sfx/ElfImage.h"

#include <elf.h>

#include <cstring>

namespace sfx {

uint64_t ElfImageSize(const unsigned char* data, size_t size) {
  Elf64_Ehdr header;
  if (size < sizeof header)
    return 0;
  std::memcpy(&header, data, sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
    return 0;
  uint64_t end = sizeof header;
  auto extend = [&](uint64_t offset, uint64_t length) {
    // Ranges that do not lie wholly inside the data are ignored. Comparing length with size -
    // offset keeps the sum from overflowing.
    if (offset <= size && length <= size - offset && offset + length > end)
      end = offset + length;
  };
  extend(header.e_phoff, static_cast<uint64_t>(header.e_phnum) * header.e_phentsize);
  extend(header.e_shoff, static_cast<uint64_t>(header.e_shnum) * header.e_shentsize);
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    const uint64_t at = header.e_phoff + static_cast<uint64_t>(i) * header.e_phentsize;
    if (at > size || sizeof(Elf64_Phdr) > size - at)
      break;
    Elf64_Phdr segment;
    std::memcpy(&segment, data + at, sizeof segment);
    extend(segment.p_offset, segment.p_filesz);
  }
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    const uint64_t at = header.e_shoff + static_cast<uint64_t>(i) * header.e_shentsize;
    if (at > size || sizeof(Elf64_Shdr) > size - at)
      break;
    Elf64_Shdr section;
    std::memcpy(&section, data + at, sizeof section);
    // SHT_NOBITS sections such as .bss take no room in the file, so their size must not count.
    if (section.sh_type != SHT_NOBITS)
      extend(section.sh_offset, section.sh_size);
  }
  return end;
}

}  // namespace sfx
