// Button properties: placement and look, queries, the group's toggle, link partners and tips
// numbers, .ani programs on buttons and the special roles of btn_expansion.
// Every handler pops all its arguments before it checks anything.
#include <cstring>

#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "engine/script/script_state.h"
#include "graphics/anime.h"
#include "graphics/display_queue.h"
#include "graphics/graph_object.h"
#include "graphics/sprite_place.h"
#include "text/button_commands.h"
#include "text/button_internal.h"

using namespace button_internal;

namespace {

// Script handlers that read or change buttons already made, addressed by group and index. A
// handler pops its operands, checks the numbers, looks up the entry's graph object and then edits
// the object's base component, its sprite, the entry or the group. An entry without an object is
// an ordinary case and mostly ends quietly. Answers go to the result register or to TempMemory.
// Two failure styles exist side by side: handlers using NewerChecks return 0 for a bad number,
// while the others mostly log a line of their own and return 1.
bool GroupOk(int32_t g) { return static_cast<uint32_t>(g) < static_cast<uint32_t>(kButtonGroupCount); }
// The unsigned compare covers both ends at once: -1 turns into 4294967295 and fails like 128 does.
bool IndexOk(int32_t i) { return static_cast<uint32_t>(i) < static_cast<uint32_t>(kButtonEntryCount); }

bool NewerChecks(int32_t group, int32_t index) {
  if (!GroupOk(group)) {
    VelDebugPrintf(0, 0, "btn group over error : %d", group);
    return false;
  }
  if (!IndexOk(index)) {
    VelDebugPrintf(0, 0, "btn count over error : %d", index);
    return false;
  }
  return true;
}

int32_t Pop(EngineContext* ctx) { return AdvStackPop(ctx); }
// Does no checking of its own, so g and i must have passed the range tests before the call.
ButtonEntry& Entry(EngineContext* ctx, int32_t g, int32_t i) { return ctx->buttonManager.Group[g].Entry[i]; }

// Adds in unsigned arithmetic, so an overflow wraps where a signed sum would be undefined:
// 2147483647 + 1 gives -2147483648.
int32_t Sum(std::initializer_list<int32_t> terms) {
  uint32_t s = 0;
  for (int32_t t : terms) s += static_cast<uint32_t>(t);
  return static_cast<int32_t>(s);
}

// Base + Link + ActFrame + ActCommit: the position the button is shown at, without the .ani part.
int32_t ShownPos(const GraphObject* o, int axis) {
  // With base 100, link 20, frame action -5 and committed action 3 the result is 118. The link
  // term is where the slider commands keep a knob's value.
  return Sum({o->a.nBasePos[axis], o->a.nLinkPos[axis], o->b.nActPos[axis], o->ActCommit.nPos[axis]});
}

}  // namespace

// ---- placement and look ------------------------------------------------------------------------

int AdvCmdBtnSetPos(EngineContext* ctx) {
  // Declarators in one declaration are evaluated left to right, so the pops follow the argument
  // order. As operands of one function call they would have no fixed order.
  const int32_t g = Pop(ctx), i = Pop(ctx), x = Pop(ctx), y = Pop(ctx);
  if (!GroupOk(g)) {
    VelDebugPrintf(0, 0, "btn_set_pos  %d, %d, %d, %d over ID", g, i, x, y);
    return 1;
  }
  if (!IndexOk(i)) {
    VelDebugPrintf(0, 0, "btn_set_pos  %d, %d, %d, %d over NO", g, i, x, y);
    return 1;
  }
  VelDebugPrintf(10, 0, "btn_set_pos  %d, %d, %d, %d", g, i, x, y);
  GraphObject* o = Entry(ctx, g, i).lpObject;
  if (o == nullptr) return 1;
  // The integer and float copies must change together. The other components stay, so a knob with
  // link offset 20 that is set to x 100 is shown at 120.
  o->a.nBasePos[0] = x;
  o->a.nBasePos[1] = y;
  o->a.fBasePos[0] = static_cast<float>(x);
  o->a.fBasePos[1] = static_cast<float>(y);
  return 1;
}

