#pragma once
// The bit stream of the lh5 family: most significant bit first, handed to
// a writer in pieces of 64 KiB. Threading: one encoder's private object.

#include <cstdint>
#include <vector>

#include "modules/archivers/lzh/LzhEncoder.h"

namespace lzh {

class LzhBitOutput {
public:
  explicit LzhBitOutput(const LzhWriter& write) : write_(write) {}

  void Put(int bits, uint32_t value) {
    if (bits == 0)
      return;
    acc_ = (acc_ << bits) | (value & ((1u << bits) - 1));
    count_ += bits;
    while (count_ >= 8) {
      count_ -= 8;
      buffer_.push_back(static_cast<uint8_t>(acc_ >> count_));
    }
    acc_ &= (1u << count_) - 1;
    if (buffer_.size() >= 1 << 16)
      Drain();
  }

  bool Finish() {
    if (count_ > 0)
      Put(8 - count_, 0);
    Drain();
    return ok_;
  }

  uint64_t Written() const { return written_ + buffer_.size(); }

private:
  void Drain() {
    if (ok_ && !buffer_.empty())
      ok_ = write_(buffer_.data(), buffer_.size());
    written_ += buffer_.size();
    buffer_.clear();
  }

  const LzhWriter& write_;
  std::vector<uint8_t> buffer_;
  uint32_t acc_ = 0;
  int count_ = 0;
  uint64_t written_ = 0;
  bool ok_ = true;
};

}  // namespace lzh
