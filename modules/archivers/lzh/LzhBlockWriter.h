#pragma once
// Writes blocks of tokens in the lh5/lh6/lh7 layout: token count, the code
// for the code lengths, literal/length code, position code, then the tokens.
// Also estimates what a block would cost, to decide where blocks end.
// Threading: one encoder's private object.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "modules/archivers/lzh/LzhBitOutput.h"
#include "modules/archivers/lzh/LzhToken.h"

namespace lzh {

// Frequencies of one stretch of tokens.
struct LzhTokenStats {
  std::vector<uint32_t> literal = std::vector<uint32_t>(kLiteralCodes, 0);
  std::vector<uint32_t> position;

  explicit LzhTokenStats(int positionCodes) : position(positionCodes, 0) {}
  void Add(const LzhToken& t);
  void Merge(const LzhTokenStats& other);
  // Bits a block of these statistics takes: the entropy of each code plus a
  // rough price for its tables. Close enough to compare two ways of cutting.
  uint64_t EstimateBits() const;
};

class LzhBlockWriter {
public:
  LzhBlockWriter(LzhBitOutput& out, int dictBits);
  void Write(const LzhToken* tokens, size_t count);

private:
  void WriteLiteralLengths(const std::vector<uint8_t>& len);
  void WriteSmallLengths(const std::vector<uint8_t>& len, int countBits, int skipAfter);

  LzhBitOutput& out_;
  int positionCodes_;
  int positionCountBits_;
};

}  // namespace lzh
