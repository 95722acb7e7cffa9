// The line display flow is not built yet: there is no current line to print.
#include "text/current_line.h"

void AdvCurrentLinePrint(EngineContext* ctx) { (void)ctx; }