int AdvCmdBtnSetRect(EngineContext* ctx) {
  const int32_t g = Pop(ctx), i = Pop(ctx), w = Pop(ctx), h = Pop(ctx), ox = Pop(ctx), oy = Pop(ctx);
  if (!GroupOk(g)) {
    VelDebugPrintf(0, 0, "btn_set_rect %d, %d, %d, %d, %d, %d over ID", g, i, w, h, ox, oy);
    return 1;
  }
  if (!IndexOk(i)) {
    VelDebugPrintf(0, 0, "btn_set_rect %d, %d, %d, %d, %d, %d over NO", g, i, w, h, ox, oy);
    return 1;
  }
  GraphObject* o = Entry(ctx, g, i).lpObject;
  if (o == nullptr) {
    VelDebugPrintf(0, 0, "NG btn_set_rect %d, %d, %d, %d, %d, %d", g, i, w, h, ox, oy);
    return 1;
  }
  const VelRect r{0, 0, w, h};
  // Goes straight to the sprite and leaves the object's base component as it was, so the position
  // is unaffected.
  VelSpriteSetRect(o->hSprite, &r);
  VelSpriteSetOffsetRect(o->hSprite, ox, oy);
  VelDebugPrintf(10, 0, "btn_set_rect %d, %d, %d, %d, %d, %d", g, i, w, h, ox, oy);
  return 1;
}

int AdvCmdBtnSetAlpha(EngineContext* ctx) {
  const int32_t g = Pop(ctx), i = Pop(ctx), alpha = Pop(ctx);
  if (!GroupOk(g) || !IndexOk(i)) {
    VelDebugPrintf(0, 0, "btn_set_alpha  %d, %d, %d over ID", g, i, alpha);
    return 1;
  }
  GraphObject* o = Entry(ctx, g, i).lpObject;
  if (o == nullptr) return 1;
  // The low eight bits of alpha replace the top byte: 128 turns 0xFFFFFFFF into 0x80FFFFFF. Values
  // outside 0..255 wrap, 256 to 0 and -1 to 255.
  o->a.dwBaseColor = (o->a.dwBaseColor & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha) & 0xFFu) << 24;
  // Clears the alpha held in the link component, so an earlier value there does not carry over to
  // the new base alpha.
  o->a.nLinkColor[0] = 0;  // A
  return 1;
}

int AdvCmdBtnGetAlpha(EngineContext* ctx) {
  const int32_t g = Pop(ctx), i = Pop(ctx);
  if (!NewerChecks(g, i)) return 0;
  const GraphObject* o = Entry(ctx, g, i).lpObject;
  // -1 marks a missing button and cannot collide with a real alpha of 0..255. Just the base colour
  // is read, not the link component.
  const int32_t a = o ? static_cast<int32_t>(o->a.dwBaseColor >> 24) : -1;
  AdvResultSet(ctx, a);
  VelDebugPrintf(10, 0, "[%d]btn_get_alpha  %d, %d", a, g, i);
  return 1;
}

// ---- queries -----------------------------------------------------------------------------------

int AdvCmdBtnGetPos(EngineContext* ctx) {
  const int32_t g = Pop(ctx), i = Pop(ctx);
  // Braces guarantee left to right evaluation: the first word popped is the target for x, the
  // second the one for y.
  const int32_t vars[2] = {Pop(ctx), Pop(ctx)};
  if (!GroupOk(g)) {
    VelDebugPrintf(0, 0, "btn_get_pos  %d, %d, over ID", g, i);
    return 1;
  }
  if (!IndexOk(i)) {
    VelDebugPrintf(0, 0, "btn_get_pos  %d, %d over ID", g, i);
    return 1;
  }
  const GraphObject* o = Entry(ctx, g, i).lpObject;
  if (o == nullptr) return 1;
  for (int axis = 0; axis < 2; ++axis) {
    const int32_t v = vars[axis];
    // -1 means the script does not want this axis. A bad index likewise skips its own axis and
    // leaves the other one to be stored.
    if (v == -1) continue;
    if (static_cast<uint32_t>(v) >= static_cast<uint32_t>(kTempMemoryWords)) {
      VelDebugPrintf(0, 0, "btn_get_pos : TempMemory index out of range %d", v);
      continue;
    }
    ctx->script.TempMemory[v] = ShownPos(o, axis);
  }
  return 1;
}

