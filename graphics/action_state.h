// Action contexts: 16 timelines of up to 60 parallel lines of timed sections each, filled by
// the script and advanced once per frame by the runner.
// Plain data: zero is the initial state. A running section keeps its state inside its line, so
// copying a context (push, pop) copies everything it needs and the runner allocates nothing.
#pragma once

#include <cstdint>
#include <type_traits>

struct EngineContext;

constexpr int kActionContextCount = 16;
constexpr int kActionLineCount = 60;
constexpr int kActionSectionCount = 120;
constexpr int kActionTypeCount = 28;

// ActionRunMode.
enum : uint32_t { kActionIdle = 0, kActionRun = 1, kActionSyncRun = 2, kActionLoopRun = 3 };

// Section types with fixed meanings for the runner and the append rule.
enum : uint32_t {
  kActionStraight = 0,
  kActionWait = 3,
  kActionSePlay = 9,
  kActionAnimation = 11,
  kActionAnimationEx = 12,
  kActionSetMask = 20,
  kActionSetMaskOut = 21,
  kActionGraphShow = 22,
  kActionGraphHide = 23,
  kActionSetAlpha = 24,
};

// One timed operation as the script appended it. Stored in save files as these 18 words.
struct ActionSection {
  uint32_t dwParam[16];  // [0]: GraphObject pool index (-1 none) for most types
  uint32_t nType;        // 0..27
  uint32_t dwTime;       // ms; 0 ends the section in the frame it starts
};
static_assert(sizeof(ActionSection) == 72, "a section is saved as 72 bytes");

// Section types, by what they change.
enum : uint32_t {
  kActionShake = 1,
  kActionAlpha = 2,
  kActionRotate = 4,
  kActionScale = 5,
  kActionMovepos = 6,
  kActionDecele = 7,
  kActionAccele = 8,
  kActionShake2 = 10,
  kActionScaleEx = 13,
  kActionRotateEx = 14,
  kActionStraight2 = 15,
  kActionMoveRect = 16,
  kActionColor = 17,
  kActionCircle = 18,
  kActionCircleReturn = 19,
  kActionStraightDecele = 25,
  kActionEaseMove = 26,
  kActionEaseAlpha = 27,
};

// The states below name their object by pool index (-1 none), never by pointer, so a pushed
// copy of a context stays valid.

// The moves and rotations by up to four deltas (straight, eased, scale, clip rectangle).
struct ActionMoveState {
  int32_t nObject;
  uint32_t dwStart;
  uint32_t dwTime;
  uint32_t nType;
  uint32_t nEase;
  int32_t nDelta[4];
  float fDelta[4];
  float fBias[4];
};

// The move to a standing position: its delta is fixed when it starts.
struct ActionMoveposState {
  int32_t nObject;
  uint32_t dwStart;
  uint32_t dwTime;
  uint32_t nEase;
  int32_t nDelta;
  float fDelta;  // (float) target - (float) x at the start
  float fBias;
};

struct ActionStraightDeceleState {
  int32_t nObject;
  uint32_t dwStart;
  uint32_t dwTime;  // t1 + t2
  uint32_t dwTime1;
  uint32_t dwTime2;
  int32_t nDelta1[3];
  int32_t nDelta2[3];
};

struct ActionCircleState {
  int32_t nObject;
  uint32_t dwStart;
  uint32_t dwTime;
  int32_t nGeometry[8];  // ax, ay, rx, ry, sweep x, sweep y, growth x, growth y
  uint32_t nEase;
  uint32_t bKeep;
};

struct ActionShakeState {
  int32_t nObject;
  uint32_t dwStart;
  uint32_t dwTime;
  uint32_t nMode;
  int32_t nAmplitude;
  int32_t nPeriod;        // sine shake only
  uint32_t dwPeriodStart;  // sine shake only
};

// Alpha and colour fades; the held alpha keeps its byte in nDelta[0].
struct ActionColorState {
  int32_t nObject;
  uint32_t dwStart;
  uint32_t dwTime;
  uint32_t nEase;
  int16_t nDelta[4];  // A, R, G, B
};

struct ActionMaskState {
  int32_t nFrom;
  int32_t nMask;
  int32_t nTo;
  uint32_t dwStart;
  uint32_t dwTime;
  uint32_t bOut;  // 1: hide the image (mask out)
};

// The running section's state, inline in its line. dwStarted is nonzero while a state is held
// (it also stands for the placeholder of the types that keep no state).
struct ActionSectionState {
  uint32_t dwStarted;
  uint32_t nType;  // of the section the state belongs to
  union {
    ActionMoveState move;
    ActionMoveposState movepos;
    ActionStraightDeceleState decele;
    ActionCircleState circle;
    ActionShakeState shake;
    ActionColorState color;
    ActionMaskState mask;
    uint32_t dwWords[32];  // room for every section type's state
  };
};
static_assert(sizeof(ActionSectionState) == 34 * 4, "every state fits the line's inline room");

struct ActionLineStatus {
  uint32_t bBusy;     // the current section has started and not ended
  uint32_t dwEndTime; // ms after dwStartTime at which it ends; the times of the line add up here
  uint32_t nSection;  // current section; nCount when the line is done
};

struct ActionLine {
  uint32_t nCount;  // sections appended, 0..120
  ActionSectionState state;
  ActionSection sections[kActionSectionCount];
};

struct ActionContext {
  uint32_t bRun;
  uint32_t bPassDone;    // set when an endless loop_run completes a pass
  uint32_t nLineExtent;  // reserved; kept for the save file
  uint32_t dwReserved;   // reserved, 0
  uint32_t dwStartTime;  // start of the context or of the current loop_run pass
  uint32_t dwTime;       // run / sync_run: ms; loop_run: passes still to go (0xFFFFFFFF endless)
  uint32_t nMode;        // ActionRunMode
  ActionLineStatus status[kActionLineCount];
  ActionLine lines[kActionLineCount];
  uint32_t bPointPushed;  // a sync_run start pushed a script point (memory only, never saved)
};

struct ActionManager {
  uint32_t nActive;  // the context the section commands fill and ctx -1 names
  uint32_t bClear[kActionContextCount];
  uint32_t nStopMode[kActionContextCount];
  ActionContext contexts[kActionContextCount];
  uint32_t nPushIndex;
  ActionContext* lpPushCopy;  // VelMemoryAlloc block, or nullptr
  uint32_t bSyncWaitPending;
  uint32_t nSyncWaitContext;
  uint32_t bFresh;  // zero-filled and never used: the engine start's reset has nothing to end (memory only)
};

static_assert(std::is_trivially_copyable_v<ActionManager>);

// Ends every context (pending sections applied as their stop modes say), frees the push copy
// without ending it and zeroes the whole manager. On a manager marked bFresh it touches none of
// the contexts (their pages stay unbacked) and only clears the mark.
void AdvActionReleaseAll(EngineContext* ctx);
