// Reads a fuzz input front to back; past its end every read gives zeros, so any input is a
// complete program of steps.
#ifndef TARVIK_FUZZ_LIBRARY_INPUT_READER_H
#define TARVIK_FUZZ_LIBRARY_INPUT_READER_H

#include <cstddef>
#include <cstdint>

namespace tarvik::fuzz {

class InputReader {
 public:
  InputReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return pos_ >= size_; }
  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint32_t u32() {
    uint32_t value = 0;
    for (int shift = 0; shift < 32; shift += 8) value |= static_cast<uint32_t>(byte()) << shift;
    return value;
  }
  void bytes(uint8_t* out, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) out[k] = byte();
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace tarvik::fuzz

#endif
