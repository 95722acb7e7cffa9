// The demo game's sounds, synthesised: two looping BGMs (Ogg, 44.1 kHz stereo), a click and a
// chime (WAV, 48 and 22.05 kHz), a door bell (Ogg), mono voice lines, one pitch per speaker (Ogg),
// and a .mix list of two of them, written
// into the data folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes every demo sound into dataDir (a native folder that exists). False when one fails.
bool DemoSoundsWrite(const std::string& dataDir);

// Encodes interleaved float samples (-1..1) as Ogg Vorbis (quality 0.4). Used by the writer
// above and by tests and benchmarks that need Ogg files.
bool DemoOggEncode(const std::vector<float>& samples, int channels, int rate, std::vector<uint8_t>* out);
