// edit: the text-input dialog (VEL's), its counter, and the accepted text into a string slot.
#include "engine/library/edit_command.h"

#include <cstdio>
#include <cstring>

#include <vel/vel.h>
#include "engine/engine_context.h"
#include "engine/strings/string_args.h"
#include "engine/strings/string_variable_state.h"
#include "platform/cp932.h"

EditDialogState EditDialog;

namespace {

using string_args::Pop;
using string_args::Text;

// "\n" written in a script text is a line break in the edit (CR LF, as the edit keeps them).
void Unescape(const char* in, char* out, size_t cap) {
  size_t n = 0;
  for (size_t i = 0; in[i] != 0 && n + 1 < cap; ++i) {
    if (in[i] == '\\' && in[i + 1] == 'n') {
      if (n + 2 >= cap) break;
      out[n++] = '\r';
      out[n++] = '\n';
      ++i;
    } else {
      out[n++] = in[i];
    }
  }
  out[n] = 0;
}

int Counter(const char* text, char* out, int cap, void*) {
  const bool ok = AdvEditCounter(text, EditDialog.nEditLimit, out, static_cast<size_t>(cap));
  std::snprintf(EditDialog.szEditCounter, sizeof EditDialog.szEditCounter, "%s", out);
  return ok ? 1 : 0;
}

}  // namespace

int32_t EditTextWidth(const char* t) {
  int32_t w = 0;
  for (size_t i = 0; t[i] != 0; ++i) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    if (c == '\r') continue;
    if (c >= 0x80) {
      w += 2;
      if (t[i + 1] == 0) break;
      ++i;
    } else {
      w += 1;
    }
  }
  return w;
}

bool AdvEditCounter(const char* text, int32_t limit, char* out, size_t cap) {
  const int32_t width = EditTextWidth(text);
  if (width > limit) {
    std::snprintf(out, cap, "%d/%d(over %d)", width, limit, width - limit);
    return false;
  }
  std::snprintf(out, cap, "%d/%d", width, limit);
  return width > 0;
}

int AdvCmdEdit(EngineContext* ctx) {
  const uint32_t dest = Pop(ctx);
  string_args::TextBuffer<string_args::kTextRead> title_buf, text_buf;
  const char* title = Text(ctx, Pop(ctx), title_buf);
  const char* initial = Text(ctx, Pop(ctx), text_buf);
  const int32_t limit = static_cast<int32_t>(Pop(ctx));
  char* slot = AdvStringSlotForWrite(ctx, dest, "edit");
  if (slot == nullptr) {
    AdvResultSet(ctx, 0);
    return 1;
  }
  EditDialogState& s = EditDialog;
  s.nEditLimit = limit;
  Unescape(initial, s.strEditText, sizeof s.strEditText);
  std::snprintf(s.strEditTitle, sizeof s.strEditTitle, "%s", title);
  // The edit holds 1023 bytes at most (a longer limit only shows in the counter); its first
  // bytes are the initial text, cut on a whole character by the dialog.
  std::memset(s.szEditBuf, 0, sizeof s.szEditBuf);
  VelTextDialog d{};
  d.title = s.strEditTitle;
  d.text = s.strEditText;
  d.max_bytes = kEditMaxBytes;
  d.counter = Counter;
  d.result = s.szEditBuf;
  d.result_size = sizeof s.szEditBuf;
  const int r = VelTextInputDialog(&d);
  if (r != 1) {
    if (r < 0) VelDebugPrintf(16, 0, "edit : the dialog could not be shown");
    VelDebugPrintf(10, 0, "cansel edit");
    AdvResultSet(ctx, 0);
    return 1;
  }
  // The whole text the edit holds, line breaks and all.
  std::snprintf(s.strEditText, sizeof s.strEditText, "%s", s.szEditBuf);
  VelDebugPrintf(10, 0, "************************* tweet string **************");
  VelDebugPrintf(10, 0, "%s", s.szEditBuf);
  VelDebugPrintf(10, 0, "%s", s.strEditText);
  AdvStringSlotStore(slot, s.strEditText, std::strlen(s.strEditText));
  VelDebugPrintf(10, 0, "edit %s", s.strEditText);
  s.strEditText[0] = 0;
  AdvResultSet(ctx, 1);
  return 1;
}
