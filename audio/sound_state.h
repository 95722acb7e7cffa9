// The sound record: effect, BGM, voice and background-voice channels, volumes, voice settings.
// Plain data: zero is the initial state. The channel and table records are copied byte for
// byte into save points and system.dat, so their layout is fixed.
#pragma once

#include <atomic>
#include <cstdint>

#include <vel/vel.h>

struct EngineContext;

constexpr int kSeChannelCount = 16;
constexpr int kBgmChannelCount = 2;
constexpr int kVoiceChannelCount = 9;  // 0..7 lines and .mix lists, 8 only by an explicit slot
constexpr int kBgvChannelCount = 8;
constexpr int kAutopanEntryCount = 16;
constexpr int kVoiceCallEntryCount = 8;
constexpr int kVoiceCategoryCount = 64;
constexpr int kSeCategoryCount = 4;
constexpr int kSoundNameBytes = 32;

// Slots of nVolume / bSoundOn.
enum : int { kVolMaster = 0, kVolBgm, kVolVoice, kVolBgv, kVolSe0, kVolSe1, kVolSe2, kVolCount };

// VEL sound types.
enum : int { kSoundTypeMovie = 0, kSoundTypeVoice = 1, kSoundTypeBgv = 2, kSoundTypeBgm = 3 };
// SE kind 0, 1, 2 -> VEL type.
extern const int SeKindTable[3];
// ".ogg", ".wav", nullptr: the order a sound file is looked for in.
extern const char* const SoundExtensionList[3];

// SeChannel.dwFlags bits.
enum : uint32_t { kSeFlagHeld = 0x20000000 };
// BgmChannel.dwFlags bits.
enum : uint32_t {
  kBgmFlagLoop = 0x1,
  kBgmFlagFadeIn = 0x4,
  kBgmFlagLoopPoint = 0x10,
  kBgmFlagPaused = 0x10000000,
  kBgmFlagNotStarted = 0x20000000,
  kBgmFlagVolumeFade = 0x40020000,
};
// BgvChannel.dwFlags bits.
enum : uint32_t { kBgvFlagLoop = 0x1, kBgvFlagFadeIn = 0x4 };

struct SeChannel {
  VelHandle hSound;
  uint32_t dwFileId;
  uint32_t dwFlags;
  int32_t nKind;
  uint8_t reserved[12];
  int32_t nPan;
  char szName[kSoundNameBytes];
};
static_assert(sizeof(SeChannel) == 64);

struct BgmChannel {
  VelHandle hSound;
  uint32_t dwFileId;
  uint32_t dwFlags;
  int32_t nVolume;
  uint8_t reserved[16];
  char szName[kSoundNameBytes];
  SoundParams params;
  int32_t nFadeDelta;
  uint32_t dwFadeTime;
  uint32_t dwFadeStart;
};
static_assert(sizeof(BgmChannel) == 92);

struct AutopanState {
  uint32_t dwTarget;
  int32_t nMode;
  int32_t nLastPan;
  int32_t nState;  // 2 = the pan follows its target
};

struct VoiceChannel {
  VelHandle hSound;
  AutopanState autopan;
};

struct BgvChannel {
  VelHandle hSound;
  uint32_t dwFileId;
  uint32_t dwFlags;
  uint8_t reserved[36];
  uint32_t bEnable;
  int32_t nPaused;
  uint32_t bAuto;
  char szAutoKey[kSoundNameBytes];
};
static_assert(sizeof(BgvChannel) == 92);
// The upkeep clears the record up to bEnable.
constexpr size_t kBgvReapBytes = 48;

struct AutopanEntry {
  uint32_t dwTarget;  // an image index, or a step 0..20
  int32_t nMode;      // 0 follow an image, else a fixed step
  char szKey[kSoundNameBytes];
};
static_assert(sizeof(AutopanEntry) == 40);

