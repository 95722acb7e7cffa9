// The rotating string variables.
// Plain data: zero is the initial state.
#pragma once

struct StringVariableBlock {};
