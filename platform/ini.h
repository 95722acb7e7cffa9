// Ini files with the private-profile rules: "[section]" headers and "key=value" lines, section
// and key names compared case-insensitively (ASCII) with blanks around them ignored, blanks
// around a value dropped and one pair of matching quotes around it removed, ';' lines comments,
// the first matching section and key win. Values are bytes (CP932 in the engine).
// Writes replace the file atomically.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Copies the value (or def when the file, section or key is missing) into out, at most cap - 1
// bytes (never splitting a CP932 character), NUL-terminated. Returns the bytes copied.
size_t IniReadString(const std::string& path, const char* section, const char* key, const char* def,
                     char* out, size_t cap);
// The same on ini text already in memory; *found tells whether the key was there.
std::string IniLookup(const std::string& text, const char* section, const char* key, bool* found);

// The engine's own ini reading, byte by byte as the game scripts know it (unlike the reader
// above): a "[section]" header is found wherever it stands (even inside a value), case-
// sensitively; in its body the first "token=" whose token merely contains key (a substring,
// case-sensitive) is the key; ';' and line ends skip a line, a '[' ends the section. The value
// is the rest of that line, its line end included, after leading blanks; at most cap - 1 bytes
// (never half a CP932 character) go into out with a NUL, and out is written only then.
// Returns 1 when the search reached a key or the data's end, 0 when the section is missing or
// ended before the key. *found (optional) tells whether out was written.
int IniScriptScan(const void* bytes, size_t size, const char* section, const char* key, char* out, size_t cap,
                  bool* found = nullptr);

// Sets key in section (adding either when missing) and rewrites the file atomically.
bool IniWriteString(const std::string& path, const char* section, const char* key, const char* value);

}  // namespace platform
