// Little-endian, bounds-checked serialisation for every file format the engine keeps.
// A reader never reads past what it was given: a failed read latches an error, yields zeros
// and leaves the position where it was, so a caller checks Ok() once at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace platform {

class ByteReader {
 public:
  ByteReader(const void* data, size_t size) : p_(static_cast<const uint8_t*>(data)), size_(size) {}

  bool Ok() const { return ok_; }
  size_t Pos() const { return pos_; }
  size_t Size() const { return size_; }
  size_t Remaining() const { return size_ - pos_; }
  void Fail() { ok_ = false; }

  uint8_t U8() { uint8_t v = 0; Bytes(&v, 1); return v; }
  uint16_t U16() { uint8_t b[2] = {}; Bytes(b, 2); return static_cast<uint16_t>(b[0] | b[1] << 8); }
  uint32_t U32() {
    uint8_t b[4] = {};
    Bytes(b, 4);
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  uint64_t U64() { uint64_t lo = U32(); uint64_t hi = U32(); return lo | hi << 32; }
  float F32() { uint32_t u = U32(); float f; std::memcpy(&f, &u, 4); return f; }

  // Copies n bytes; on a short input copies nothing, zero-fills dst and latches the error.
  bool Bytes(void* dst, size_t n) {
    if (!ok_ || n > size_ - pos_) {
      ok_ = false;
      if (n) std::memset(dst, 0, n);
      return false;
    }
    if (n) std::memcpy(dst, p_ + pos_, n);
    pos_ += n;
    return true;
  }
  // A view of the next n bytes (nullptr and the error latched when fewer remain).
  const uint8_t* Take(size_t n) {
    if (!ok_ || n > size_ - pos_) { ok_ = false; return nullptr; }
    const uint8_t* r = p_ + pos_;
    pos_ += n;
    return r;
  }
  bool Skip(size_t n) { return Take(n) != nullptr || n == 0; }
  bool Seek(size_t pos) {
    if (pos > size_) { ok_ = false; return false; }
    pos_ = pos;
    return true;
  }

  // Symmetric names so one templated layout function serves reader and writer.
  void Field(uint8_t& v) { v = U8(); }
  void Field(uint16_t& v) { v = U16(); }
  void Field(uint32_t& v) { v = U32(); }
  void Field(int32_t& v) { v = I32(); }
  void Field(float& v) { v = F32(); }
  void Field(void* v, size_t n) { Bytes(v, n); }
  static constexpr bool kReading = true;

 private:
  const uint8_t* p_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

class ByteWriter {
 public:
  ByteWriter() = default;
  // Writes into a fixed buffer; writing past its end latches the error and writes nothing.
  ByteWriter(void* buf, size_t cap) : fixed_(static_cast<uint8_t*>(buf)), cap_(cap) {}

  bool Ok() const { return ok_; }
  size_t Pos() const { return fixed_ ? pos_ : vec_.size(); }
  const uint8_t* Data() const { return fixed_ ? fixed_ : vec_.data(); }
  const std::vector<uint8_t>& Vector() const { return vec_; }
  std::vector<uint8_t> Take() { return std::move(vec_); }

  void U8(uint8_t v) { Bytes(&v, 1); }
  void U16(uint16_t v) { uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; Bytes(b, 2); }
  void U32(uint32_t v) {
    uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                    static_cast<uint8_t>(v >> 24)};
    Bytes(b, 4);
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void U64(uint64_t v) { U32(static_cast<uint32_t>(v)); U32(static_cast<uint32_t>(v >> 32)); }
  void F32(float f) { uint32_t u; std::memcpy(&u, &f, 4); U32(u); }
  bool Bytes(const void* src, size_t n) {
    if (!ok_) return false;
    if (fixed_) {
      if (n > cap_ - pos_) { ok_ = false; return false; }
      if (n) std::memcpy(fixed_ + pos_, src, n);
      pos_ += n;
      return true;
    }
    const uint8_t* s = static_cast<const uint8_t*>(src);
    vec_.insert(vec_.end(), s, s + n);
    return true;
  }
  // The next n bytes of a fixed buffer to fill in place (nullptr and the error latched when
  // they do not fit, or for a growing writer).
  uint8_t* Reserve(size_t n) {
    if (!ok_ || !fixed_ || n > cap_ - pos_) { ok_ = false; return nullptr; }
    uint8_t* r = fixed_ + pos_;
    pos_ += n;
    return r;
  }
  void Zeros(size_t n) {
    static const uint8_t z[64] = {};
    while (n) { size_t k = n < sizeof z ? n : sizeof z; Bytes(z, k); n -= k; }
  }
  // Overwrites 4 bytes at an earlier position (for sizes known only later).
  bool PatchU32(size_t at, uint32_t v) {
    uint8_t* d = fixed_ ? fixed_ : vec_.data();
    size_t end = fixed_ ? pos_ : vec_.size();
    if (at > end || end - at < 4) { ok_ = false; return false; }
    d[at] = static_cast<uint8_t>(v); d[at + 1] = static_cast<uint8_t>(v >> 8);
    d[at + 2] = static_cast<uint8_t>(v >> 16); d[at + 3] = static_cast<uint8_t>(v >> 24);
    return true;
  }

  void Field(const uint8_t& v) { U8(v); }
  void Field(const uint16_t& v) { U16(v); }
  void Field(const uint32_t& v) { U32(v); }
  void Field(const int32_t& v) { I32(v); }
  void Field(const float& v) { F32(v); }
  void Field(const void* v, size_t n) { Bytes(v, n); }
  static constexpr bool kReading = false;

 private:
  std::vector<uint8_t> vec_;
  uint8_t* fixed_ = nullptr;
  size_t cap_ = 0;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace platform
