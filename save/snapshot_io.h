// The snapshot's writer and reader. SnapshotOut writes into the fixed take buffer: the first
// item that does not fit latches the failure and names its block, and nothing after it is
// written. SnapshotIn reads exactly the snapshot's bytes: a short read or a failed check
// latches one reason (block, offset, what). Block layouts are one template per record, used
// by both, so the two directions cannot drift.
#pragma once

#include <bit>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/byte_io.h"

static_assert(std::endian::native == std::endian::little, "word arrays are copied as stored");

// Why a snapshot was refused.
struct SnapshotError {
  int nBlock;           // 0 the header, 1..21 the blocks, 22 past the last block
  const char* szBlock;  // the block's name
  size_t nOffset;       // byte offset in the snapshot
  char szWhat[112];
};

class SnapshotOut {
 public:
  SnapshotOut(void* buf, size_t cap) : w_(buf, cap) {}
  static constexpr bool kReading = false;

  void Begin(int block, const char* name) { block_ = block; name_ = name; }
  bool Ok() const { return w_.Ok(); }
  size_t Pos() const { return w_.Pos(); }
  int FailedBlock() const { return failed_block_; }
  const char* FailedName() const { return failed_name_; }

  void Field(const uint32_t& v) { w_.U32(v); Note(); }
  void Field(const int32_t& v) { w_.I32(v); Note(); }
  void Field(const uint16_t& v) { w_.U16(v); Note(); }
  void Field(const void* v, size_t n) { w_.Bytes(v, n); Note(); }
  void Words(const int32_t* v, size_t n) { w_.Bytes(v, n * 4); Note(); }
  void Words(const uint32_t* v, size_t n) { w_.Bytes(v, n * 4); Note(); }
  void Zeros(size_t n) { w_.Zeros(n); Note(); }
  // Room for n bytes filled in place.
  uint8_t* Reserve(size_t n) { uint8_t* p = w_.Reserve(n); Note(); return p; }
  // For an owner's layout written against the plain writer; call Sync() after it.
  platform::ByteWriter& Raw() { return w_; }
  void Sync() { Note(); }

 private:
  void Note() {
    if (!w_.Ok() && failed_name_ == nullptr) { failed_block_ = block_; failed_name_ = name_; }
  }
  platform::ByteWriter w_;
  int block_ = 0;
  const char* name_ = "header";
  int failed_block_ = 0;
  const char* failed_name_ = nullptr;
};

class SnapshotIn {
 public:
  SnapshotIn(const void* data, size_t size) : r_(data, size) {}
  static constexpr bool kReading = true;

  void Begin(int block, const char* name) { block_ = block; name_ = name; }
  bool Ok() const { return r_.Ok() && !failed_; }
  size_t Pos() const { return r_.Pos(); }
  size_t Remaining() const { return r_.Remaining(); }
  const SnapshotError& Error() const { return error_; }

  void Field(uint32_t& v) { size_t at = r_.Pos(); v = r_.U32(); Short(at); }
  void Field(int32_t& v) { size_t at = r_.Pos(); v = r_.I32(); Short(at); }
  void Field(uint16_t& v) { size_t at = r_.Pos(); v = r_.U16(); Short(at); }
  void Field(void* v, size_t n) { size_t at = r_.Pos(); r_.Bytes(v, n); Short(at); }
  void Words(int32_t* v, size_t n) { Field(v, n * 4); }
  void Words(uint32_t* v, size_t n) { Field(v, n * 4); }
  void Skip(size_t n) { size_t at = r_.Pos(); r_.Skip(n); Short(at); }
  const uint8_t* Take(size_t n) { size_t at = r_.Pos(); const uint8_t* p = r_.Take(n); Short(at); return p; }
  // For an owner's layout read through the plain reader; call Sync(at) after it, at = Pos()
  // before the read.
  platform::ByteReader& Raw() { return r_; }
  void Sync(size_t at) { Short(at); }

  // Latches the reason (the first one only) when cond is false; returns cond. at: the offset
  // of the value checked.
  bool Require(bool cond, size_t at, const char* fmt, ...) __attribute__((format(printf, 4, 5))) {
    if (cond || !Ok()) return cond;
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(error_.szWhat, sizeof error_.szWhat, fmt, ap);
    va_end(ap);
    Latch(at);
    return false;
  }

 private:
  void Short(size_t at) {
    if (!r_.Ok() && !failed_) {
      std::snprintf(error_.szWhat, sizeof error_.szWhat, "cut short");
      Latch(at);
    }
  }
  void Latch(size_t at) {
    failed_ = true;
    error_.nBlock = block_;
    error_.szBlock = name_;
    error_.nOffset = at;
  }
  platform::ByteReader r_;
  int block_ = 0;
  const char* name_ = "header";
  bool failed_ = false;
  SnapshotError error_{};
};
