// Text expansion before layout (player name, variable values) and cutting strings without
// leaving half a character.
#pragma once

#include <cstddef>

struct EngineContext;

// Copies source into dest (destSize bytes, always NUL-terminated), expanding "/n" to the player
// name and "&f[n]", "&m[n]", "&t[n]" to the variable's value in full-width digits. Tags and
// characters are copied whole; what does not fit is left out whole.
void AdvTextExpand(EngineContext* ctx, char* dest, size_t destSize, const char* source);

// The string was cut to n bytes: ends it before a lead byte left without its trail (or before
// one followed by no trail byte).
void SjisCutTail(char* string, size_t n);
