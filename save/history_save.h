// History saves: the held save point written as hist%08x.dat at a scene start, a decided choice
// or a script's history_save, so the backlog can jump back to the line it served.
#pragma once

#include <cstdint>
#include <string>

struct EngineContext;

constexpr int kSystemWordHistoryCounter = 511;
constexpr int kSystemWordHistoryNumber = 509;
constexpr size_t kHistoryPathLimit = 520;  // a path this long or longer is refused

// "<folder>\hist%08x.dat" in the engine's CP932 form.
std::string AdvHistorySavePath(uint32_t n);

// Writes the held save point as the next history save (while face buttons are on): the counter
// moves on, becomes the current number and the save mark, and the file is written atomically
// with this moment's thumbnail and save text. A number whose file exists is stepped past.
void AdvHistorySave(EngineContext* ctx);

// At engine init, after system.dat: raises the counter to the highest hist file in the save
// folder (a crash may have left system.dat behind them) and removes temporaries of history
// writes that were killed.
void AdvHistoryCounterRaise(EngineContext* ctx);

// history_load (n): 1 when loaded (the script then yields at the loaded point), 0 when the file
// is missing or refused (nothing changed but an armed history skip, which is cleared).
int AdvHistoryLoad(EngineContext* ctx, int32_t n);
