// Handlers of the favourites commands of group 0x12. Arguments in pop order; see the
// catalogue rows.
#pragma once

struct EngineContext;

int AdvCmdFavinit(EngineContext* ctx);
int AdvCmdFavadd(EngineContext* ctx);
int AdvCmdFavdel(EngineContext* ctx);
int AdvCmdFavswap(EngineContext* ctx);
int AdvCmdFavload(EngineContext* ctx);
int AdvCmdFavsave(EngineContext* ctx);
int AdvCmdFavget(EngineContext* ctx);
int AdvCmdFavgetflag(EngineContext* ctx);
int AdvCmdFavsetflag(EngineContext* ctx);
int AdvCmdFavsetfile(EngineContext* ctx);
int AdvCmdFavsearchno(EngineContext* ctx);
int AdvCmdFavsync(EngineContext* ctx);
int AdvCmdFavsetmem(EngineContext* ctx);
int AdvCmdFavgetmem(EngineContext* ctx);
int AdvCmdFavsetlimit(EngineContext* ctx);
