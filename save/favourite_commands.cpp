// The favourites commands: the store edited by index, its file read and written.
#include "save/favourite_commands.h"

#include <cstring>

#include "engine/engine_context.h"
#include "engine/strings/string_args.h"
#include "engine/strings/string_variable_state.h"
#include "save/favourite_state.h"
#include <vel/vel.h>

using string_args::Pop;
using string_args::Text;
using string_args::TextBuffer;
using string_args::kTextRead;

namespace {

// nFavCount bounds the records in use; the second limit keeps the index inside the array even if
// the count is larger.
bool IndexIn(int32_t index) { return index >= 0 && index < Favourites.nFavCount && index < kFavouriteRecordCount; }

void FileSet(EngineContext* ctx, uint32_t value) {
  TextBuffer<kTextRead> buf;
  const char* file = Text(ctx, value, buf);
  // A name too long for the field is cut to its size less one, and the next line ends it. The
  // records stay as they are: only a later load or save uses the new name.
  std::strncpy(Favourites.szFavFile, file, sizeof Favourites.szFavFile - 1);
  Favourites.szFavFile[sizeof Favourites.szFavFile - 1] = 0;
}

}  // namespace

int AdvCmdFavinit(EngineContext* ctx) {
  const uint32_t file = Pop(ctx);
  // The limit stays: a game sets it once at boot.
  const int32_t limit = Favourites.nFavLimit;
  // Resets the file name and the memo words along with the records, which is why the limit is
  // saved beforehand.
  Favourites = {};
  Favourites.nFavLimit = limit;
  // 0xFFFFFFFF means that no file is named, so the name stays as the reset left it.
  if (file != 0xFFFFFFFFu) FileSet(ctx, file);
  VelDebugPrintf(10, 0, "favinit [%s]", Favourites.szFavFile);
  return 1;
}

int AdvCmdFavsetfile(EngineContext* ctx) {
  FileSet(ctx, Pop(ctx));
  VelDebugPrintf(10, 0, "favsetfile [%s]", Favourites.szFavFile);
  return 1;
}

int AdvCmdFavsetlimit(EngineContext* ctx) {
  // Taken as given, without a range check. AdvFavouriteAdd refuses once nFavCount reaches the
  // limit, so 0 or less blocks every add, and a value above kFavouriteRecordCount gains nothing.
  // Records already past a lowered limit stay readable.
  Favourites.nFavLimit = AdvStackPop(ctx);
  VelDebugPrintf(10, 0, "favsetlimit [%d]", Favourites.nFavLimit);
  return 1;
}

int AdvCmdFavadd(EngineContext* ctx) {
  // All four arguments are popped before any branch, so the stack ends up the same whichever
  // source the text comes from.
  const int32_t number = AdvStackPop(ctx);
  const uint32_t nameArg = Pop(ctx);
  const uint32_t voiceArg = Pop(ctx);
  const uint32_t textArg = Pop(ctx);
  TextBuffer<kTextRead> nameBuf, voiceBuf, textBuf;
  const char *name, *voice, *text;
  // A name argument of 0 selects the message window for all three texts; the voice and text
  // arguments are then ignored.
  if (nameArg == 0) {
    // The line the window shows now.
    const MessageWindow& w = ctx->messageWindow;
    // Whole fields are copied and the last byte is forced to 0, so an unterminated field still
    // ends. The buffers must be at least as large as the window's fields.
    std::memcpy(nameBuf, w.szName, sizeof w.szName);
    nameBuf[sizeof w.szName - 1] = 0;
    std::memcpy(voiceBuf, w.szVoice, sizeof w.szVoice);
    voiceBuf[sizeof w.szVoice - 1] = 0;
    std::memcpy(textBuf, w.szText, sizeof w.szText);
    textBuf[sizeof w.szText - 1] = 0;
    name = nameBuf;
    voice = voiceBuf;
    text = textBuf;
  } else {
    name = Text(ctx, nameArg, nameBuf);
    voice = Text(ctx, voiceArg, voiceBuf);
    text = Text(ctx, textArg, textBuf);
  }
  // A negative number asks for one above the highest in use: with records 3 and 7 the new one gets
  // 8. The result is that number, not the index; -1 means the store is full, the limit is reached
  // or no higher number is left.
  const int32_t added = AdvFavouriteAdd(number, name, voice, text);
  if (added < 0) {
    VelDebugPrintf(0, 0, "favadd : 追加出来ませんでした。");
    AdvResultSet(ctx, -1);
    return 1;
  }
  VelDebugPrintf(10, 0, "favadd [%d][%s][%s][%s]", number, name, voice, text);
  AdvResultSet(ctx, added);
  return 1;
}

