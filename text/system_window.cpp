// The window and display commands of group 0x09: window mode and size, aspect, monitor and
// window geometry, desktop metrics, the mouse cursor and the settings words kept beside them.
// Thin wrappers over VEL; the settings words live in the root task's SystemSettings.
#include "text/system_window.h"

#include <cstdio>

#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "engine/system/system_data.h"
#include "engine/util/sjis_string.h"
#include "text/message_window_state.h"
#include <vel/vel.h>

namespace {

// The image argument that makes set_cursor restore the arrow instead of building a file name.
constexpr uint32_t kNoImage = 0x0FFFFFFF;
constexpr int kSystemArrow = 32512;
// change_aspect_mode's index picks VEL's mode through this table.
constexpr int32_t kAspectModes[] = {0, 1, 2, 3};

// The commands dereference the result directly, so the settings record must exist whenever one of
// them runs.
SystemSettings* Settings(EngineContext* ctx) { return MessageWindowSettings(ctx); }

// Printed as the "[%u]" prefix of the refusal messages, so a bad argument can be traced to its
// place in the script.
uint32_t Pc(EngineContext* ctx) { return ctx->script.runner.dwInstructionOffset; }

// The subtraction is done unsigned because signed overflow is undefined; edges left of the origin
// still work: left -1920 and right 0 give 1920.
int32_t RectWidth(const VelRect& r) { return static_cast<int32_t>(static_cast<uint32_t>(r.right) - static_cast<uint32_t>(r.left)); }
int32_t RectHeight(const VelRect& r) { return static_cast<int32_t>(static_cast<uint32_t>(r.bottom) - static_cast<uint32_t>(r.top)); }

// The union of every display (the virtual screen).
VelRect DisplayUnion() {
  // Stays all zero when no display yields a rectangle, and metrics 76 to 79 then read 0.
  VelRect u{0, 0, 0, 0};
  const int n = VelMonitorCount();
  // The first rectangle found replaces the zero one instead of being merged with it. Merging would
  // pull the origin into the union: a lone display spanning 1920..3840 would get left 0 and width
  // 3840.
  bool first = true;
  for (int i = 0; i < n; ++i) {
    VelRect r;
    if (!VelMonitorRect(i, &r)) continue;
    if (first) {
      u = r;
      first = false;
      continue;
    }
    if (r.left < u.left) u.left = r.left;
    if (r.top < u.top) u.top = r.top;
    if (r.right > u.right) u.right = r.right;
    if (r.bottom > u.bottom) u.bottom = r.bottom;
  }
  return u;
}

// Indexes already warned about, so a script polling one every frame logs it once.
constexpr int kWarnedMax = 64;
// Only the first g_warned_count entries are meaningful; they are kept for the life of the process.
int32_t g_warned[kWarnedMax];
int g_warned_count = 0;

// True means the caller should log. The index is recorded in the same call, so asking is what uses
// up the one warning.
bool WarnOnce(int32_t index) {
  for (int i = 0; i < g_warned_count; ++i)
    if (g_warned[i] == index) return false;
  // The bound keeps the write inside the array; an index that finds the table full is not stored
  // and still returns true.
  if (g_warned_count < kWarnedMax) g_warned[g_warned_count++] = index;
  return true;
}

}  // namespace

// Geometry is asked of VEL on each call, so a changed display layout shows at once, while the
// input-device and cursor metrics are fixed answers.
int32_t AdvSystemMetricGet(int32_t index) {
  // Scripts hard-code the Windows numbers of GetSystemMetrics.
  switch (index) {
    case 0:    // SM_CXSCREEN
    case 1: {  // SM_CYSCREEN
      VelRect r{0, 0, 0, 0};
      VelMonitorRect(0, &r);
      return index == 0 ? RectWidth(r) : RectHeight(r);
    }
    case 16:    // SM_CXFULLSCREEN
    case 17: {  // SM_CYFULLSCREEN
      // VEL's usable rectangle answers for what Windows defines as the client area of a
      // full-screen window on the primary display.
      VelRect r{0, 0, 0, 0};
      VelDisplayUsableRect(&r);
      return index == 16 ? RectWidth(r) : RectHeight(r);
    }
    case 28:    // SM_CXMIN
    case 29: {  // SM_CYMIN
      int w = 0, h = 0;
      VelWindowMinSize(&w, &h);
      return index == 28 ? w : h;
    }
    // Negative when a display lies left of the origin: displays spanning -1280..0 and 0..1920 give
    // -1280 here and 3200 for metric 78.
    case 76: return DisplayUnion().left;         // SM_XVIRTUALSCREEN
    case 77: return DisplayUnion().top;          // SM_YVIRTUALSCREEN
    case 78: return RectWidth(DisplayUnion());   // SM_CXVIRTUALSCREEN
    case 79: return RectHeight(DisplayUnion());  // SM_CYVIRTUALSCREEN
    case 80: return VelMonitorCount();           // SM_CMONITORS
    case 19: return 1;                           // SM_MOUSEPRESENT
    case 43: return 3;                           // SM_CMOUSEBUTTONS
    case 75: return 1;                           // SM_MOUSEWHEELPRESENT
    case 23: return 0;                           // SM_SWAPBUTTON
    case 13:                                     // SM_CXCURSOR
    case 14: return 32;                          // SM_CYCURSOR
    case 86:                                     // SM_TABLETPC
    case 94:                                     // SM_DIGITIZER
    case 95:                                     // SM_MAXIMUMTOUCHES
    case 0x1000: return 0;                       // SM_REMOTESESSION
    default:
      // GetSystemMetrics also returns 0 for a number it does not know, so scripts get the answer
      // Windows would give.
      if (WarnOnce(index)) VelDebugPrintf(16, 0, "get_system_metrics : metric %d is not kept here (0)", index);
      return 0;
  }
}

