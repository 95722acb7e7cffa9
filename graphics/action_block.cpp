// The action snapshot block: the active context, the clear marks and stop modes, and every
// running context with its run words and non-empty lines. Line statuses, the push copy and
// the section states are not kept: a restored context replays its lines from the start.
#include <cstring>

#include "graphics/action.h"
#include "graphics/graph_object.h"
#include "platform/byte_io.h"
#include <vel/vel.h>

namespace {

constexpr uint32_t kEndMark = 0xFFFFFFFFu;
constexpr size_t kLineBytes = 4 + 4 + kActionSectionCount * sizeof(ActionSection);
static_assert(kLineBytes == 8648, "a line is saved as 8,648 bytes");

// The words of a section in stored order: one list for both directions.
template <class Section, class F>
void SectionWords(Section& s, F&& f) {
  for (auto& p : s.dwParam) f(p);
  f(s.nType);
  f(s.dwTime);
}

constexpr size_t kSectionsBytes = kActionSectionCount * sizeof(ActionSection);

// A line: nCount, the state word (where the section state's address once was: written as 0,
// read and ignored), then the 120 sections, encoded little-endian in one block per line.
void LineWrite(platform::ByteWriter& w, const ActionLine& line) {
  w.U32(line.nCount);
  w.U32(0);
  uint8_t buf[kSectionsBytes];
  uint8_t* at = buf;
  for (const ActionSection& s : line.sections)
    SectionWords(s, [&](uint32_t v) {
      at[0] = static_cast<uint8_t>(v);
      at[1] = static_cast<uint8_t>(v >> 8);
      at[2] = static_cast<uint8_t>(v >> 16);
      at[3] = static_cast<uint8_t>(v >> 24);
      at += 4;
    });
  w.Bytes(buf, sizeof buf);
}

// False (nothing changed past nCount) when the input ends inside the line.
bool LineRead(platform::ByteReader& r, ActionLine& line) {
  line.nCount = r.U32();
  r.U32();
  const uint8_t* at = r.Take(kSectionsBytes);
  if (at == nullptr) return false;
  for (ActionSection& s : line.sections)
    SectionWords(s, [&](uint32_t& v) {
      v = static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
          static_cast<uint32_t>(at[3]) << 24;
      at += 4;
    });
  return true;
}

template <class IO, class Context>
void RunFields(IO& io, Context& c) {
  io.Field(c.bPassDone);
  io.Field(c.nLineExtent);
  io.Field(c.dwReserved);
  io.Field(c.dwStartTime);
  io.Field(c.dwTime);
  io.Field(c.nMode);
}

bool ObjectIndexIs(uint32_t type) {
  return type != kActionWait && type != kActionSePlay && (type < kActionSetMask || type > kActionSetAlpha);
}

// Checks a line read from a snapshot; fixes what can be fixed. False when it must be dropped.
bool LineCheck(ActionLine& line, uint32_t index) {
  if (line.nCount > kActionSectionCount) {
    VelDebugPrintf(0, 0, "action snapshot: line %u holds %u sections; dropped", index, line.nCount);
    return false;
  }
  for (uint32_t k = 0; k < line.nCount; ++k) {
    ActionSection& s = line.sections[k];
    if (s.nType >= kActionTypeCount) {
      VelDebugPrintf(0, 0, "action snapshot: line %u section %u has type %u; dropped", index, k, s.nType);
      return false;
    }
    const int32_t obj = static_cast<int32_t>(s.dwParam[0]);
    if (ObjectIndexIs(s.nType) && (obj < -1 || obj > kGraphObjectLastUsable)) s.dwParam[0] = 0xFFFFFFFFu;
  }
  return true;
}

void ContextZero(ActionContext& c) { std::memset(static_cast<void*>(&c), 0, sizeof(ActionContext)); }

}  // namespace

void AdvActionStateSave(platform::ByteWriter& w, const ActionManager& m) {
  w.U32(m.nActive);
  for (uint32_t v : m.bClear) w.U32(v);
  for (uint32_t v : m.nStopMode) w.U32(v);
  for (const ActionContext& c : m.contexts) {
    w.U32(c.bRun);
    if (!c.bRun) continue;
    RunFields(w, c);
    for (uint32_t i = 0; i < kActionLineCount; ++i) {
      if (c.lines[i].nCount == 0) continue;
      w.U32(i);
      LineWrite(w, c.lines[i]);
    }
    w.U32(kEndMark);
  }
}

int AdvActionStateLoad(platform::ByteReader& r, ActionManager& m) {
  uint32_t active = r.U32();
  uint32_t clear[kActionContextCount], stop[kActionContextCount];
  for (uint32_t& v : clear) v = r.U32();
  for (uint32_t& v : stop) v = r.U32();
  if (!r.Ok()) active = 0;
  if (active >= kActionContextCount) {
    VelDebugPrintf(0, 0, "action snapshot: active context %u out of range; 0 used", active);
    active = 0;
  }
  m.nActive = active;
  std::memcpy(m.bClear, clear, sizeof(clear));
  std::memcpy(m.nStopMode, stop, sizeof(stop));
  VelUpdateTime();
  int c_index = 0;
  for (; c_index < kActionContextCount && r.Ok(); ++c_index) {
    ActionContext& c = m.contexts[c_index];
    const uint32_t run = r.U32();
    if (!r.Ok()) break;
    c.bRun = run;
    if (!run) continue;
    ContextZero(c);
    RunFields(r, c);
    bool mode_ok = c.nMode >= kActionRun && c.nMode <= kActionLoopRun;
    if (r.Ok() && !mode_ok)
      VelDebugPrintf(0, 0, "action snapshot: context %d has run mode %u; left idle", c_index, c.nMode);
    for (;;) {
      const uint32_t index = r.U32();
      if (!r.Ok() || index == kEndMark) break;
      if (index >= kActionLineCount) {
        VelDebugPrintf(0, 0, "action snapshot: line index %u out of range; skipped", index);
        r.Skip(kLineBytes);
        continue;
      }
      ActionLine& line = c.lines[index];
      if (!LineRead(r, line) || !LineCheck(line, index)) line = {};
    }
    if (!r.Ok()) break;
    if (!mode_ok) {
      ContextZero(c);
      continue;
    }
    c.bRun = 1;
    c.bPointPushed = 0;
    std::memset(c.status, 0, sizeof(c.status));
    c.dwStartTime = VeltimeGetTime();
  }
  if (r.Ok()) return 1;
  VelDebugPrintf(0, 0, "action snapshot: block cut short; the contexts not read are left idle");
  if (c_index < kActionContextCount) ContextZero(m.contexts[c_index]);
  for (int i = c_index + 1; i < kActionContextCount; ++i) m.contexts[i].bRun = 0;
  return 0;
}
