// The history log: view head, count and entries.
// Plain data: zero is the initial state.
#pragma once

struct HistoryLog {};
