// Group 0x12 string commands: the rotating slots, formatting, copying and cutting, and the
// queries. Each pops its arguments in script order and returns 1 unless its row says
// otherwise.
#pragma once

struct EngineContext;

// Slots and writers (string_write_commands.cpp).
int AdvCmdString(EngineContext* ctx);
int AdvCmdStringAdvance(EngineContext* ctx);
int AdvCmdIsString(EngineContext* ctx);
int AdvCmdWsprint(EngineContext* ctx);
int AdvCmdStrcpy(EngineContext* ctx);
int AdvCmdStrcpyf(EngineContext* ctx);
int AdvCmdStrcat(EngineContext* ctx);
int AdvCmdStrcatf(EngineContext* ctx);
int AdvCmdSubstr(EngineContext* ctx);
int AdvCmdStrreplace(EngineContext* ctx);
int AdvCmdStrslim(EngineContext* ctx);
int AdvCmdStrcut(EngineContext* ctx);

// Queries (string_query_commands.cpp).
int AdvCmdStrlen(EngineContext* ctx);
int AdvCmdStrlenf(EngineContext* ctx);
int AdvCmdGetStrChar(EngineContext* ctx);
int AdvCmdGetChar(EngineContext* ctx);
int AdvCmdStrgetcf(EngineContext* ctx);
int AdvCmdStricmp(EngineContext* ctx);
int AdvCmdStrstrf(EngineContext* ctx);
