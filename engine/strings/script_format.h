// One printf-style conversion with one script value, for the commands that let scripts write
// format text (wsprint, the debug prints). Script text is never handed to a platform
// formatter: a format a script got wrong prints wrongly, it cannot read past the values.
#pragma once

#include <cstddef>
#include <cstdint>

// Formats `conv` (conv_len bytes, starting at its '%') with `value` into dst.
//
// The text's first conversion is '%', flags from "-+ 0#", a width, '.' and a precision, 'h'
// or 'l', and one of d i D (signed decimal), u (unsigned), x X (hexadecimal), c (the
// value's low byte). 'h' takes the low 16 bits. The bytes after that conversion are copied
// as they stand. A text whose first conversion does not parse (another letter, '*', no
// letter before the end) is copied whole as it stands.
//
// Writes at most cap - 1 bytes and a NUL (cap > 0). Returns the length of the C string in
// dst: a %c of 0 ends it there, as it ends a string.
size_t AdvScriptFormatValue(char* dst, size_t cap, const char* conv, size_t conv_len, int32_t value);