int AdvCmdFavdel(EngineContext* ctx) {
  const int32_t index = AdvStackPop(ctx);
  if (!IndexIn(index)) {
    VelDebugPrintf(0, 0, "favdel : 削除出来ませんでした。");
    AdvResultSet(ctx, 0);
    return 1;
  }
  // The record is blanked in place and nFavCount stays, so later records keep their index. The
  // slot is not reused by favadd, which appends at nFavCount. Number -1 does not disturb automatic
  // numbering, which starts from 0.
  Favourites.Record[index] = {};
  Favourites.Record[index].nFavNo = -1;
  VelDebugPrintf(10, 0, "favdel [%d]", index);
  AdvResultSet(ctx, 1);
  return 1;
}

int AdvCmdFavswap(EngineContext* ctx) {
  const int32_t a = AdvStackPop(ctx);
  const int32_t b = AdvStackPop(ctx);
  if (!IndexIn(a) || !IndexIn(b)) {
    VelDebugPrintf(0, 0, "favswap [%d][%d] : 入替え出来ませんでした。", a, b);
    AdvResultSet(ctx, 0);
    return 1;
  }
  // Whole records change places, so number and flag travel with the texts. Equal indexes leave the
  // record unchanged.
  const FavouriteRecord t = Favourites.Record[a];
  Favourites.Record[a] = Favourites.Record[b];
  Favourites.Record[b] = t;
  VelDebugPrintf(10, 0, "favswap [%d][%d]", a, b);
  AdvResultSet(ctx, 1);
  return 1;
}

int AdvCmdFavload(EngineContext* ctx) {
  if (Favourites.szFavFile[0] == 0) {
    AdvResultSet(ctx, -1);
    return 1;
  }
  // The result is the number of records read, or -1 when the file is missing, refused or too
  // large; in those cases the store keeps its records.
  const int32_t n = AdvFavouriteLoad();
  AdvResultSet(ctx, n);
  if (n == 0)
    VelDebugPrintf(10, 0, "favload error [%s]", Favourites.szFavFile);
  else
    VelDebugPrintf(10, 0, "favload [%s]", Favourites.szFavFile);
  return 1;
}

int AdvCmdFavsave(EngineContext* ctx) {
  if (Favourites.szFavFile[0] != 0 && AdvFavouriteSave()) {
    VelDebugPrintf(10, 0, "favsave [%s]", Favourites.szFavFile);
    AdvResultSet(ctx, 1);
  } else {
    VelDebugPrintf(0, 0, "favsave error [%s]", Favourites.szFavFile);
    AdvResultSet(ctx, 0);
  }
  return 1;
}

// Writes the store and reads it back, so memory ends up holding what the file format keeps. The
// script result is not set; the outcome goes only to the log.
int AdvCmdFavsync(EngineContext*) {
  if (Favourites.szFavFile[0] == 0) return 1;
  // After a failed save the file is older than the store: reading it would undo changes.
  if (!AdvFavouriteSave()) {
    VelDebugPrintf(0, 0, "favsave error [%s]", Favourites.szFavFile);
    return 1;
  }
  AdvFavouriteLoad();
  VelDebugPrintf(10, 0, "favsync [%s]", Favourites.szFavFile);
  return 1;
}

int AdvCmdFavget(EngineContext* ctx) {
  const int32_t index = AdvStackPop(ctx);
  const int32_t kind = AdvStackPop(ctx);
  const uint32_t dest = Pop(ctx);
  if (!IndexIn(index)) {
    VelDebugPrintf(0, 0, "favget error [%d]", index);
    AdvResultSet(ctx, -1);
    return 1;
  }
  const FavouriteRecord& r = Favourites.Record[index];
  if (kind == 0) {
    VelDebugPrintf(10, 0, "favget %d num [%d]", index, r.nFavNo);
  } else if (kind == 1) {
    VelDebugPrintf(10, 0, "favget %d flag [%d]", index, static_cast<int>(static_cast<int8_t>(r.bFavFlag)));
  }
  // Without the string bit there is no slot to fill, so only the number and the flag can be
  // returned, through the result. Other kinds log a line and leave the result as it was.
  if ((dest & kStringRefBit) == 0) {
    if (kind == 0)
      AdvResultSet(ctx, r.nFavNo);
    else if (kind == 1)
      AdvResultSet(ctx, static_cast<int8_t>(r.bFavFlag));
    else
      VelDebugPrintf(0, 0, "favget[%d] : string型以外の型を指定しました。", index);
    return 1;
  }
  char* slot = AdvStringSlotForWrite(ctx, dest, "favget");  // a slot above 15 gets its line
  // Emptied before the kind is looked at, so an unknown kind, or a number or flag request, leaves
  // an empty string rather than old text.
  if (slot != nullptr) slot[0] = 0;
  // Stands for the text kinds; number, flag and unknown kinds overwrite it below.
  AdvResultSet(ctx, 1);
  const char* field = nullptr;
  size_t cap = 0;
  switch (kind) {
    case 0: AdvResultSet(ctx, r.nFavNo); return 1;
    case 1: AdvResultSet(ctx, static_cast<int8_t>(r.bFavFlag)); return 1;
    case 2: field = r.szFavName; cap = sizeof r.szFavName; break;
    case 3: field = r.szFavVoice; cap = sizeof r.szFavVoice; break;
    case 4: field = r.szFavText; cap = sizeof r.szFavText; break;
    default:
      VelDebugPrintf(0, 0, "favget error [%d][%d]", index, kind);
      AdvResultSet(ctx, -1);
      return 1;
  }
  // Bounded by the field's size, so a text that fills its field without a terminator is not read
  // past the end.
  const size_t len = strnlen(field, cap);
  if (slot != nullptr) AdvStringSlotStore(slot, field, len);
  // Indexed by kind; only 2 to 4 get here, so the first two entries are placeholders.
  static const char* const kKind[] = {"", "", "name", "voice", "text"};
  VelDebugPrintf(10, 0, "favget %d %s [%.*s]", index, kKind[kind], static_cast<int>(len), field);
  return 1;
}