int AdvCmdBtnGetWh(EngineContext* ctx) {
  const int32_t g = Pop(ctx), i = Pop(ctx), first = Pop(ctx);
  if (!GroupOk(g)) {
    AdvResultSet(ctx, 0);
    VelDebugPrintf(0, 0, "btn_get_wh  %d, %d, over ID", g, i);
    return 1;
  }
  if (!IndexOk(i)) {
    AdvResultSet(ctx, 0);
    VelDebugPrintf(0, 0, "btn_set_wh  %d, %d over ID", g, i);  // the name as the line has it
    return 1;
  }
  const GraphObject* o = Entry(ctx, g, i).lpObject;
  // Leaves the result register as it was, whereas a bad group or index sets it to 0.
  if (o == nullptr) return 1;
  // The unsigned compare also refuses negative starts. The last start allowed, 120, fills words
  // 120 to 125.
  if (static_cast<uint32_t>(first) > 120u) {  // six words from first must fit the 126 the script keeps
    AdvResultSet(ctx, 0);
    return 1;
  }
  VelSpriteInfo info{};
  VelSpriteGetInfo(o->hSprite, &info);
  int32_t* out = &ctx->script.TempMemory[first];
  // This is the base position alone; btn_get_pos adds the link and action offsets, so the two can
  // differ for a moved button.
  out[0] = o->a.nBasePos[0];
  out[1] = o->a.nBasePos[1];
  static constexpr int kWords[4] = {9, 10, 7, 8};  // displayed width, height; image width, height
  for (int k = 0; k < 4; ++k) out[2 + k] = static_cast<int32_t>(info.dwWord[kWords[k]]);
  AdvResultSet(ctx, 1);
  return 1;
}

// ---- toggle ------------------------------------------------------------------------------------

int AdvCmdBtnSetToggle(EngineContext* ctx) {
  const int32_t g = Pop(ctx), i = Pop(ctx), value = Pop(ctx);
  if (!GroupOk(g)) {
    VelDebugPrintf(0, 0, "btn_set_toggle  %d, %d, %d over ID", g, i, value);
    return 1;
  }
  if (!IndexOk(i)) {
    VelDebugPrintf(0, 0, "btn_set_toggle  %d, %d, %d over NO", g, i, value);
    return 1;
  }
  VelDebugPrintf(10, 0, "btn_set_toggle  %d, %d, %d", g, i, value);
  // The index serves to prove that a button exists and to address the display command; the value
  // itself belongs to the group.
  if (Entry(ctx, g, i).lpObject == nullptr) return 1;
  // One value for the whole group; the cell follows at the next run.
  ctx->buttonManager.Group[g].nToggle = static_cast<uint32_t>(value);
  DisplayCommand cmd{};
  cmd.dwCode = kDisplayButtonPos;
  cmd.dwArg[0] = static_cast<uint32_t>(g);
  cmd.dwArg[1] = static_cast<uint32_t>(i);
  cmd.dwArg[2] = static_cast<uint32_t>(value);
  AdvDisplayQueuePush(ctx, &cmd);
  return 1;
}

int AdvCmdBtnGetToggle(EngineContext* ctx) {
  const int32_t g = Pop(ctx), i = Pop(ctx);
  // Set before the checks, so a bad number or an empty entry still reads as 0.
  AdvResultSet(ctx, 0);
  if (!NewerChecks(g, i)) return 0;
  int32_t r = 0;
  if (Entry(ctx, g, i).lpObject != nullptr) {
    // Any index that has a button gives the same answer, since the toggle is stored once per
    // group.
    r = static_cast<int32_t>(ctx->buttonManager.Group[g].nToggle);
    AdvResultSet(ctx, r);
  }
  VelDebugPrintf(10, 0, "[%d]btn_get_toggle  %d, %d", r, g, i);
  return 1;
}

// ---- link partners and tips numbers -------------------------------------------------------------

int AdvCmdBtnLink(EngineContext* ctx) {
  const int32_t g = Pop(ctx), a = Pop(ctx), b = Pop(ctx);
  if (!NewerChecks(g, a) || !NewerChecks(g, b)) return 0;
  ButtonEntry& ea = Entry(ctx, g, a);
  ButtonEntry& eb = Entry(ctx, g, b);
  // Each side is written if its own button exists: linking 3 and 7 while 7 is empty gives entry 3
  // the partner 7 and leaves entry 7 alone. Former partners are not told: after 3-7 and then 3-9,
  // entry 7 still names 3.
  if (ea.lpObject) ea.nLink = b;
  if (eb.lpObject) eb.nLink = a;
  VelDebugPrintf(10, 0, "btn_link  %d, %d, %d", g, a, b);
  return 1;
}

