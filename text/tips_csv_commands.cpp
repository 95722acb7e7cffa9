// The glossary table's commands: read, get, search, sort and the access flags.
#include <cstring>

#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "engine/library/script_path.h"
#include "engine/script/interpreter.h"
#include "engine/strings/string_args.h"
#include "engine/strings/string_variable_state.h"
#include "platform/file_io.h"
#include "text/tips_commands.h"
#include "text/tips_csv.h"
#include <vel/vel.h>

namespace {

constexpr size_t kPathRead = 4096;

// Loads the flags from the access file when it can be had; otherwise they stay 0.
void AccessRead(EngineContext* ctx, const std::string& path) {
  // Without a path there is nothing to load, and the flags keep the zeros the parser gave them.
  if (path.empty()) return;
  ScriptPathChecked checked;
  if (!AdvScriptPathResolve(ctx, path.c_str(), ScriptPathUse::kRead, &checked, kPathRead)) {
    VelDebugPrintf(0, 0, "tips_csv_read : access file path refused [%s]", path.c_str());
    return;
  }
  std::vector<uint8_t> bytes;
  // A missing access file is the first play: every flag 0.
  if (!platform::FileReadAll(checked.native, &bytes, 1u << 20)) return;
  TipsCsvAccessApply(&TipsCsv.Records, bytes.data(), bytes.size());
}

}  // namespace

int AdvCmdTipsCsvRead(EngineContext* ctx) {
  char name[kFileNameBytes + 1];
  string_args::Name(ctx, string_args::Pop(ctx), name);
  string_args::TextBuffer<kPathRead> pathBuf;
  const char* path = string_args::Text(ctx, string_args::Pop(ctx), pathBuf);
  // The result stays 0 on each early return below; only a complete read replaces it with the
  // record count.
  AdvResultSet(ctx, 0);
  void* data = nullptr;
  uint32_t size = 0;
  if (!VelFileReadAll(name, &data, &size)) {
    // The table and its access path stay, so a later save writes the old glossary's flags.
    VelDebugPrintf(0, 0, "tips_csv_read error : %s", name);
    return 1;
  }
  TipsCsv.Records.clear();
  // Copied into the table because the text may be in pathBuf, which ends with this call, while
  // tips_acc_save needs the path later.
  TipsCsv.szAccessPath = path;
  TipsCsvParse(static_cast<const uint8_t*>(data), size, &TipsCsv.Records);
  // The parser copied the text into the records' own strings, so the file's bytes are no longer
  // needed.
  VelMemoryFree(data);
  // The other commands check an index against nCount and then index Records, so the two must
  // change together.
  TipsCsv.nCount = static_cast<int32_t>(TipsCsv.Records.size());
  if (TipsCsv.nCount == 0) {
    VelDebugPrintf(0, 0, "tips_csv_read error : %s", name);
    return 1;
  }
  // Loaded right after parsing, while the records are in file order, because the flags are
  // assigned by index.
  AccessRead(ctx, TipsCsv.szAccessPath);
  int32_t stop = TipsCsvKanaRowsFill(&TipsCsv.Records);
  // An empty reading gives result 0, yet the records, count and flags stay loaded and the other
  // commands work on them.
  if (stop >= 0) {
    VelDebugPrintf(0, 0, "tips_csv error line %d : %s", stop, name);
    return 1;
  }
  VelDebugPrintf(10, 0, "tips_csv_read [%s] %d", name, TipsCsv.nCount);
  AdvResultSet(ctx, TipsCsv.nCount);
  return 1;
}