int AdvCmdFavgetflag(EngineContext* ctx) {
  const int32_t index = AdvStackPop(ctx);
  if (!IndexIn(index)) {
    VelDebugPrintf(0, 0, "favgetflag [%d]: 削除出来ませんでした。", index);
    AdvResultSet(ctx, 0);
    return 1;
  }
  VelDebugPrintf(10, 0, "favgetflag [%d]", index);
  // The stored byte is read as signed: 0xFF comes back as -1, as it does in favget.
  AdvResultSet(ctx, static_cast<int8_t>(Favourites.Record[index].bFavFlag));
  return 1;
}

int AdvCmdFavsetflag(EngineContext* ctx) {
  const int32_t index = AdvStackPop(ctx);
  const int32_t flag = AdvStackPop(ctx);
  if (!IndexIn(index)) {
    VelDebugPrintf(0, 0, "favsetflag [%d, %d]: 削除出来ませんでした。", index, flag);
    AdvResultSet(ctx, 0);
    return 1;
  }
  // Only the low byte is kept: 300 is stored as 44, and 255 reads back as -1.
  Favourites.Record[index].bFavFlag = static_cast<uint8_t>(flag & 0xFF);
  VelDebugPrintf(10, 0, "favsetflag [%d, %d]", index, flag);
  AdvResultSet(ctx, 1);
  return 1;
}

int AdvCmdFavsearchno(EngineContext* ctx) {
  // The first match in index order wins when numbers repeat. Searching for -1 finds the first
  // record blanked by favdel.
  const int32_t number = AdvStackPop(ctx);
  for (int32_t i = 0; i < Favourites.nFavCount && i < kFavouriteRecordCount; ++i) {
    if (Favourites.Record[i].nFavNo != number) continue;
    // The line reads "$d" where the index was meant; scripts' logs are matched as they stand.
    VelDebugPrintf(10, 0, "favsearchno [%d,$d]", number);
    AdvResultSet(ctx, i);
    return 1;
  }
  VelDebugPrintf(0, 0, "favsearchno not found [%d]", number);
  AdvResultSet(ctx, -1);
  return 1;
}

int AdvCmdFavsetmem(EngineContext* ctx) {
  // Popped as unsigned, so a negative index such as -1 becomes 0xFFFFFFFF and the single
  // comparison below rejects it along with those too large.
  const uint32_t index = Pop(ctx);
  const int32_t value = AdvStackPop(ctx);
  if (index >= static_cast<uint32_t>(kFavouriteMemoWords)) {
    VelDebugPrintf(0, 0, "favsetmem : 範囲オーバーです[%d]", static_cast<int32_t>(index));
    AdvResultSet(ctx, 0);
    return 1;
  }
  Favourites.FavouriteMemo[index] = value;
  return 1;
}

int AdvCmdFavgetmem(EngineContext* ctx) {
  const uint32_t index = Pop(ctx);
  // The same unsigned check as in favsetmem, made before the word is read.
  if (index >= static_cast<uint32_t>(kFavouriteMemoWords)) {
    VelDebugPrintf(0, 0, "favgetmem : 範囲オーバーです[%d]", static_cast<int32_t>(index));
    AdvResultSet(ctx, 0);
    return 1;
  }
  AdvResultSet(ctx, Favourites.FavouriteMemo[index]);
  return 1;
}
