// The two BGM decks of sound type 3: deck 0 holds the newest BGM, deck 1 the one before it.
// A newer BGM that starts fades the other deck out; a reservation (a BGM named during a skip)
// is opened only when it is still in a deck at the next frame start, so skipping past many
// BGMs decodes one.
#include <algorithm>
#include <cstring>

#include "vel/core/handle_table.h"
#include "vel/core/internal.h"
#include "vel/sound/sound_internal.h"

namespace vel {

namespace {

// Keeps track of which background music sits in which deck and which was started last, and answers
// queries about sounds by type and channel. A load or reservation enters through DeckPush, which
// shifts the decks, and a play goes through DeckPlay, which silences the other deck.
// DeckFrameStart later opens the files of pending reservations and frees sounds marked
// free_at_stop. The decks hold handles, not pointers, so a source is looked up again under
// SoundMutex() at each use.
uint32_t g_deck[kDeckCount];
uint32_t g_current;  // the type-3 sound last started

// Tried in this order when a reservation is opened; the first file that loads wins.
const char* const kReservedExtensions[] = {".ogg", ".wav"};

uint32_t FramesOf(int ms) { return ms <= 0 ? 0 : static_cast<uint32_t>(static_cast<uint64_t>(ms) * MixRate() / 1000); }
uint32_t Glide() { return static_cast<uint32_t>(MixRate() / 200); }

// Lower-case ASCII name with a trailing ".ogg" / ".wav" cut, for the same-BGM test.
std::string BaseKey(const std::string& path) {
  std::string k = path;
  for (char& c : k)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  // Lower-casing came first, so "BGM01.OGG" ends as "bgm01". A name that is nothing but ".ogg" is
  // kept whole.
  if (k.size() > 4) {
    std::string ext = k.substr(k.size() - 4);
    if (ext == ".ogg" || ext == ".wav") k.resize(k.size() - 4);
  }
  return k;
}

bool ParamsEqual(const SoundParams& a, const SoundParams* b) {
  // Null params stand for all zeros, which is also what a source created without params holds.
  SoundParams zero{};
  return std::memcmp(&a, b ? b : &zero, sizeof a) == 0;
}

int DeckOf(uint32_t h) {
  // Empty decks hold 0, so without this test a zero handle would match the first empty one.
  if (h == 0) return -1;
  for (int d = 0; d < kDeckCount; ++d)
    if (g_deck[d] == h) return d;
  return -1;
}

bool Sounding(const Source& s) {
  // kStopping is left out: a BGM on its way out is not shared, and loading it again makes a new
  // source.
  return s.phase == Phase::kPlaying || s.phase == Phase::kPausing || s.phase == Phase::kPaused;
}

void Start(Source& s, int loop, uint32_t fade_frames) {
  s.loop = loop != 0;
  s.restart = true;
  s.phase = Phase::kPlaying;
  s.gains_fresh = true;
  // The jump to 0 comes first because Set ramps from the present level.
  s.envelope.Jump(fade_frames ? 0.0f : 1.0f);
  if (fade_frames) s.envelope.Set(1.0f, fade_frames);
}

// 0 none, 1 loaded, 2 playing, 3 paused, 4 stopping, 5 reserved.
int StateNumber(const Source& s) {
  if (!SourceLive(s)) return 0;
  // Tested before the phase, since an unopened reservation is in kLoaded and would read as 1.
  if (s.reserved) return 5;
  switch (s.phase) {
    case Phase::kLoaded: return 1;
    case Phase::kPlaying: return 2;
    case Phase::kPausing:
    case Phase::kPaused: return 3;
    case Phase::kStopping: return 4;
    default: return 0;
  }
}

// The file frame now playing (loops folded back).
uint64_t PositionFrame(const Source& s) {
  uint64_t end = s.data.frames;
  uint64_t start = 0;
  if (s.loop && s.params.dwLoopFlag) {
    // nParam2 is the loop end and nParam1 the loop start, in frames. An end that is not inside the
    // file leaves the file's length in place, and a start at or past the end leaves 0.
    if (s.params.nParam2 > 0 && static_cast<uint64_t>(s.params.nParam2) < end) end = static_cast<uint64_t>(s.params.nParam2);
    if (s.params.nParam1 > 0 && static_cast<uint64_t>(s.params.nParam1) < end) start = static_cast<uint64_t>(s.params.nParam1);
  }
  if (s.ipos < end || end == 0) return s.ipos;
  if (!s.loop || end <= start) return end;
  // ipos keeps counting across loops. With a loop from 1000 to 5000, ipos 9500 gives 1000 + (9500
  // - 5000) % 4000 = 1500.
  return start + (s.ipos - end) % (end - start);
}

int MsOf(uint64_t frames, int rate) {
  // A reservation not yet opened has rate 0, which must not reach the division. Otherwise 88200
  // frames at 44100 Hz give 2000 ms, and longer results stop at INT32_MAX.
  if (rate <= 0) return 0;
  return static_cast<int>(std::min<uint64_t>(frames * 1000 / static_cast<uint64_t>(rate), INT32_MAX));
}

// The source a (type, channel) pair names: a deck for BGM, else the ch-th live sound of the
// type in load order. Mutex held.
Source* ChannelSource(int type, int ch) {
  if (ch < 0) return nullptr;
  if (type == 3) return ch < kDeckCount ? SourceFind(g_deck[ch]) : nullptr;
  int n = 0;
  for (auto& s : Sources()) {
    // Stopped sounds take no number, so the channels after one move down: if the second of three
    // sounds has stopped, channel 1 is the third.
    if (s->type != type || !SourceLive(*s)) continue;
    if (n++ == ch) return s.get();
  }
  return nullptr;
}

}  // namespace

// A sound counts as live from its load, before it has been played.
bool SourceLive(const Source& s) { return s.phase != Phase::kStopped; }

uint32_t DeckShareFind(const char* path, const SoundParams* params) {
  Source* s = SourceFind(g_deck[0]);
  if (s == nullptr || !ParamsEqual(s->params, params)) return 0;
  if (!(Sounding(*s) || s->reserve_pending)) return 0;
  // A reservation's path may lack an extension, so both sides are reduced: a pending "bgm01"
  // matches a load of "BGM01.ogg".
  return BaseKey(s->path) == BaseKey(path) ? s->handle : 0;
}

void DeckPush(uint32_t h, std::vector<std::unique_ptr<Source>>* retired) {
  if (g_deck[1] != 0 && g_deck[1] != h) {
    // With A, then B in the decks, pushing C detaches A and leaves C in 0 and B in 1. If A was the
    // current sound, there is none afterwards.
    uint32_t old = g_deck[1];
    if (std::unique_ptr<Source> s = SourceDetach(old)) retired->push_back(std::move(s));
    if (g_current == old) g_current = 0;
  }
  g_deck[1] = g_deck[0];
  g_deck[0] = h;
}

bool DeckPlay(Source& s, int loop, int ms) {
  g_current = s.handle;
  // The flag may remain from when a newer BGM faded this one out; left set, it would have the
  // sound freed at its next stop.
  s.free_at_stop = false;  // started again: it is the engine's to release
  int d = DeckOf(s.handle);
  if (d >= 0) {
    Source* o = SourceFind(g_deck[1 - d]);
    if (o != nullptr && o != &s) {
      // What happens to the other deck depends on its phase. A pending reservation is cancelled
      // before its file is opened, a paused sound stops at once because it is silent, and a
      // sounding one fades for at least the glide time. One that is loaded but unplayed, or
      // already stopping, is left as it is.
      if (o->reserve_pending) {
        o->reserve_pending = false;
        o->phase = Phase::kStopped;
        o->free_at_stop = true;
      } else if (o->phase == Phase::kPaused) {
        o->phase = Phase::kStopped;
        o->free_at_stop = true;
      } else if (o->phase == Phase::kPlaying || o->phase == Phase::kPausing) {
        o->envelope.Set(0.0f, std::max(FramesOf(ms), Glide()));
        o->phase = Phase::kStopping;
        o->free_at_stop = true;
      }
    }
  }
  if (s.reserved) {
    // A cancelled reservation is in kStopped and stays cancelled. For a live one, a second play
    // before the frame start just replaces the loop and fade values.
    if (s.phase != Phase::kStopped) {
      s.reserve_pending = true;
      s.reserve_loop = loop;
      s.reserve_ms = ms;
    }
    return false;
  }
  // Neither the position nor the loop setting changes; the caller must not run its normal start
  // after a false.
  if (s.phase == Phase::kPlaying) return false;  // the music goes on
  if (s.phase == Phase::kPaused || s.phase == Phase::kPausing) {
    s.envelope.Set(1.0f, std::max(FramesOf(ms), Glide()));
    s.phase = Phase::kPlaying;
    return false;
  }
  return true;
}

void DeckForget(uint32_t h) {
  for (uint32_t& d : g_deck)
    if (d == h) d = 0;
  if (g_current == h) g_current = 0;
}

void DeckClear() {
  g_deck[0] = g_deck[1] = 0;
  g_current = 0;
}

void DeckFrameStart() {
  // Handles and names are copied because the files are opened without the lock, and a Source
  // pointer could go stale meanwhile.
  std::vector<std::pair<uint32_t, std::string>> pending;
  // Outlives the locked blocks, so the sources in it are destroyed once the mutex is free.
  std::vector<std::unique_ptr<Source>> freed;
  {
    std::lock_guard<std::mutex> lock(SoundMutex());
    for (uint32_t h : g_deck) {
      Source* s = SourceFind(h);
      if (s != nullptr && s->reserved && s->reserve_pending) pending.emplace_back(h, s->path);
    }
    // Handles are gathered first because SourceDetach takes entries out of the list being walked.
    std::vector<uint32_t> done;
    for (auto& s : Sources())
      if (s->free_at_stop && s->phase == Phase::kStopped) done.push_back(s->handle);
    for (uint32_t h : done) {
      if (std::unique_ptr<Source> s = SourceDetach(h)) freed.push_back(std::move(s));
      DeckForget(h);
    }
  }
  std::vector<std::string> failed;
  for (auto& [h, name] : pending) {
    // Declared before the lock taken further down, so a file opened in vain is destroyed after
    // that lock is released.
    std::unique_ptr<Source> opened;
    for (const char* ext : kReservedExtensions) {
      std::string path = name + ext;
      if (SoundCallLogOn()) SoundCallLog("Open(%s)", path.c_str());
      std::string why;
      bool cut = false;
      opened = SourceFromFile(path.c_str(), &why, &cut);
      if (opened) break;
      if (!why.empty()) VelDebugPrintf(0, 0, "sound: %s: %s", path.c_str(), why.c_str());
    }
    std::lock_guard<std::mutex> lock(SoundMutex());
    Source* s = SourceFind(h);
    if (s == nullptr || !s->reserve_pending) continue;  // released or stopped meanwhile
    s->reserve_pending = false;
    if (!opened) {
      // The source stays in the table as stopped, so its handle still resolves until it is
      // released.
      s->phase = Phase::kStopped;  // the engine's upkeep releases it
      failed.push_back(name);
      continue;
    }
    // The opened contents move into the reserved source, so the handle given out at reservation
    // time now names the real sound.
    s->data = std::move(opened->data);
    s->stream = std::move(opened->stream);
    s->path = opened->path;
    s->reserved = false;
    // Started directly and not through DeckPlay, which dealt with the other deck when the play was
    // requested.
    Start(*s, s->reserve_loop, FramesOf(s->reserve_ms));
    freed.push_back(std::move(opened));
  }
  for (const std::string& name : failed) VelDebugPrintf(0, 0, "sound load error [%s]", name.c_str());
}

}  // namespace vel