struct VoiceCategory {
  uint32_t bInit;
  uint32_t bEnable;
  int32_t nVolume;  // percent
  char szKey[kSoundNameBytes];
};
static_assert(sizeof(VoiceCategory) == 44);

struct SeCategory {
  uint32_t bInit;
  uint32_t bEnable;
  int32_t nVolume;  // percent
  char szPrefix[kSoundNameBytes];
};
static_assert(sizeof(SeCategory) == 44);

struct VoiceCallEntry {
  uint32_t bActive;
  uint32_t dwStartOffset;
  uint32_t dwEndOffset;
  char szKey[kSoundNameBytes];
};
static_assert(sizeof(VoiceCallEntry) == 44);

struct BgmAutoVolume {
  uint32_t bOn;
  int32_t nLevel;
  int32_t nMultiplier;
};

struct SoundState {
  SeChannel* lpSeTable;    // debug view 14
  BgmChannel* lpBgmTable;  // debug view 15
  uint32_t dwVoiceWaitMask;
  uint32_t nSeWaitChannel;  // + 1; 0 = none
  int32_t nSePendingPan;
  SeChannel seChannels[kSeChannelCount];
  BgmChannel bgmChannels[kBgmChannelCount];
  VoiceChannel voiceChannels[kVoiceChannelCount];
  BgvChannel bgvChannels[kBgvChannelCount];
  AutopanEntry autopan[kAutopanEntryCount];
  int32_t nVolume[kVolCount];   // 0..10000
  uint32_t bSoundOn[kVolCount];  // 1 audible, 0 muted
  VoiceCallEntry voiceCalls[kVoiceCallEntryCount];
  BgmAutoVolume bgmAutoVolume;
  uint32_t bVoiceCut;
  uint32_t bVoiceCategoryOn;
  VoiceCategory voiceCategories[kVoiceCategoryCount];
  VoiceCategory defaultVoiceCategory;
  uint32_t bAutopanOn;
  int32_t nAutopanRange;  // the pan at the screen edges
  SeCategory seCategories[kSeCategoryCount];
};

// Globals of the audio subsystem.
extern uint8_t bHeroVoicePresent;
extern int nHeroPrefixLength;
// Set while the voice load job runs on the work thread.
extern std::atomic<uint8_t> bVoiceLoading;

// Opens name + ".ogg", else name + ".wav" (name: a base name of up to 32 bytes, NUL-terminated
// or filling all 32). In scene or history skip only BGM is recorded for later (0 otherwise,
// silently). Logs "sound load error [%s]" when nothing opened, except for voices.
VelHandle AdvSoundLoad(EngineContext* ctx, const char* name, int type, const SoundParams* params);
// The same with SkipFlags given (the voice load job captures them on the main thread).
VelHandle AdvSoundLoadSkip(const char* name, int type, const SoundParams* params, uint32_t skip);
// Pan for a screen x (W = ScreenWidth, R = nAutopanRange) and for a step 0..20 across it.
int32_t SoundPanFromX(const SoundState* s, int32_t x);
int32_t SoundPanFromStep(const SoundState* s, int32_t step);

int AdvHeroVoiceIs();
int AdvVoiceLoadingIs();
void AdvVoiceLoadingSet(uint8_t on);

// Releases and clears the sound-effect channels.
void AdvSeChannelsRelease(EngineContext* ctx);
// Releases and clears both BGM channels, then re-sets the BGM type volume.
void AdvBgmReleaseAll(EngineContext* ctx);
// Releases the background-voice and voice channels, clears the voice waits and auto-pan table.
void AdvVoiceStateRelease(EngineContext* ctx);

// Probes for the hero voice files.
void AdvVoiceHeroProbe(EngineContext* ctx);

// Clears the background-voice channels with their enable word set.
void AdvBgvChannelsInit(EngineContext* ctx);

// Address of the debug view pointer of the effect channel table (which 0) or the BGM channel
// table (which 1), both set here; nullptr for another view.
void** AdvSoundDebugView(EngineContext* ctx, int which);