int AdvCmdTipsCsvGet(EngineContext* ctx) {
  int32_t no = AdvStackPop(ctx);
  uint32_t sel = static_cast<uint32_t>(AdvStackPop(ctx));
  uint32_t dest = static_cast<uint32_t>(AdvStackPop(ctx));
  if (no < 0 || no >= TipsCsv.nCount) {
    AdvResultSet(ctx, 0);
    VelDebugPrintf(0, 0, "tips_csv_get error : %d %d %d", no, static_cast<int32_t>(sel), static_cast<int32_t>(dest));
    return 1;
  }
  const TipsCsvRecord& r = TipsCsv.Records[static_cast<size_t>(no)];
  // A destination that is no string reference asks for a number: selectors 4, 5 and 6 give the
  // kana row and the flags, anything else the row number.
  if ((dest & kStringRefBit) == 0) {
    AdvResultSet(ctx, TipsCsvValue(r, sel));
    return 1;
  }
  AdvResultSet(ctx, r.nRow);
  if (const std::string* column = TipsCsvColumn(r, sel)) {
    // The text is added behind what the variable already holds. The result remains nRow, also when
    // no slot can be had.
    if (char* slot = AdvStringSlotForWrite(ctx, dest, "tips_csv_get")) TipsCsvSlotAppend(slot, *column);
  } else if (sel <= 6) {
    // Selectors 4 to 6 have no text, so the value goes to the result and the string variable is
    // left alone.
    AdvResultSet(ctx, TipsCsvValue(r, sel));
  } else {
    VelDebugPrintf(10, 0, "tips_csv_get dic_no %d [%d]", no, r.nRow);
  }
  return 1;
}

int AdvCmdTipsCsvSearch(EngineContext* ctx) {
  string_args::TextBuffer<string_args::kTextRead> buf;
  const char* key = string_args::Text(ctx, string_args::Pop(ctx), buf);
  int32_t found = TipsCsvFind(TipsCsv.Records, key);
  // This is an index into the current order, as tips_csv_get and tips_acc_set expect; a later sort
  // can make it point to another term.
  AdvResultSet(ctx, found);
  VelDebugPrintf(10, 0, "tips_csv_search %d [%s]", found, key);
  if (found < 0) VelDebugPrintf(0, 0, "tips_csv_search not found [%s]", key);
  return 1;
}

int AdvCmdTipsCsvSort(EngineContext* ctx) {
  (void)ctx;
  // Indexes a script fetched before may now name other records. nRow moves along with each record,
  // which keeps the saved flags tied to their terms.
  TipsCsvSort(&TipsCsv.Records);
  return 1;
}

int AdvCmdTipsAccSet(EngineContext* ctx) {
  int32_t no = AdvStackPop(ctx);
  int32_t sel = AdvStackPop(ctx);
  int32_t value = AdvStackPop(ctx);
  // With no table loaded the result is not touched, unlike the -1 for an index out of range.
  if (TipsCsv.nCount == 0) return 1;
  if (no < 0 || no >= TipsCsv.nCount) {
    AdvResultSet(ctx, -1);
    VelDebugPrintf(0, 0, "tips_acc_set : 範囲オーバーです[%d]", no);
    return 1;
  }
  TipsCsvRecord& r = TipsCsv.Records[static_cast<size_t>(no)];
  // Only the low byte is kept and read as signed: 300 is stored as 44 and 255 as -1.
  const int8_t v = static_cast<int8_t>(static_cast<uint8_t>(static_cast<uint32_t>(value) & 0xFF));
  // Flag A answers to 0 and 5, flag B to 1 and 6; 5 and 6 are the selectors tips_csv_get uses.
  // Other selectors change nothing but still give 0. The file changes only with tips_acc_save.
  if (sel == 0 || sel == 5) r.cAccessA = v;
  if (sel == 1 || sel == 6) r.cAccessB = v;
  AdvResultSet(ctx, 0);
  return 1;
}

int AdvCmdTipsAccSave(EngineContext* ctx) {
  const std::string& path = TipsCsv.szAccessPath;
  VelDebugPrintf(10, 0, "tips_acc_save [%s]", path.c_str());
  if (TipsCsv.nCount == 0 || TipsCsv.Records.empty()) {
    // An empty table would truncate the player's flags.
    VelDebugPrintf(16, 0, "tips_acc_save : no glossary loaded, access file left as it is");
    return 1;
  }
  if (path.empty()) return 1;
  ScriptPathChecked checked;
  if (!AdvScriptPathResolve(ctx, path.c_str(), ScriptPathUse::kWrite, &checked, kPathRead)) {
    VelDebugPrintf(0, 0, "tips_acc_save : access file path refused [%s]", path.c_str());
    return 1;
  }
  // The whole file is built anew, two characters per record in file order, so three records make
  // six bytes.
  const std::string bytes = TipsCsvAccessBytes(TipsCsv.Records);
  if (!platform::AtomicFileWrite(checked.native, bytes.data(), bytes.size()))
    VelDebugPrintf(0, 0, "tips_acc_save : cannot write [%s]", path.c_str());
  return 1;
}