using namespace vel;

VEL_API uint32_t VelSoundLoadSetReserved(const char* name, int type, const SoundParams* params) {
  if (SoundCallLogOn()) SoundCallLog("LoadSetReserved(%s,%d)", name ? name : "", type);
  if (name == nullptr || *name == 0 || type != 3) return 0;
  // Declared before the lock, so a source pushed out of the decks is destroyed after the mutex is
  // released.
  std::vector<std::unique_ptr<Source>> retired;
  std::lock_guard<std::mutex> lock(SoundMutex());
  if (uint32_t same = DeckShareFind(name, params)) return same;
  auto s = std::make_unique<Source>();
  s->type = 3;
  s->path = name;
  if (params) s->params = *params;
  // No file is touched here; a missing one shows up when DeckFrameStart tries to open it.
  s->reserved = true;
  s->handle = SourceHandleNext();
  uint32_t h = s->handle;
  Sources().push_back(std::move(s));
  DeckPush(h, &retired);
  return h;
}

VEL_API int VelSoundSetReserved(int type, uint32_t h, int value) {
  if (SoundCallLogOn()) SoundCallLog("SetReserved(%d,%u,%d)", type, h, value);
  // The one request acted on is type 3 with value 0, which cancels a pending reservation. It
  // returns 1 when it did so and 0 otherwise, as on a second call.
  if (type != 3 || value != 0) return 0;
  std::lock_guard<std::mutex> lock(SoundMutex());
  Source* s = SourceFind(h);
  if (s == nullptr || !s->reserve_pending) return 0;
  s->reserve_pending = false;
  s->phase = Phase::kStopped;
  return 1;
}

