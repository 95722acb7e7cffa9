// Group 0x11 action commands. Each pops its arguments in script order and returns 1, except
// action_push on a failed allocation (0).
#pragma once

// Declares the script commands that build and control action contexts. The section commands each
// add one timed step to a line of the active context and move nothing themselves. The per-frame
// runner works through a context while it is running: the steps of one line follow each other, and
// the lines advance side by side.
struct EngineContext;

int AdvCmdActionRun(EngineContext* ctx);
int AdvCmdActionSyncRun(EngineContext* ctx);
int AdvCmdActionStraight(EngineContext* ctx);
int AdvCmdActionWait(EngineContext* ctx);
int AdvCmdIsActionRun(EngineContext* ctx);
int AdvCmdActionLoopRun(EngineContext* ctx);
int AdvCmdActionClear(EngineContext* ctx);
int AdvCmdActionSyncWait(EngineContext* ctx);
int AdvCmdActionPush(EngineContext* ctx);
int AdvCmdActionPop(EngineContext* ctx);
int AdvCmdSetActiveAction(EngineContext* ctx);
int AdvCmdGetActiveAction(EngineContext* ctx);
int AdvCmdActionRunAll(EngineContext* ctx);
int AdvCmdActionSyncRunAll(EngineContext* ctx);
int AdvCmdActionLoopRunAll(EngineContext* ctx);
int AdvCmdActionClearAll(EngineContext* ctx);
int AdvCmdSetActionClear(EngineContext* ctx);
int AdvCmdSetActionStop(EngineContext* ctx);

// The section commands: line first, time last (action_straight and action_wait above).
int AdvCmdActionMovepos(EngineContext* ctx);
int AdvCmdActionShake(EngineContext* ctx);
int AdvCmdActionAlpha(EngineContext* ctx);
int AdvCmdActionRotate(EngineContext* ctx);
int AdvCmdActionScale(EngineContext* ctx);
int AdvCmdActionDecele(EngineContext* ctx);
int AdvCmdActionAccele(EngineContext* ctx);
int AdvCmdActionSePlay(EngineContext* ctx);
int AdvCmdActionShake2(EngineContext* ctx);
int AdvCmdActionAnimation(EngineContext* ctx);
int AdvCmdActionAnimationEx(EngineContext* ctx);
int AdvCmdActionScaleEx(EngineContext* ctx);
int AdvCmdActionRotateEx(EngineContext* ctx);
int AdvCmdActionStraight2(EngineContext* ctx);
int AdvCmdActionMoveRect(EngineContext* ctx);
int AdvCmdActionColor(EngineContext* ctx);
// The ease is popped after the time, so the time is the last argument but one.
int AdvCmdActionCircle(EngineContext* ctx);
// Takes the same arguments as action_circle; only the stored keep word differs, 0 instead of 1.
int AdvCmdActionCircleReturn(EngineContext* ctx);
int AdvCmdActionSetMask(EngineContext* ctx);
int AdvCmdActionSetMaskOut(EngineContext* ctx);
int AdvCmdActionGraphShow(EngineContext* ctx);
int AdvCmdActionGraphHide(EngineContext* ctx);
int AdvCmdActionSetAlpha(EngineContext* ctx);
// Takes two phase times, one after each set of three deltas, and no separate total.
int AdvCmdActionStraightDecele(EngineContext* ctx);
int AdvCmdActionEaseMove(EngineContext* ctx);
int AdvCmdActionEaseAlpha(EngineContext* ctx);
