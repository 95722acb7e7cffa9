// Handlers of the button commands (group 0x08).
#pragma once

// Declares the script's button command handlers, which share one signature: arguments come off the
// script stack in the context, query results go back through it, and the return value tells
// success from failure. A forward declaration is enough because only pointers are passed.
struct EngineContext;

// Creates the group's button set, which the other commands on that group use.
int AdvCmdBtnInit(EngineContext* ctx);
int AdvCmdBtnUninit(EngineContext* ctx);
int AdvCmdBtnSet(EngineContext* ctx);
int AdvCmdBtnHide(EngineContext* ctx);
int AdvCmdBtnShow(EngineContext* ctx);
// Removes buttons but keeps the group initialised, whereas btn_uninit also gives up the button
// set.
int AdvCmdBtnRelease(EngineContext* ctx);
int AdvCmdBtnEnable(EngineContext* ctx);
int AdvCmdBtnGetPush(EngineContext* ctx);
int AdvCmdBtnLock(EngineContext* ctx);
int AdvCmdBtnUnlock(EngineContext* ctx);
int AdvCmdBtnSetHit(EngineContext* ctx);
int AdvCmdBtnGetOnmouse(EngineContext* ctx);
int AdvCmdBtnGetOffmouse(EngineContext* ctx);
int AdvCmdBtnOnmouseClear(EngineContext* ctx);
int AdvCmdBtnBlt(EngineContext* ctx);
int AdvCmdBtnSetState(EngineContext* ctx);
int AdvCmdBtnMode(EngineContext* ctx);
int AdvCmdBtnOnCheck(EngineContext* ctx);
int AdvCmdBtnSetEx(EngineContext* ctx);
// Takes no group: the time applies to the manager as a whole.
int AdvCmdBtnSetInvalidTime(EngineContext* ctx);
int AdvCmdBtnRunSkip(EngineContext* ctx);
// Leaves 1 or 0 as the result, or -1 for a bad group.
int AdvCmdBtnIsLock(EngineContext* ctx);
// Button properties (button_property.cpp).
int AdvCmdBtnSetPos(EngineContext* ctx);
int AdvCmdBtnSetRect(EngineContext* ctx);
int AdvCmdBtnSetAlpha(EngineContext* ctx);
int AdvCmdBtnGetAlpha(EngineContext* ctx);
int AdvCmdBtnGetPos(EngineContext* ctx);
int AdvCmdBtnGetWh(EngineContext* ctx);
int AdvCmdBtnSetToggle(EngineContext* ctx);
int AdvCmdBtnGetToggle(EngineContext* ctx);
int AdvCmdBtnLink(EngineContext* ctx);
int AdvCmdBtnGetLink(EngineContext* ctx);
int AdvCmdBtnSetTips(EngineContext* ctx);
int AdvCmdBtnGetTips(EngineContext* ctx);
int AdvCmdBtnSetAnim(EngineContext* ctx);
int AdvCmdBtnAnimClear(EngineContext* ctx);
int AdvCmdBtnAnimeIs(EngineContext* ctx);
int AdvCmdBtnAnimeGetStatus(EngineContext* ctx);
int AdvCmdBtnAnimeFinish(EngineContext* ctx);
int AdvCmdBtnExpansion(EngineContext* ctx);
// Sliders (button_slider.cpp).
int AdvCmdBtnSlideGet(EngineContext* ctx);
int AdvCmdBtnSlideSet(EngineContext* ctx);
int AdvCmdBtnSlideBegin(EngineContext* ctx);
int AdvCmdBtnSlideEnd(EngineContext* ctx);
