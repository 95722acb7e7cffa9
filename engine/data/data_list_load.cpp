// Loading the script and the four data lists at engine init, in their fixed order. Each is
// read whole into a VelMemoryAlloc buffer that keeps a NUL after its last byte, so a text at
// the end of Text.dat is terminated even when the file's last record is not.
#include <cstring>

#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "engine/script/data_scramble.h"
#include "engine/script/interpreter.h"
#include <vel/vel.h>

namespace {

bool ReadList(const char* name, uint8_t** buf, uint32_t* size) {
  void* data = nullptr;
  uint32_t n = 0;
  if (!VelFileReadAll(name, &data, &n)) return false;
  *buf = static_cast<uint8_t*>(data);
  *size = n;
  return true;
}

// A list needs its 16-byte header; a '$' body is descrambled in place.
bool LoadList(const char* name, uint8_t** buf, uint32_t* size) {
  if (!ReadList(name, buf, size)) return false;
  if (*size < kListHeaderBytes) {
    VelDebugPrintf(0, 0, "%s: %u bytes is too short for a list", name, *size);
    VelMemoryFree(*buf);
    *buf = nullptr;
    *size = 0;
    return false;
  }
  if ((*buf)[0] == '$') AdvDataDescramble(*buf + kListHeaderBytes, *size - kListHeaderBytes);
  return true;
}

bool LoadScript(ScriptRunner& r) {
  uint8_t* buf = nullptr;
  uint32_t size = 0;
  if (!ReadList("Script.src", &buf, &size)) return false;
  uint32_t magic = 0, start = 0;
  if (size >= 12) {
    std::memcpy(&magic, buf, 4);
    std::memcpy(&start, buf + 8, 4);
  }
  // The start offset must name a whole word of the code.
  if (size < 12 || magic != kScriptMagic || start < kScriptCodeBase || start > size || (size - start) < 4 ||
      start % 4 != 0) {
    if (size >= 12 && magic == kScriptMagic) VelDebugPrintf(0, 0, "Script.src: start offset %u outside the code", start);
    VelMemoryFree(buf);
    return false;
  }
  r.lpImage = buf;
  r.dwImageSize = size;
  r.dwCodeBase = kScriptCodeBase;
  r.dwPc = r.dwRestartOffset = start;
  return true;
}

}  // namespace

int AdvDataListsLoad(EngineContext* ctx, const char** error_text) {
  DataListState& d = ctx->dataLists;
  *error_text = nullptr;
  if (!LoadScript(ctx->script.runner)) *error_text = "script load error";
  else if (!LoadList("File.dat", &d.lpFileList, &d.dwFileListSize)) *error_text = "filelist load error";
  else if (!LoadList("Text.dat", &d.lpTextList, &d.dwTextListSize)) *error_text = "textlist load error";
  else if (!LoadList("Mem.dat", &d.lpMemTable, &d.dwMemTableSize)) *error_text = "tablelist load error";
  else if (!LoadList("Point.dat", &d.lpPointList, &d.dwPointListSize)) *error_text = "pointlist load error";
  if (*error_text == nullptr) AdvScriptImageDecode(ctx);  // labels too: after Point.dat
  return *error_text == nullptr ? 1 : 0;
}

bool AdvDataFileWordRead(const char* name, uint32_t offset, uint32_t* out) {
  int h = VelFileCreate(name, nullptr);
  if (h < 0) return false;
  uint8_t b[4];
  bool ok = VelFileSeek(h, offset) == 0 && VelFileRead(h, b, 4) == 4;
  VelFileClose(h);
  if (ok) *out = static_cast<uint32_t>(b[0]) | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
  return ok;
}

void AdvScriptImageFree(EngineContext* ctx) {
  ScriptRunner& r = ctx->script.runner;
  AdvScriptImageDecodeFree(r);
  VelMemoryFree(r.lpImage);
  r.lpImage = nullptr;
  r.dwImageSize = 0;
}

void AdvDataListsFree(EngineContext* ctx) {
  DataListState& d = ctx->dataLists;
  VelMemoryFree(d.lpPointList);
  VelMemoryFree(d.lpMemTable);
  VelMemoryFree(d.lpFileList);
  VelMemoryFree(d.lpTextList);
  d = {};
}
