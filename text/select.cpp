// Choices: reset, visibility and the snapshot block.
#include <cstring>

#include "engine/engine_context.h"
#include "platform/byte_io.h"
#include "text/select.h"
#include "text/select_state.h"

// Recolours, resets and serialises the choice record kept in the engine context. Visibility is a
// matter of sprite colour alone, so hidden choices keep their handles and can be shown again. The
// save and load functions must agree on the order of their seven words: image, three colours, then
// the enter, leave and decide offsets.
void SelectVisibleSet(SelectState* s, int show) {
  s->bShow = static_cast<uint32_t>(show);
  for (int i = 0; i < s->nCount && i < kSelectMax; ++i) {
    if (show == 0) {
      VelSpriteSetColor(s->hButton[i], 0);
      VelSpriteSetColor(s->hText[i], 0);
    } else if (s->dwSelectFlags[i] & kSelectEnabled) {
      VelSpriteSetColor(s->hButton[i], s->dwColor[0]);
      VelSpriteSetColor(s->hText[i], 0xFFFFFFFFu);
    } else {
      // Keeps the RGB and replaces the alpha: 0xFF102030 becomes 0x7F102030.
      VelSpriteSetColor(s->hButton[i], (s->dwColor[0] & 0x00FFFFFFu) | 0x7F000000u);
      VelSpriteSetColor(s->hText[i], 0x7FFFFFFFu);
    }
  }
}

void AdvSelectReset(EngineContext* ctx) {
  SelectState& s = ctx->selectState;
  VelHandle render = VelRenderGetActive();
  VelSpriteReleaseArray(render, s.hButton, kSelectMax);
  VelSpriteReleaseArray(render, s.hText, kSelectMax);
  // Must follow the releases, since it wipes the handles they need.
  s = {};
}

void AdvSelectStateSave(EngineContext* ctx, platform::ByteWriter& w) {
  const SelectState& s = ctx->selectState;
  w.U32(s.dwImage);
  for (uint32_t c : s.dwColor) w.U32(c);
  w.U32(s.dwEnterOffset);
  w.U32(s.dwLeaveOffset);
  w.U32(s.dwDecideOffset);
}

int AdvSelectStateLoad(EngineContext* ctx, platform::ByteReader& r) {
  uint32_t v[7];
  for (uint32_t& x : v) x = r.U32();
  // Nothing is stored until all seven reads have succeeded, so a short block leaves the record as
  // it was.
  if (!r.Ok()) return 0;
  SelectState& s = ctx->selectState;
  s.dwImage = v[0];
  s.dwColor[0] = v[1];
  s.dwColor[1] = v[2];
  s.dwColor[2] = v[3];
  s.dwEnterOffset = v[4];
  s.dwLeaveOffset = v[5];
  s.dwDecideOffset = v[6];
  return 1;
}