VEL_API void VelSoundReleaseEx(int type) {
  if (SoundCallLogOn()) SoundCallLog("ReleaseEx(%d)", type);
  // Destroyed after the lock below, since locals go in reverse order.
  std::vector<std::unique_ptr<Source>> freed;
  std::lock_guard<std::mutex> lock(SoundMutex());
  std::vector<uint32_t> hs;
  for (auto& s : Sources())
    if (s->type == type) hs.push_back(s->handle);
  for (uint32_t h : hs) {
    if (std::unique_ptr<Source> s = SourceDetach(h)) freed.push_back(std::move(s));
    DeckForget(h);
  }
}

VEL_API int VelSoundGetParamByType(int type, int channel, int n) {
  std::lock_guard<std::mutex> lock(SoundMutex());
  Source* s = ChannelSource(type, channel);
  if (s == nullptr) return 0;
  switch (n) {
    case 0: return StateNumber(*s);
    case 1: return MsOf(PositionFrame(*s), s->data.rate);
    case 2: return MsOf(s->data.frames, s->data.rate);
    case 3: return s->volume;
    case 4: return s->loop ? 1 : 0;
    case 5: return s->data.rate;
    case 18: return SourceLive(*s) ? 1 : 0;
    // An unknown n gives 0, the same answer as a channel with no sound.
    default: return 0;
  }
}

