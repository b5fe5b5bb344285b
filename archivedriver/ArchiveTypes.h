/*
 * Gives the archive code its shared vocabulary of kinds, commands and options. TOptionSet stores a
 * choice of enumeration elements as bits of one unsigned; With, Without and Intersect return a new
 * set and leave the original unchanged.
 */
#pragma once
// The enumerations and option sets the archive driver and its option
// objects share.

#include <initializer_list>

enum TArchiveType { atNone, atLha, atCab, atTar, atArj, atRar, atZip };
enum TArcSortType { stName, stTime, stSize, stRate, stCompSize, stPath, stType, stNoSort };
enum TCommandType { cmExtract = 0, cmCompress = 1, cmMakeSfx = 2, cmDelete = 3, cmTest = 4 };
// The values do not line up with TCommandType: compression is 0 here and 1 there, so a cast
// between the two would select another action.
enum TArcOperation { opCompress = 0, opExtract = 1, opDelete = 2, opMakeSfx = 4 };

enum TExtractOption { eoIncludeDir, eoOverWrite, eoIncludeHidden };
// The order differs from TExtractOption: the directory element is bit 0 there and bit 2 here, so
// raw bits cannot be carried over.
enum TCompressOption { coIncludeHidden, coOverWrite, coIncludeDir, coRecurse };

// A set of enumeration elements (a bit per element).
template <typename E>
class TOptionSet {
public:
  constexpr TOptionSet() = default;
  constexpr TOptionSet(std::initializer_list<E> elements) {
    for (E e : elements)
      bits_ |= Bit(e);
  }
  // Bits are taken as given; one that matches no element stays in the set and counts in
  // comparisons.
  static constexpr TOptionSet FromBits(unsigned bits) {
    TOptionSet s;
    s.bits_ = bits;
    return s;
  }
  constexpr bool Has(E e) const { return bits_ & Bit(e); }
  constexpr TOptionSet With(E e) const { return FromBits(bits_ | Bit(e)); }
  constexpr TOptionSet Without(E e) const { return FromBits(bits_ & ~Bit(e)); }
  constexpr TOptionSet Intersect(TOptionSet other) const { return FromBits(bits_ & other.bits_); }
  constexpr unsigned Bits() const { return bits_; }
  constexpr bool operator==(const TOptionSet&) const = default;

private:
  // eoIncludeHidden is 2, so its bit is 4. An element's value must be below the bit width of
  // unsigned.
  static constexpr unsigned Bit(E e) { return 1u << unsigned(e); }
  unsigned bits_ = 0;
};

using TExtractOptions = TOptionSet<TExtractOption>;
using TCompressOptions = TOptionSet<TCompressOption>;
using TSupportArchives = TOptionSet<TArchiveType>;

inline constexpr TExtractOptions AllExtractOptions{eoIncludeDir, eoOverWrite, eoIncludeHidden};
// atNone is left out, so bit 0 stays clear and Bits() is 126.
inline constexpr TSupportArchives AllSupportArchives{atLha, atCab, atTar, atArj, atRar, atZip};

// TLhaOptions uses these values as table indexes, so a new element needs a matching table entry.
enum TLhaCompressType { ctLh0, ctLh1, ctLh5, ctLh6, ctLh7 };
enum TLhaSfxType { stDosSfx, stWinSfx, stWinSfxM, stWinSfx32, stWinSfx32M };
enum TCabCompressType { ctMsZip, ctLzx, ctQuantum, ctNoCompress };
enum TTarCompressType { ctTar, ctGZip, ctBZip2 };
