// Helpers shared by the button module's files.
#pragma once

#include <cstdint>

#include <vel/vel.h>
#include "text/button_state.h"

struct EngineContext;

namespace button_internal {

// nullptr outside 0..15 / 0..127.
ButtonGroup* GroupAt(ButtonManager* m, int group);
ButtonEntry* EntryAt(ButtonManager* m, int group, int index);
// The entry's index in its group (searched from 127 down), -1 when it is none of them.
int EntryIndexOf(const ButtonGroup& g, const ButtonEntry* e);
VelHandle SpriteOf(const ButtonEntry& e);
// Pushes a gosub return point {pc, kind 0} and jumps to code base + offset.
void JumpGosub(EngineContext* ctx, uint32_t offset);
// nOffIndex = the hovered entry's index, its leave gosub, hover cleared. Nothing unhovered.
void HoverLeave(EngineContext* ctx, ButtonGroup& g);
// Zeroes the group up to its style slots; slots -1, toggle 0.
void GroupClear(ButtonGroup& g);

// Pool index of a button's object.
constexpr int kButtonPoolBase = 144;
inline int ButtonPoolIndex(int group, int index) { return kButtonPoolBase + group * kButtonEntryCount + index; }

}  // namespace button_internal