VEL_API int VelSoundGetParam(int channel, int n) { return VelSoundGetParamByType(3, channel, n); }

VEL_API int VelSoundGetStatus(int channel) {
  if (channel < 0 || channel >= kDeckCount) return -1;
  // The mutex is not held here because the call below takes it, and std::mutex cannot be locked
  // twice by one thread. An empty deck gives 0, a channel out of range -1.
  return VelSoundGetParam(channel, 0);
}

VEL_API int VelSoundGetNowChannel() {
  std::lock_guard<std::mutex> lock(SoundMutex());
  // The number follows the sound: a BGM started in deck 0 is reported as 1 once a newer load has
  // pushed it down.
  int d = DeckOf(g_current);
  if (d < 0) return -1;
  Source* s = SourceFind(g_current);
  return s != nullptr && SourceLive(*s) ? d : -1;
}

VEL_API int VelSoundGetChannelCount(int type) {
  std::lock_guard<std::mutex> lock(SoundMutex());
  int n = 0;
  // BGM is counted by deck, so the answer is at most 2, and a loaded but unplayed one is included.
  if (type == 3) {
    for (uint32_t h : g_deck)
      if (Source* s = SourceFind(h); s != nullptr && SourceLive(*s)) ++n;
    return n;
  }
  for (auto& s : Sources())
    if (s->type == type && SourceLive(*s)) ++n;
  return n;
}
