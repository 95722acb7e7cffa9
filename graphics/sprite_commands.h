// Group 0x03 sprite commands: placement, faces, transitions, loads on the work thread, image-
// operation recorders, attributes and queries of layer pictures. Main thread (or the script's
// work thread for a background block).
#pragma once

struct EngineContext;

// Placement and removal (sprite_place.cpp).
int AdvCmdSpSet(EngineContext* ctx);
int AdvCmdSpSetEx(EngineContext* ctx);
int AdvCmdSpCls(EngineContext* ctx);
int AdvCmdSpClsEx(EngineContext* ctx);
int AdvCmdFaceInit(EngineContext* ctx);
int AdvCmdFaceSet(EngineContext* ctx);
int AdvCmdFaceCls(EngineContext* ctx);
int AdvCmdSpCreate(EngineContext* ctx);
int AdvCmdSpPaint(EngineContext* ctx);
int AdvCmdSpFillAlpha(EngineContext* ctx);
int AdvCmdGetBackbuffer(EngineContext* ctx);
int AdvCmdSpDummy(EngineContext* ctx);
int AdvCmdSpSetAnime(EngineContext* ctx);
int AdvCmdSpAnimeClear(EngineContext* ctx);
int AdvCmdSpMixFileToSprite(EngineContext* ctx);
int AdvCmdSpBitblt(EngineContext* ctx);
int AdvCmdSpBitbltFile(EngineContext* ctx);
int AdvCmdSpSetMask(EngineContext* ctx);

// Text on layer pictures (sprite_text.cpp).
int AdvCmdSpText(EngineContext* ctx);
int AdvCmdDrawText(EngineContext* ctx);

// Transitions (sprite_transition.cpp).
int AdvCmdSpCopyImage(EngineContext* ctx);
int AdvCmdSpTransition(EngineContext* ctx);
int AdvCmdSpSetTransition(EngineContext* ctx);
int AdvCmdSpClsTransition(EngineContext* ctx);

// Loads on the work thread (sprite_load_job.cpp).
int AdvCmdSpLoad(EngineContext* ctx);
int AdvCmdSpLoadWait(EngineContext* ctx);

// Attributes (sprite_attr.cpp).
int AdvCmdSpSetPos(EngineContext* ctx);
int AdvCmdSpSetPosEx(EngineContext* ctx);
int AdvCmdSpSetPosMove(EngineContext* ctx);
int AdvCmdSpSetOffset(EngineContext* ctx);
int AdvCmdSpSetScale(EngineContext* ctx);
int AdvCmdSpSetRotate(EngineContext* ctx);
int AdvCmdSpSetAlpha(EngineContext* ctx);
int AdvCmdSpSetColor(EngineContext* ctx);
int AdvCmdSpSetCenter(EngineContext* ctx);
int AdvCmdSpSetRect(EngineContext* ctx);
int AdvCmdSpSetRectPos(EngineContext* ctx);
int AdvCmdSetAspectPositionType(EngineContext* ctx);
int AdvCmdSpSetRenderMode(EngineContext* ctx);
int AdvCmdSetFilter(EngineContext* ctx);
int AdvCmdSetPriority(EngineContext* ctx);
int AdvCmdGetPriority(EngineContext* ctx);
int AdvCmdSpSetShake(EngineContext* ctx);
int AdvCmdSpSetChild(EngineContext* ctx);
int AdvCmdSpDraw(EngineContext* ctx);
int AdvCmdSpShow(EngineContext* ctx);
int AdvCmdSpHide(EngineContext* ctx);
int AdvCmdSpLock(EngineContext* ctx);
int AdvCmdSpUnlock(EngineContext* ctx);
int AdvCmdSpSetValue(EngineContext* ctx);

// Queries (sprite_query.cpp).
int AdvCmdSpGetValue(EngineContext* ctx);
int AdvCmdIsSp(EngineContext* ctx);
int AdvCmdGetFilename(EngineContext* ctx);
int AdvCmdSpGetColor(EngineContext* ctx);
int AdvCmdSpGetAlpha(EngineContext* ctx);
int AdvCmdSpGetScale(EngineContext* ctx);
int AdvCmdSpGetRotate(EngineContext* ctx);
int AdvCmdSpGetPos(EngineContext* ctx);
int AdvCmdSpGetWidth(EngineContext* ctx);
int AdvCmdSpGetHeight(EngineContext* ctx);