// btn_get_link and btn_get_tips: the entry's word, for a button that exists.
static int EntryWordGet(EngineContext* ctx, int32_t ButtonEntry::*word, const char* trace) {
  // The trace must take three integers, filled as group, index and value: group 2, index 5, value
  // 7 logs as 2(5, 7). For an empty entry the result register keeps its old content.
  const int32_t g = Pop(ctx), i = Pop(ctx);
  if (!NewerChecks(g, i)) return 0;
  const ButtonEntry& e = Entry(ctx, g, i);
  if (e.lpObject == nullptr) return 1;
  AdvResultSet(ctx, e.*word);
  VelDebugPrintf(10, 0, trace, g, i, e.*word);
  return 1;
}

int AdvCmdBtnGetLink(EngineContext* ctx) { return EntryWordGet(ctx, &ButtonEntry::nLink, "btn_get_link  %d(%d, %d)"); }
int AdvCmdBtnGetTips(EngineContext* ctx) { return EntryWordGet(ctx, &ButtonEntry::nTips, "btn_get_tips  %d(%d, %d)"); }

int AdvCmdBtnSetTips(EngineContext* ctx) {
  const int32_t g = Pop(ctx), i = Pop(ctx), tips = Pop(ctx);
  if (!NewerChecks(g, i)) return 0;
  ButtonEntry& e = Entry(ctx, g, i);
  if (e.lpObject == nullptr) return 1;
  // Kept in the entry, not in the object, so the number outlives the button when btn_set makes a
  // new one in the same place.
  e.nTips = tips;
  VelDebugPrintf(10, 0, "btn_set_tips  %d(%d, %d)", g, i, tips);
  return 1;
}

// ---- .ani programs -------------------------------------------------------------------------------

int AdvCmdBtnSetAnim(EngineContext* ctx) {
  const int32_t g = Pop(ctx), i = Pop(ctx);
  const uint32_t file = static_cast<uint32_t>(Pop(ctx));
  const int32_t start = Pop(ctx);
  if (!GroupOk(g)) {
    VelDebugPrintf(0, 0, "***btn_set_anim %d, %d, %d, %d over ID", g, i, static_cast<int32_t>(file), start);
    return 1;
  }
  if (!IndexOk(i)) {
    VelDebugPrintf(0, 0, "***btn_set_anim %d, %d, %d, %d over NO", g, i, static_cast<int32_t>(file), start);
    return 1;
  }
  GraphObject* o = Entry(ctx, g, i).lpObject;
  if (o == nullptr) return 1;
  char name[kFileNameBytes + 1] = {};
  AdvSpriteFileName(ctx, file, name);
  // The old program goes before the new one loads, and the handle is zeroed so that the released
  // one cannot be taken for the new. The code below reads the handle back from the object.
  AdvAnimeRelease(o->hAnime);
  o->hAnime = 0;
  AdvAnimeLoad(name, o);
  if (start == 0)
    AdvAnimeStart(o->hAnime);
  else if (o->hAnime != 0)
    AdvDisplayQueuePushWord(ctx, kDisplayAnimeStart, o->hAnime);  // the run starts it while still paused
  VelDebugPrintf(10, 0, "btn_set_anim %d, %d, %s, %d", g, i, name, start);
  return 1;
}

int AdvCmdBtnAnimClear(EngineContext* ctx) {
  const int32_t g = Pop(ctx), i = Pop(ctx);
  if (!GroupOk(g)) {
    VelDebugPrintf(0, 0, "***btn_anim_clear %d, %d over ID", g, i);
    return 1;
  }
  if (!IndexOk(i)) {
    VelDebugPrintf(0, 0, "***btn_anim_clear %d, %d over NO", g, i);
    return 1;
  }
  GraphObject* o = Entry(ctx, g, i).lpObject;
  // An inactive program is left attached. The release here is the plain one; btn_anime_finish uses
  // the variant that discards the accumulated offset.
  if (o != nullptr && o->hAnime != 0 && AdvAnimeIsActive(o->hAnime)) {
    AdvAnimeRelease(o->hAnime);
    o->hAnime = 0;
  }
  VelDebugPrintf(10, 0, "btn_anim_clear %d, %d", g, i);
  return 1;
}

int AdvCmdBtnAnimeIs(EngineContext* ctx) {
  const int32_t g = Pop(ctx), i = Pop(ctx);
  if (!NewerChecks(g, i)) return 0;
  const GraphObject* o = Entry(ctx, g, i).lpObject;
  // The handle is tested before the query. A missing button, a missing program and an inactive one
  // all give 0.
  const bool active = o != nullptr && o->hAnime != 0 && AdvAnimeIsActive(o->hAnime) != 0;
  AdvResultSet(ctx, active ? 1 : 0);
  VelDebugPrintf(10, 0, active ? "btn_anime_is  %d, %d TRUE" : "btn_anime_is  %d, %d FALSE", g, i);
  return 1;
}