int AdvCmdChangeWindowMode(EngineContext* ctx) {
  // The request is used only for the call and the comparison; the mode read back from VEL is what
  // gets stored.
  const int32_t mode = AdvStackPop(ctx);
  VelWindowChangeMode(mode);
  // What VEL did, not what was asked: a fixed screen refuses, and the next Alt+Enter
  // parameter and get_window_mode read this word.
  const int32_t now = VelCheckWindowMode();
  if (now != mode)
    VelDebugPrintf(16, 0, "[%u]change_window_mode %d : the window mode stays %d", Pc(ctx), mode, now);
  Settings(ctx)->nWindowMode = now;
  return 1;
}

int AdvCmdEffectEnable(EngineContext* ctx) {
  const int32_t on = AdvStackPop(ctx);
  VelEffectEnable(on);
  // Kept as a settings word only; is_effect_enable does not read it but asks VEL.
  Settings(ctx)->bEffectsOn = on;
  return 1;
}

// Answers from the stored word, not from VEL, so it is as fresh as the last write to that word.
int AdvCmdGetWindowMode(EngineContext* ctx) {
  AdvResultSet(ctx, Settings(ctx)->nWindowMode);
  return 1;
}

int AdvCmdIsEffectEnable(EngineContext* ctx) {
  AdvResultSet(ctx, VelEffectEnableIs());
  return 1;
}

int AdvCmdChangeWindowSize(EngineContext* ctx) {
  // Width is popped before height, and both are popped before the check, so a refused size leaves
  // the stack as an accepted one does.
  const int32_t w = AdvStackPop(ctx);
  const int32_t h = AdvStackPop(ctx);
  VelDebugPrintf(10, 0, "change_window_size %d, %d", w, h);
  if (w <= 0 || h <= 0) {
    VelDebugPrintf(0, 0, "[%u]change_window_size : %d x %d is no window size", Pc(ctx), w, h);
    return 1;
  }
  VelChangeWindowSize(w, h);  // an oversized one is clamped, with VEL's warning
  return 1;
}

int AdvCmdChangeAspectMode(EngineContext* ctx) {
  const int32_t index = AdvStackPop(ctx);
  VelDebugPrintf(10, 0, "change_aspect_mode %d", index);
  // Guards the table lookup below; the literal 3 is the last index of kAspectModes and must move
  // with the table's length.
  if (index < 0 || index > 3) {
    VelDebugPrintf(0, 0, "[%u]change_aspect_mode : index %d outside 0..3", Pc(ctx), index);
    return 1;
  }
  VelChangeAspectMode(kAspectModes[index]);
  return 1;
}

int AdvCmdAspectPositionEnable(EngineContext* ctx) {
  const int32_t on = AdvStackPop(ctx);
  // Nothing is passed to VEL here: the command only records the word that
  // is_aspect_position_enable returns.
  Settings(ctx)->bAspectPosition = on;
  VelDebugPrintf(10, 0, "aspect_position_enable %d", on);
  return 1;
}

int AdvCmdIsAspectPositionEnable(EngineContext* ctx) {
  AdvResultSet(ctx, Settings(ctx)->bAspectPosition);
  return 1;
}

int AdvCmdGetAspectMode(EngineContext* ctx) {
  // This is VEL's mode number, not the script's index. The two agree only while kAspectModes maps
  // each index to itself.
  const int32_t mode = VelCheckAspectMode();
  AdvResultSet(ctx, mode);
  VelDebugPrintf(10, 0, "get_aspect_mode %d", mode);
  return 1;
}

