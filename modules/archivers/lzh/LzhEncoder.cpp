#include "modules/archivers/lzh/LzhEncoder.h"

#include <vector>

#include "modules/archivers/lzh/LzhBitOutput.h"
#include "modules/archivers/lzh/LzhBlockWriter.h"
#include "modules/archivers/lzh/LzhMatcher.h"

namespace lzh {

namespace {

// Blocks are decided in chunks of this many tokens; a block holds at most
// 65535 tokens because its count is a 16-bit field.
constexpr size_t kChunkTokens = 2048;
constexpr size_t kMaxBlockTokens = 65535 - kChunkTokens;

}  // namespace

LzhEncoder::LzhEncoder(LzhMethod method, int level) : dictBits_(DictionaryBits(method)), level_(level) {}

LzhEncoder::~LzhEncoder() = default;

int LzhEncoder::DictionaryBits(LzhMethod method) {
  switch (method) {
    case LzhMethod::Lh6: return 15;
    case LzhMethod::Lh7: return 16;
    default: return 13;
  }
}

LzhEncodeResult LzhEncoder::Encode(const LzhReader& read, const LzhWriter& write) {
  LzhEncodeResult result;
  const int positionCodes = dictBits_ + 1;
  LzhBitOutput out(write);
  LzhBlockWriter blocks(out, dictBits_);
  if (matcher_)
    matcher_->Reset();
  else
    matcher_ = std::make_unique<LzhMatcher>(dictBits_, level_);
  LzhMatcher& matcher = *matcher_;

  // Tokens wait here until their block is decided: each chunk joins the
  // current block unless coding the two apart is estimated cheaper.
  std::vector<LzhToken> pending;
  pending.reserve(kMaxBlockTokens + kChunkTokens);
  size_t blockEnd = 0;  // tokens [0, blockEnd) form the current block
  LzhTokenStats blockStats(positionCodes);
  uint64_t blockBits = 0;
  while (!matcher.Done()) {
    if (!matcher.Next(read, pending, kChunkTokens))
      return result;
    if (pending.size() == blockEnd)
      continue;
    LzhTokenStats chunk(positionCodes);
    for (size_t i = blockEnd; i < pending.size(); ++i)
      chunk.Add(pending[i]);
    const uint64_t chunkBits = chunk.EstimateBits();
    if (blockEnd > 0) {
      LzhTokenStats joined = blockStats;
      joined.Merge(chunk);
      const uint64_t joinedBits = joined.EstimateBits();
      if (joinedBits <= blockBits + chunkBits && pending.size() <= kMaxBlockTokens) {
        blockStats = joined;
        blockBits = joinedBits;
        blockEnd = pending.size();
        continue;
      }
      blocks.Write(pending.data(), blockEnd);
      pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(blockEnd));
    }
    blockStats = chunk;
    blockBits = chunkBits;
    blockEnd = pending.size();
  }
  if (blockEnd > 0)
    blocks.Write(pending.data(), blockEnd);
  result.ok = out.Finish();
  result.crc = matcher.Crc();
  result.originalSize = matcher.InputSize();
  result.compressedSize = out.Written();
  return result;
}

}  // namespace lzh
