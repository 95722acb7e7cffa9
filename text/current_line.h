// The text line being shown, for error reports.
#pragma once

struct EngineContext;

// Logs the current line ("name=%s / voice=%s / %s").
void AdvCurrentLinePrint(EngineContext* ctx);
