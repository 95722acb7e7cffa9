// The font commands of group 0x09: thin wrappers over VEL's font state.
#include <cstdio>

#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "text/text_commands.h"

namespace {

// Runs the script's font commands by popping arguments from the script stack and handing them to
// VEL, which holds the font state. Values for the script go back through AdvResultSet; the int
// each handler returns is always 1. Sizes, types and effects read from VEL are cut to their low 16
// bits here, so -1 reaches the script as 65535.
int32_t Low16(int v) { return static_cast<int32_t>(static_cast<uint32_t>(v) & 0xFFFF); }

// The resolved name (access recorded) with an extension.
void NameWith(EngineContext* ctx, uint32_t value, const char* ext, char* out, size_t size) {
  char name[kFileNameBytes + 1] = {};
  AdvFileNameGet(ctx, name, value, 1);
  name[kFileNameBytes] = 0;
  std::snprintf(out, size, "%s%s", name, ext);
}

}  // namespace

int AdvCmdLoadFont(EngineContext* ctx) {
  // Room for a full name, a four-character extension and the terminator, with three bytes to
  // spare.
  char path[kFileNameBytes + 8];
  NameWith(ctx, static_cast<uint32_t>(AdvStackPop(ctx)), ".dat", path, sizeof path);
  VelDebugPrintf(10, 0, "load_font %s", path);
  VelFontLoad(path);
  return 1;
}

int AdvCmdUnloadFont(EngineContext* ctx) {
  (void)ctx;
  VelDebugPrintf(10, 0, "unload_font");
  VelFontUnload();
  return 1;
}

int AdvCmdSetFontType(EngineContext* ctx) {
  int32_t type = AdvStackPop(ctx);
  VelDebugPrintf(10, 0, "set_font_type %d", type);
  VelFontSetType(type);
  return 1;
}

int AdvCmdSetFontColor(EngineContext* ctx) {
  // The colour is popped first and the edge second; swapping these two lines would exchange them.
  int32_t colour = AdvStackPop(ctx);
  int32_t edge = AdvStackPop(ctx);
  VelDebugPrintf(10, 0, "set_font_color %d, %d", colour, edge);
  VelFontSetColor(static_cast<uint32_t>(colour), static_cast<uint32_t>(edge));
  return 1;
}

int AdvCmdLoadFontEx(EngineContext* ctx) {
  // The old extended font goes before the new file is tried, so it is gone even if the load fails.
  VelExFontUnload();
  char path[kFileNameBytes + 8];
  NameWith(ctx, static_cast<uint32_t>(AdvStackPop(ctx)), ".tga", path, sizeof path);
  VelDebugPrintf(10, 0, "load_font_ex %s", path);
  VelExFontLoad(path);
  return 1;
}

int AdvCmdSetFontSize(EngineContext* ctx) {
  int32_t size = AdvStackPop(ctx);
  // Must come before the new size is set: the script gets the previous size and can restore it
  // later.
  AdvResultSet(ctx, Low16(VelFontGetFontSize()));
  VelDebugPrintf(10, 0, "set_font_size %d", size);
  VelFontSetFontSize(size);
  return 1;
}

int AdvCmdGetFontSize(EngineContext* ctx) {
  int32_t v = Low16(VelFontGetFontSize());
  AdvResultSet(ctx, v);
  VelDebugPrintf(10, 0, "[%d] get_font_size", v);
  return 1;
}

int AdvCmdGetFontType(EngineContext* ctx) {
  int32_t v = Low16(VelFontGetType());
  AdvResultSet(ctx, v);
  VelDebugPrintf(10, 0, "[%d] get_font_type", v);
  return 1;
}

int AdvCmdSetFontEffect(EngineContext* ctx) {
  int32_t effect = AdvStackPop(ctx);
  VelDebugPrintf(10, 0, "set_font_effect %d", effect);
  VelFontSetEffect(effect);
  return 1;
}

int AdvCmdGetFontEffect(EngineContext* ctx) {
  int32_t v = Low16(VelFontGetEffect());
  AdvResultSet(ctx, v);
  VelDebugPrintf(10, 0, "[%d] get_font_effect", v);
  return 1;
}

int AdvCmdGetFontColor(EngineContext* ctx) {
  int32_t which = AdvStackPop(ctx);
  uint32_t colour = 0, edge = 0;
  VelFontGetColor(&colour, &edge);
  // 0 asks for the colour and any other value for the edge. The full 32 bits are returned, since
  // Low16 would cut a colour.
  int32_t v = static_cast<int32_t>(which == 0 ? colour : edge);
  AdvResultSet(ctx, v);
  VelDebugPrintf(10, 0, "get_font_color %d", v);
  return 1;
}
