// The .ani program slots (global, outside the context). Main thread only.
//
// A program animates one GraphObject: running timed operations write their partial value into
// the object's AniFrame component each frame and their end value into AniAccum, which is
// folded into Link at release only when the program asked to keep it (op 0x13).
#pragma once

#include <cstddef>
#include <cstdint>

struct EngineContext;
struct GraphObject;
struct AniProgram;

constexpr int kAniProgramCount = 128;
constexpr int kAniSubCount = 8;
constexpr uint32_t kAniMaxFileSize = 16u * 1024u * 1024u;
constexpr uint32_t kAniPassLimit = 10000;  // opcodes of one pass without blocking

// Program states (nState).
enum : uint32_t {
  kAniStateSub = 0,      // a new sub-program; behaves as running
  kAniStateStart = 1,    // the start section runs
  kAniStateRun = 2,
  kAniStateWait = 3,     // a blocking op runs
  kAniStatePaused = 4,
};

// One running timed operation; its parameter block follows it in the same allocation.
struct AniOp {
  void* lpParam;
  int (*lpfnUpdate)(AniProgram* p, AniOp* op);  // 1 running, 0 done (end value applied)
  void (*lpfnFinish)(AniProgram* p, AniOp* op);  // whole end value at once; null for waits
  AniOp* lpNext;
};

struct AniProgram {
  uint32_t bActive;
  uint32_t bDiscard;
  uint32_t nState;
  GraphObject* lpOwner;
  uint8_t* lpCode;  // the whole file image (VelMemoryAlloc), owned
  uint32_t dwSize;
  uint32_t dwPc;
  AniOp* lpOpList;  // newest first
  AniProgram* lpSub[kAniSubCount];
  AniProgram* lpPrev;
  AniProgram* lpNext;
  // Ours: the program ended (0xFF, an undefined opcode or a bad read) and only awaits release;
  // a sub-program record; its nested 0x0B was reported; the file name for log lines.
  uint32_t bEnded;
  uint32_t bSub;
  uint32_t bNestedLogged;
  char szName[36];
};

// 128 programs plus the list head, whose lpNext is the first running program.
struct AniProgramTable {
  AniProgram slots[kAniProgramCount];
  AniProgram head;
  uint32_t dwGeneration[kAniProgramCount];  // kept across the record's zeroing
};
extern AniProgramTable AniPrograms;

// The context whose skip flags and layers the programs consult (the load and release are
// called from places that have none). The engine reset and every frame bind it.
void AdvAnimeBind(EngineContext* ctx);

// Handles: slot + 1 in the low byte, the slot's generation above it, so a stale handle (a
// queued start of a released program) never reaches the program that took its slot.
AniProgram* AdvAnimeGet(uint32_t handle);
uint32_t AdvAnimeHandleOf(const AniProgram* p);

// Loads "<name>.ani" for the object, paused; its handle goes into hAnime. 1 loaded, 0 not.
int AdvAnimeLoad(const char* name, GraphObject* obj);
// The same from bytes in memory (copied), with the skip flags given: the load, the tests and
// the fuzz entry share it.
int AdvAnimeLoadImage(const void* bytes, size_t size, const char* name, GraphObject* obj, uint32_t skip_flags);

// A paused program (state 4) is set running and its interpreter runs at once.
void AdvAnimeStart(uint32_t handle);
// The same (the message-window frame's name for it).
void AdvAnimeRunOnce(uint32_t handle);

// Finish and free the program behind a handle (0 and stale handles are ignored).
void AdvAnimeRelease(uint32_t handle);
void AdvAnimeReleaseNo(uint32_t handle);
// As AdvAnimeReleaseNo, but the program's final values are dropped (bDiscard = 1 first).
void AdvAnimeReleaseDiscard(uint32_t handle);
void AdvAnimeReleaseProgram(AniProgram* p);
// Every active slot in slot order.
void AdvAnimeReleaseAll();

// nState of an active program, else 0; bActive, 0 for handle 0.
uint32_t AdvAnimeStateGet(uint32_t handle);
uint32_t AdvAnimeIsActive(uint32_t handle);

// The interpreter: 0 when the program ended, 1 when it stopped for any other reason.
// skip_flags are the frame's SkipFlags.
int AdvAnimeRun(AniProgram* p, uint32_t skip_flags);
// 0 when the program is not active or has ended, else 1.
int AdvAnimeTick(AniProgram* p, uint32_t skip_flags);
// True when no program changes anything before its waits end; *wake is lowered to the first
// such end (the idle sleep).
bool AdvAnimeStillIs(uint32_t* wake);
// Not waiting: set waiting and tick once (its ops advance, the interpreter does not run).
void AdvAnimeStop(AniProgram* p);
// The frame step with given skip flags (AdvAnimeFrame reads them once and calls this).
void AdvAnimeFrameStep(uint32_t skip_flags);
// Debug listing of the layers whose program is waiting.
void AdvAnimeDump(EngineContext* ctx);

// Frees an op list without finishing it (a sub-program that ended, a replaced one).
void AdvAnimeOpsDrop(AniProgram* p);
// Finishes every op, head first, and frees them.
void AdvAnimeOpsFinish(AniProgram* p);
// Frees a sub-program record, its image and its ops (unfinished).
void AdvAnimeSubFree(AniProgram* s);
