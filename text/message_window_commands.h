// Handlers of the message window's commands (group 0x02). Arguments in pop order; see the
// catalogue rows.
#pragma once

// Declares the script command handlers that drive the message window, one function for each
// command. They take the engine context, pop any arguments from the script stack and return 1 when
// done or 0 when refused; a value meant for the script goes through AdvResultSet instead.
// text_init has to succeed first, because handlers that check for a window refuse until then.
struct EngineContext;

int AdvCmdTextInit(EngineContext* ctx);
int AdvCmdTextSetIcon(EngineContext* ctx);
int AdvCmdTextHide(EngineContext* ctx);
int AdvCmdTextShow(EngineContext* ctx);
int AdvCmdTextSetBtn(EngineContext* ctx);
int AdvCmdTextUninit(EngineContext* ctx);
int AdvCmdTextSetRect(EngineContext* ctx);
int AdvCmdTextClear(EngineContext* ctx);
int AdvCmdTextSetTime(EngineContext* ctx);
int AdvCmdTextGetTime(EngineContext* ctx);
int AdvCmdTextWindowSetAlpha(EngineContext* ctx);
int AdvCmdTextVoicePlay(EngineContext* ctx);
int AdvCmdTextClick(EngineContext* ctx);
int AdvCmdTextSetIconAnimationTime(EngineContext* ctx);
int AdvCmdIsTextVisible(EngineContext* ctx);
int AdvCmdTextSetBase(EngineContext* ctx);
int AdvCmdEnableVoiceCut(EngineContext* ctx);
int AdvCmdIsVoiceCut(EngineContext* ctx);
int AdvCmdTextSetColor(EngineContext* ctx);
int AdvCmdTextRedraw(EngineContext* ctx);
int AdvCmdSetTextMode(EngineContext* ctx);
int AdvCmdTextInitVisualNovelMode(EngineContext* ctx);
int AdvCmdTextSetIconMode(EngineContext* ctx);
int AdvCmdTextVnBr(EngineContext* ctx);
int AdvCmdTextSetPaintColor(EngineContext* ctx);
int AdvCmdTextSetSpritePriority(EngineContext* ctx);
