// Handlers of the choice commands (group 0x06).
#pragma once

struct EngineContext;