int AdvCmdBtnAnimeGetStatus(EngineContext* ctx) {
  const int32_t g = Pop(ctx), i = Pop(ctx);
  if (!NewerChecks(g, i)) return 0;
  const GraphObject* o = Entry(ctx, g, i).lpObject;
  if (o == nullptr) return 1;  // the result register keeps what it had
  // 0 stands for a program that is not active; the state is asked for when it is.
  const int32_t state = AdvAnimeIsActive(o->hAnime) ? static_cast<int32_t>(AdvAnimeStateGet(o->hAnime)) : 0;
  AdvResultSet(ctx, state);
  VelDebugPrintf(10, 0, "btn_anime_get_status  %d, %d %d", g, i, state);
  return 1;
}

int AdvCmdBtnAnimeFinish(EngineContext* ctx) {
  const int32_t g = Pop(ctx), i = Pop(ctx);
  if (!NewerChecks(g, i)) return 0;
  GraphObject* o = Entry(ctx, g, i).lpObject;
  if (o != nullptr && o->hAnime != 0 && AdvAnimeIsActive(o->hAnime)) {
    AdvAnimeReleaseDiscard(o->hAnime);  // its accumulated offset is dropped, not kept
    o->hAnime = 0;
  }
  VelDebugPrintf(10, 0, "btn_anime_finish  %d, %d", g, i);
  return 1;
}

// ---- special roles -------------------------------------------------------------------------------

int AdvCmdBtnExpansion(EngineContext* ctx) {
  const int32_t g = Pop(ctx), i = Pop(ctx), style = Pop(ctx);
  if (!GroupOk(g)) {
    VelDebugPrintf(0, 0, "error : btn_expansion %d %d over ID", g, i);
    return 1;
  }
  // Leaves 1 to 4 and 8 to 10. The index is not refused here, because a negative one is how a
  // script clears a role.
  if (style < 1 || style > 10 || (style >= 5 && style <= 7)) {
    VelDebugPrintf(0, 0, "error : btn_expansion");
    return 0;
  }
  ButtonGroup& grp = ctx->buttonManager.Group[g];
  // An index past the group counts as an entry without a button.
  GraphObject* o = IndexOk(i) ? grp.Entry[i].lpObject : nullptr;
  int32_t* slots = grp.nStyleSlot;  // skip, auto, voice, name, rec, voice2
  switch (style) {
    // Skip, auto and voice take the index as given, even when it is negative or has no button
    // behind it.
    case BTN_STYLE_SKIP: slots[0] = i; break;
    case BTN_STYLE_AUTO: slots[1] = i; break;
    case BTN_STYLE_VOICE: slots[2] = i; break;
    case BTN_STYLE_NAME:
    case BTN_STYLE_REC:
    case BTN_STYLE_REC2: {
      // REC and REC2 share slot 4, so the later of the two replaces the earlier.
      int32_t& slot = style == BTN_STYLE_NAME ? slots[3] : slots[4];
      if (i < 0) {
        slot = i;  // clears the role
      } else if (o != nullptr) {
        slot = i;
        // 0x1306 is 4870, above the 4866 that index 0 gets at creation before base and step are
        // added. A REC2 button keeps the priority it had.
        if (style != BTN_STYLE_REC2) VelSpriteChangePriority(o->hSprite, 0x1306);
      } else {
        VelDebugPrintf(0, 0, style == BTN_STYLE_NAME ? "error : btn_expansion BTN_STYLE_NAME"
                                                     : "error : btn_expansion BTN_STYLE_REC/REC2");
      }
      break;
    }
    case BTN_STYLE_VOICE2:
      // Stored before the button is looked up, so the role is set even when the error below is
      // logged; name and rec keep their old slot in that case.
      slots[5] = i;
      if (i < 0) break;
      if (o != nullptr)
        VelSpriteChangePriority(o->hSprite, 0x1305);
      else
        VelDebugPrintf(0, 0, "error : btn_expansion BTN_STYLE_VOICE2");
      break;
    default:
      break;
  }
  VelDebugPrintf(10, 0, "btn_expansion %d, %d, %d", g, i, style);
  return 1;
}
