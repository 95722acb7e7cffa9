// The player-name commands of group 0x12.
#pragma once

// Declares the script handlers that query, set, lay out and reset the player name; each takes the
// engine context and returns an int.
struct EngineContext;

int AdvCmdIsPlayername(EngineContext* ctx);
int AdvCmdPlayerNameSetBegin(EngineContext* ctx);
int AdvCmdPlayerNameSetEnd(EngineContext* ctx);
int AdvCmdPlayerNameSetCheck(EngineContext* ctx);
int AdvCmdPlayerNameRelayout(EngineContext* ctx);
int AdvCmdPlayerNameReset(EngineContext* ctx);
int AdvCmdPlayerNameSetDirect(EngineContext* ctx);
