// Sections that change how an image looks: alpha and colour fades, the held alpha, sprite-sheet
// cells and source rectangles, showing and hiding a layer, and the sound-effect play.
#include "audio/se_commands.h"
#include "engine/engine_context.h"
#include "graphics/action_sections.h"
#include "graphics/graph_object.h"
#include "graphics/layer_state.h"
#include "text/current_line.h"
#include <vel/vel.h>

namespace action_section {

namespace {

// Channels each section changes: alpha (2, 27) or red, green, blue (17).
int FirstChannel(uint32_t type) { return type == kActionColor ? kColorR : kColorA; }
// Red, green and blue must be adjacent, because the loops count up from FirstChannel by this
// number.
int ChannelCount(uint32_t type) { return type == kActionColor ? 3 : 1; }

// Only the eased fade is clamped here: a curve that overshoots to 1.2 gives 1.0, and one that dips
// to -0.1 gives 0.
float ColorFactor(uint32_t type, const ActionColorState& s) {
  const uint32_t e = Elapsed(s.dwStart);
  if (type != kActionEaseAlpha) return LinearFactor(e, s.dwTime);
  const float f = EasedFactor(s.nEase, e, s.dwTime);
  return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

// Keeps the low 16 bits of each delta as a signed number, so 0xFFFFFF80 is stored as -128. The
// state is cleared first, which leaves the channels a section doesn't change at 0.
void ColorFill(const ActionSection& section, ActionColorState* s) {
  *s = {};
  s->nObject = static_cast<int32_t>(section.dwParam[0]);
  s->dwStart = VeltimeGetTime();
  s->dwTime = section.dwTime;
  const int first = FirstChannel(section.nType);
  for (int i = 0; i < ChannelCount(section.nType); ++i)
    s->nDelta[first + i] = static_cast<int16_t>(section.dwParam[1 + i] & 0xFFFF);
  // dwParam[2] is the easing only for this type; in a colour section the same word is the green
  // delta.
  if (section.nType == kActionEaseAlpha) s->nEase = section.dwParam[2];
}

// The scaled delta is truncated toward zero before it is added: -255 at factor 0.5 adds -127.
void AddColor(int16_t* dst, uint32_t type, const ActionColorState& s, float f) {
  const int first = FirstChannel(type);
  for (int c = first; c < first + ChannelCount(type); ++c)
    dst[c] = AddWrap16(dst[c], ActionFloatToInt(static_cast<float>(s.nDelta[c]) * f));
}

// Adds the whole deltas with no factor, so the end value is exact and depends on neither the clock
// nor the easing.
void AddColorEnd(int16_t* dst, uint32_t type, const ActionColorState& s) {
  const int first = FirstChannel(type);
  for (int c = first; c < first + ChannelCount(type); ++c) dst[c] = AddWrap16(dst[c], s.nDelta[c]);
}

// Makes the alpha absolute: 0x80 over a base of 0xFF112233 gives 0x80112233. The other alpha terms
// are zeroed, otherwise fades already added to them would shift the value just set.
void ApplyAlpha(GraphObject* o, uint8_t alpha) {
  o->a.dwBaseColor = (o->a.dwBaseColor & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha) << 24);
  o->a.nLinkColor[kColorA] = 0;
  o->b.nActColor[kColorA] = 0;
  o->ActCommit.nColor[kColorA] = 0;
  o->AniAccum.nColor[kColorA] = 0;
}

// The object of a cell section with a sprite, or nullptr (logged when the sprite is missing).
GraphObject* CellObject(EngineContext* ctx, const ActionSection& section, const char* missing) {
  GraphObject* o = AdvGraphObjectGet(static_cast<int32_t>(section.dwParam[0]));
  if (o == nullptr) return nullptr;
  if (o->hSprite == 0) {
    VelDebugPrintf(0, 0, "%s", missing);
    AdvCurrentLinePrint(ctx);
    return nullptr;
  }
  return o;
}

// Turns the absolute rectangle the caller has just written to ActCommit into an offset from the
// base one, since a commit folds ActCommit into Base. A left edge of 200 over a base of 120 leaves
// 80. Call it once per written rectangle; a second call would subtract the base again.
void ClipFromBase(GraphObject* o) {
  if (!o->a.bClip) return;
  for (int i = 0; i < 4; ++i) o->ActCommit.rcClip[i] = AddWrap(o->ActCommit.rcClip[i], -o->a.rcBaseClip[i]);
}

// dwParam[0] is a layer number here, which appending leaves unconverted, so it is range-checked
// before it indexes the layers.
int LayerView(EngineContext* ctx, const ActionSection& section, int show) {
  const int32_t n = static_cast<int32_t>(section.dwParam[0]);
  if (n < 0 || n >= kAdvLayerCount) {
    VelDebugPrintf(0, 0, "graph error : 範囲外の値を指定しています。no = %d", n);
    return 0;
  }
  const GraphObject* o = ctx->layers[n].lpImage;
  if (o == nullptr) return 0;  // tried again next frame
  VelSpriteViewCtrl(o->hSprite, show);
  return 1;
}

}  // namespace

// Records the fade without looking the object up, so it starts even when the object is absent;
// ColorRun looks for it again on each call.
int ColorCreate(EngineContext*, ActionSection section, ActionSectionState* state) {
  ColorFill(section, &state->color);
  return 1;
}

void ColorRun(EngineContext* ctx, ActionSectionState* state) {
  const ActionColorState& s = state->color;
  GraphObject* o = nullptr;
  if (state->nType == kActionColor) {
    o = RunObject(ctx, s.nObject, "ActionColorのレイヤーがない");
  } else {
    o = AdvGraphObjectGet(s.nObject);
    if (o != nullptr && o->hSprite == 0) o = nullptr;  // the alpha fades wait silently
  }
  if (o == nullptr) return;
  // The amount is the total progress since dwStart, not the step since the last frame. It
  // therefore goes to the per-frame nActColor; added to ActCommit on each run it would pile up.
  AddColor(o->b.nActColor, state->nType, s, ColorFactor(state->nType, s));
}

void ColorFinish(EngineContext*, ActionSectionState* state, uint32_t stop) {
  const ActionColorState& s = state->color;
  GraphObject* o = AdvGraphObjectGet(s.nObject);
  if (o == nullptr) return;
  // With a delta of -200 halfway through a linear fade, stop 0 commits -200, while a nonzero stop
  // commits -100 and so freezes the image as it looks now.
  if (stop == 0)
    AddColorEnd(o->ActCommit.nColor, state->nType, s);
  else
    AddColor(o->ActCommit.nColor, state->nType, s, ColorFactor(state->nType, s));
}

// Builds a temporary state only to reuse ColorFill's channel mapping; the start time in it is not
// used, because AddColorEnd ignores time.
void ColorInstant(EngineContext*, const ActionSection* section) {
  ActionColorState s{};
  ColorFill(*section, &s);
  GraphObject* o = AdvGraphObjectGet(s.nObject);
  if (o == nullptr) return;
  AddColorEnd(o->ActCommit.nColor, section->nType, s);
}

int SetAlphaCreate(EngineContext* ctx, ActionSection section, ActionSectionState* state) {
  // Appending leaves this type's image number unconverted, so it is resolved now, against the
  // images present when the section starts.
  const int index = AdvImageNoToIndex(section.dwParam[0]);
  GraphObject* o = AdvGraphObjectGet(index);
  if (o == nullptr || o->hSprite == 0) {
    VelDebugPrintf(0, 0, "action_set_alpha not Image");
    AdvCurrentLinePrint(ctx);
    return 0;
  }
  ActionColorState& s = state->color;
  s = {};
  s.nObject = index;
  s.dwStart = VeltimeGetTime();
  s.dwTime = section.dwTime;
  // Here nDelta[0] holds the alpha itself, 0 to 255, not a difference, and sits in slot 0 whatever
  // the channel order. SetAlphaRun reads it the same way.
  s.nDelta[0] = static_cast<int16_t>(section.dwParam[1] & 0xFF);
  ApplyAlpha(o, static_cast<uint8_t>(s.nDelta[0]));
  return 1;
}

// Sets the alpha again on each run, which discards what fades have added to the object's alpha
// since the last one.
void SetAlphaRun(EngineContext*, ActionSectionState* state) {
  GraphObject* o = AdvGraphObjectGet(state->color.nObject);
  if (o == nullptr || o->hSprite == 0) return;
  ApplyAlpha(o, static_cast<uint8_t>(state->color.nDelta[0]));
}

// The cell sections act once and report "not started"; the runner counts them as started.
int AnimationCreate(EngineContext* ctx, ActionSection section, ActionSectionState*) {
  GraphObject* o = CellObject(ctx, section, "ActionAnimationのレイヤーがない");
  if (o == nullptr) return 0;
  VelSpriteRectSetPos(o->hSprite, static_cast<int>(section.dwParam[1]), static_cast<int>(section.dwParam[2]));
  VelRect r{};
  // The section gives only a position, so all four edges are read back from the sprite after the
  // move.
  VelSpriteGetRect(o->hSprite, &r);
  o->ActCommit.rcClip[0] = r.left;
  o->ActCommit.rcClip[1] = r.top;
  o->ActCommit.rcClip[2] = r.right;
  o->ActCommit.rcClip[3] = r.bottom;
  ClipFromBase(o);
  return 0;
}

int AnimationExCreate(EngineContext* ctx, ActionSection section, ActionSectionState*) {
  GraphObject* o = CellObject(ctx, section, "ActionAnimationExのレイヤーがない");
  if (o == nullptr) return 0;
  const int32_t x = static_cast<int32_t>(section.dwParam[1]);
  const int32_t y = static_cast<int32_t>(section.dwParam[2]);
  int32_t* c = o->ActCommit.rcClip;
  c[0] = x;
  c[1] = y;
  // dwParam[3] and dwParam[4] are a width and a height: x 64 with width 32 gives a right edge of
  // 96.
  c[2] = AddWrap(x, static_cast<int32_t>(section.dwParam[3]));
  c[3] = AddWrap(y, static_cast<int32_t>(section.dwParam[4]));
  ClipFromBase(o);
  const VelRect r{c[0], c[1], c[2], c[3]};
  VelSpriteSetRect(o->hSprite, &r);
  return 0;
}

int GraphShowCreate(EngineContext* ctx, ActionSection section, ActionSectionState*) {
  return LayerView(ctx, section, 1);
}

int GraphHideCreate(EngineContext* ctx, ActionSection section, ActionSectionState*) {
  return LayerView(ctx, section, 0);
}

// Reports the section as started whatever the play call does, so a sound is not tried again on the
// next frame. Nothing is kept in the line's state.
int SePlayCreate(EngineContext* ctx, ActionSection section, ActionSectionState*) {
  AdvSeChannelActionPlay(ctx, static_cast<int32_t>(section.dwParam[0]), static_cast<int32_t>(section.dwParam[1]),
                         static_cast<int32_t>(section.dwParam[2]), static_cast<int32_t>(section.dwTime));
  return 1;
}

}  // namespace action_section
