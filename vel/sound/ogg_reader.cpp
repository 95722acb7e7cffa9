// Ogg Vorbis through libvorbisfile, always from bytes in memory: short sounds are decoded at
// load, long ones by the mixer as they play.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

#include "vel/sound/sound_internal.h"

namespace vel {

namespace {

// Lets libvorbisfile read an Ogg Vorbis sound out of a byte vector, through callbacks that move a
// cursor over it. OggStream wraps one such decoder: once its constructor has succeeded, Read and
// Seek share one position in the stream. OggOpen uses a temporary OggStream to check the format
// and then either decodes the whole sound into pcm or leaves the compressed bytes in SoundData for
// a later stream.
struct MemoryFile {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

size_t MemRead(void* ptr, size_t size, size_t n, void* src) {
  auto* m = static_cast<MemoryFile*>(src);
  if (size == 0) return 0;
  size_t left = m->size - m->pos;
  size_t items = std::min(n, left / size);
  std::memcpy(ptr, m->data + m->pos, items * size);
  m->pos += items * size;
  return items;
}

int MemSeek(void* src, ogg_int64_t offset, int whence) {
  auto* m = static_cast<MemoryFile*>(src);
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(m->pos) : static_cast<int64_t>(m->size);
  int64_t to = base + offset;
  // Landing exactly on the size is allowed, since seeking to the end is how the length of a
  // seekable stream is found.
  if (to < 0 || to > static_cast<int64_t>(m->size)) return -1;
  m->pos = static_cast<size_t>(to);
  return 0;
}

long MemTell(void* src) { return static_cast<long>(static_cast<MemoryFile*>(src)->pos); }

// With no close callback ov_clear leaves the memory alone; Impl's shared pointer holds it.
const ov_callbacks kCallbacks{MemRead, MemSeek, nullptr, MemTell};

}  // namespace

struct OggStream::Impl {
  std::shared_ptr<const std::vector<uint8_t>> bytes;
  MemoryFile file{};
  OggVorbis_File vf{};
  int channels = 0;
};

OggStream::OggStream(std::shared_ptr<const std::vector<uint8_t>> bytes) : impl_(std::make_unique<Impl>()) {
  impl_->bytes = std::move(bytes);
  // The decoder keeps the address of impl_->file, so Impl lives on the heap and must stay put.
  impl_->file = {impl_->bytes->data(), impl_->bytes->size(), 0};
  if (ov_open_callbacks(&impl_->file, &impl_->vf, nullptr, 0, kCallbacks) != 0) return;
  vorbis_info* vi = ov_info(&impl_->vf, -1);
  if (vi == nullptr) {
    // The destructor clears only when ok_ is set, so this exit has to do it here.
    ov_clear(&impl_->vf);
    return;
  }
  impl_->channels = vi->channels;
  ok_ = true;
}

OggStream::~OggStream() {
  if (ok_) ov_clear(&impl_->vf);
}

int OggStream::Read(float* out, int n, int channels) {
  if (!ok_) return -1;
  int done = 0;
  int holes = 0;
  while (done < n) {
    float** pcm = nullptr;
    int section = 0;
    long got = ov_read_float(&impl_->vf, &pcm, n - done, &section);
    // Seven holes in one call are skipped; the eighth falls through to the error return.
    if (got == OV_HOLE && ++holes < 8) continue;  // a gap in the stream: go on past it
    if (got < 0) return done > 0 ? done : -1;
    if (got == 0) break;
    vorbis_info* vi = ov_info(&impl_->vf, -1);
    // A chained stream may change its layout; we play only the first one's.
    if (vi == nullptr || vi->channels != channels) return done > 0 ? done : -1;
    for (long i = 0; i < got; ++i)
      for (int c = 0; c < channels; ++c) out[(done + i) * channels + c] = pcm[c][i];
    done += static_cast<int>(got);
  }
  return done;
}

bool OggStream::Seek(uint64_t frame) {
  if (!ok_) return false;
  return ov_pcm_seek(&impl_->vf, static_cast<ogg_int64_t>(frame)) == 0;
}

int OggStream::Channels() const { return ok_ ? impl_->channels : 0; }

long OggStream::Rate() const {
  if (!ok_) return 0;
  vorbis_info* vi = ov_info(&impl_->vf, -1);
  return vi ? vi->rate : 0;
}

int64_t OggStream::Total() { return ok_ ? ov_pcm_total(&impl_->vf, -1) : -1; }

bool OggOpen(std::shared_ptr<const std::vector<uint8_t>> bytes, SoundData* out) {
  OggStream s(bytes);
  if (!s.Ok()) return false;
  // The upper bound of two channels keeps each Read below within block.
  if (s.Channels() < 1 || s.Channels() > 2 || s.Rate() < 1000 || s.Rate() > 384000) return false;
  int64_t total = s.Total();
  out->rate = static_cast<int>(s.Rate());
  out->channels = s.Channels();
  out->ogg = true;
  out->bytes = bytes;
  const uint64_t limit = static_cast<uint64_t>(out->rate) * kDecodeAtLoadSeconds;
  // At 44100 Hz the limit is 441000 frames: exactly ten seconds is still decoded here, one frame
  // more is streamed. An unknown length (-1) is decoded here too.
  if (total >= 0 && static_cast<uint64_t>(total) > limit) {
    out->frames = static_cast<uint64_t>(total);
    return true;  // streamed by the mixer
  }
  // Decode whole; the claimed length is not trusted for the allocation.
  std::vector<float> pcm;
  pcm.reserve(static_cast<size_t>(total > 0 ? total : 0) * out->channels);
  float block[4096 * 2];
  for (;;) {
    int got = s.Read(block, 4096, out->channels);
    if (got < 0) return false;
    if (got == 0) break;
    pcm.insert(pcm.end(), block, block + static_cast<size_t>(got) * out->channels);
    if (pcm.size() / out->channels > limit * 2) return false;  // far past what it claimed
  }
  out->frames = pcm.size() / out->channels;
  out->pcm = std::move(pcm);
  // Dropping the bytes also tells SourceFromFile that no stream is needed.
  out->bytes.reset();
  return true;
}

}  // namespace vel