int AdvCmdGetMonitorSize(EngineContext* ctx) {
  // The two popped values name the variables to fill; the sizes go out through temp memory, not
  // through the command result.
  const int32_t var_w = AdvStackPop(ctx);
  const int32_t var_h = AdvStackPop(ctx);
  int x = 0, y = 0, w = 0, h = 0;
  VelWindowGetPos(&x, &y);
  VelGetWindowSize(&w, &h);
  // The window's centre, halved unsigned, then the display holding it (or the nearest).
  const int32_t cx = static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(w) / 2u);
  // Unsigned addition wraps to the right signed value for a window above the origin: y = -200 and
  // h = 720 give -200 + 360 = 160.
  const int32_t cy = static_cast<int32_t>(static_cast<uint32_t>(y) + static_cast<uint32_t>(h) / 2u);
  // Zeroed first, so both sizes come out 0 if the enumeration leaves the rectangle untouched. The
  // display is selected by its handle, not by index.
  MonitorQuery q{};
  q.hMonitor = static_cast<uint32_t>(VelMonitorFromPoint(cx, cy));
  q.nIndex = -1;
  q.dwMode = kMonitorFindByHandle;
  MonitorEnumerate(&q);
  const int32_t mw = RectWidth(q.rcMonitor), mh = RectHeight(q.rcMonitor);
  AdvTempMemoryWrite(ctx, var_w, mw, "get_monitor_size");
  AdvTempMemoryWrite(ctx, var_h, mh, "get_monitor_size");
  VelDebugPrintf(10, 0, "get_monitor_size %d, %d", mw, mh);
  return 1;
}

int AdvCmdGetWindowPos(EngineContext* ctx) {
  const int32_t var_x = AdvStackPop(ctx);
  const int32_t var_y = AdvStackPop(ctx);
  int x = 0, y = 0;
  VelWindowGetPos(&x, &y);
  AdvTempMemoryWrite(ctx, var_x, x, "get_window_pos");
  AdvTempMemoryWrite(ctx, var_y, y, "get_window_pos");
  return 1;
}

int AdvCmdGetSystemMetrics(EngineContext* ctx) {
  const int32_t index = AdvStackPop(ctx);
  const int32_t value = AdvSystemMetricGet(index);
  AdvResultSet(ctx, value);
  // The bracketed number here is the returned value, unlike the refusal messages, where it is the
  // instruction offset.
  VelDebugPrintf(10, 0, "[%d]get_system_metrics %d", value, index);
  return 1;
}

int AdvCmdSetAllMosaicThumbnail(EngineContext* ctx) {
  const int32_t on = AdvStackPop(ctx);
  Settings(ctx)->bAllMosaicThumbnails = on;
  VelDebugPrintf(10, 0, "set_allmosaicthumbnail %d", on);
  return 1;
}

int AdvCmdEnableWindowChange(EngineContext* ctx) {
  const int32_t on = AdvStackPop(ctx);
  // VEL alone holds this state; no settings word mirrors it, and is_enable_window_change reads it
  // back from VEL.
  VelWindowChangeEnable(on);
  VelDebugPrintf(10, 0, "enable_window_change %d", on);
  return 1;
}

int AdvCmdIsEnableWindowChange(EngineContext* ctx) {
  const int32_t on = VelWindowChangeEnableIs();
  AdvResultSet(ctx, on);
  VelDebugPrintf(10, 0, "[%d]is_enable_window_change", on);
  return 1;
}

int AdvCmdSetCursor(EngineContext* ctx) {
  // All three arguments are popped before the image is tested, so restoring the arrow consumes the
  // hot spot too.
  const uint32_t image = static_cast<uint32_t>(AdvStackPop(ctx));
  const int32_t hot_x = AdvStackPop(ctx);
  const int32_t hot_y = AdvStackPop(ctx);
  if (image == kNoImage) {
    VelDebugPrintf(10, 0, "set_cursor NULL");
    VelSetCursor(nullptr, kSystemArrow, 0, 0);
    return 1;
  }
  char name[kFileNameBytes + 1] = {};
  AdvFileNameGet(ctx, name, image, 0);  // a cursor is no picture the player has seen
  // The buffer has one byte beyond kFileNameBytes, so a name filling the whole field is still
  // terminated before it is formatted.
  name[kFileNameBytes] = 0;
  // Eight spare bytes hold ".tga" and the terminator, so even the longest name is not truncated.
  char path[kFileNameBytes + 8];
  std::snprintf(path, sizeof path, "%s.tga", name);
  VelDebugPrintf(10, 0, "set_cursor %s, %d, %d", path, hot_x, hot_y);
  VelSetCursor(path, 0, hot_x, hot_y);  // a failure keeps the old cursor (VEL warns)
  return 1;
}

int AdvCmdSetHideCursorTime(EngineContext* ctx) {
  const int32_t ms = AdvStackPop(ctx);
  // The time is held twice: this word answers get_hide_cursor_time and VEL's copy drives the
  // hiding, so both must be set together.
  Settings(ctx)->nCursorHideTime = ms;
  VelCursorSetAutoHideTime(ms);
  VelDebugPrintf(10, 0, "set_hide_cursor_time %d", ms);
  return 1;
}

int AdvCmdGetHideCursorTime(EngineContext* ctx) {
  const int32_t ms = Settings(ctx)->nCursorHideTime;
  AdvResultSet(ctx, ms);
  VelDebugPrintf(10, 0, "[%d]get_hide_cursor_time", ms);
  return 1;
}
