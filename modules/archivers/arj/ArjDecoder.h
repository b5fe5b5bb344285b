#pragma once
// Decodes the compressed data of one ARJ entry: methods 1-3 (LZ77 with
// static Huffman blocks) and method 4 (LZ77 with fixed variable-length
// codes). Output stops at the declared original size and reading past the
// compressed data ends with an error, so hostile data cannot loop or grow.
// Threading: one decoder per entry and thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace arj {

class ArjDecoder {
public:
  enum class Result { Ok, BrokenData, ReadError, WriteError };

  // Fills buffer with up to size compressed bytes; 0 at the end, negative on error.
  using Input = std::function<std::ptrdiff_t(uint8_t* buffer, size_t size)>;
  using Output = std::function<bool(const uint8_t* data, size_t size)>;

  ArjDecoder(Input input, Output output, uint64_t originalSize);
  Result DecodeHuffman();
  Result DecodeFast();

private:
  struct Code;
  bool Refill();
  uint32_t Peek(int bits);
  void Skip(int bits);
  uint32_t Get(int bits);
  bool ReadSmallLengths(Code& code, int symbols, int countBits, int skipAfter);
  bool ReadLiteralLengths(Code& literal, const Code& lengths);
  int DecodeSymbol(const Code& code);
  void PutByte(uint8_t b);
  bool Copy(uint32_t distance, uint32_t length);
  bool Flush();
  bool Failed() const { return failed_ || overrun_ > 4; }

  Input input_;
  Output output_;
  uint64_t remaining_;
  uint64_t produced_ = 0;
  std::vector<uint8_t> inBuffer_;
  size_t inPos_ = 0;
  size_t inEnd_ = 0;
  bool inEof_ = false;
  bool readError_ = false;
  bool writeError_ = false;
  bool failed_ = false;
  int overrun_ = 0;  // bytes taken past the end of the compressed data
  uint64_t bitBuffer_ = 0;
  int bitCount_ = 0;
  std::vector<uint8_t> window_;
  size_t windowPos_ = 0;
  size_t flushedPos_ = 0;
};

}  // namespace arj
