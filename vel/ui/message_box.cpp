// Message boxes: SDL's in a real run; headless (or when SDL cannot show one) a terminal line
// and a scripted answer.
#include "vel/sdl/sdl_lib.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <vel/ui.h>
#include "platform/cp932.h"
#include "platform/ui.h"
#include "vel/ui/ui_control.h"
#include "vel/ui/ui_internal.h"

namespace {

// Shows boxes with one or two buttons and returns the index of the chosen one. The exported calls
// pick UTF-8 labels and go through ShowBox, which converts caption and text and then either shows
// an SDL box or falls to AnswerUnshown, where the text goes to stderr and BoxAnswerChoose settles
// the answer. The scripted answer is a lone atomic, while the hook and its user pointer change as
// a pair under g_hook_mutex.
std::atomic<int> g_test_answer{-1};
std::mutex g_hook_mutex;
VelHeadlessBoxHook g_hook = nullptr;
void* g_hook_user = nullptr;

Uint32 IconFlags(int icon) {
  switch (icon) {
    case VEL_ICON_ERROR: return SDL_MESSAGEBOX_ERROR;
    case VEL_ICON_WARNING: return SDL_MESSAGEBOX_WARNING;
    case VEL_ICON_QUESTION:
    case VEL_ICON_INFORMATION: return SDL_MESSAGEBOX_INFORMATION;
    default: return 0;
  }
}

int AnswerUnshown(const std::string& caption, const std::string& text, int default_button, int count) {
  int answer = platform::BoxAnswerChoose(g_test_answer.load(), std::getenv("VEL_BOX_ANSWER"), default_button, count);
  std::string block = platform::BoxTerminalText(caption, text);
  std::fputs(block.c_str(), stderr);
  std::fflush(stderr);
  VelHeadlessBoxHook hook;
  void* user;
  {
    // The pair is copied under the lock and the hook runs after it is released, so a hook may call
    // VelHeadlessSetBoxHook itself without locking this non-recursive mutex twice.
    std::lock_guard<std::mutex> lock(g_hook_mutex);
    hook = g_hook;
    user = g_hook_user;
  }
  if (hook) hook(caption.c_str(), text.c_str(), answer, user);
  return answer;
}

// labels: count UTF-8 labels, first button first.
int ShowBox(const char* caption_cp932, const char* text_cp932, const std::string* labels, int count, int icon,
            int default_button) {
  std::string caption = platform::Cp932ToUtf8(caption_cp932 ? caption_cp932 : "");
  std::string text = platform::Cp932ToUtf8(text_cp932 ? text_cp932 : "");
  // A default outside the buttons falls back to the first: with two buttons, both -1 and 2 become
  // 0.
  if (default_button < 0 || default_button >= count) default_button = 0;
  if (vel::ui::BoxesHeadless() || !vel::sdl::SdlLoad()) return AnswerUnshown(caption, text, default_button, count);
  SDL_MessageBoxButtonData buttons[2] = {};
  // SDL lays buttons out in array order on some backends and reversed on others; the ids
  // carry the meaning, so the order only matters for looks.
  for (int i = 0; i < count; ++i) {
    buttons[i].buttonid = i;
    buttons[i].text = labels[i].c_str();
    if (i == default_button) buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    // Escape picks the last button, the same answer as closing the box, so both give 1 in a yes/no
    // box. A single button takes both the Enter and the Escape flag.
    if (i == count - 1) buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
  }
  SDL_MessageBoxData data = {};
  data.flags = IconFlags(icon);
  data.window = vel::ui::BoxOwnerWindow();
  data.title = caption.c_str();
  data.message = text.c_str();
  data.numbuttons = count;
  data.buttons = buttons;
  int chosen = -1;
  if (SDL_ShowMessageBox(&data, &chosen) != 0) return AnswerUnshown(caption, text, default_button, count);
  if (chosen < 0 || chosen >= count) chosen = count - 1;  // closed without a button
  return chosen;
}

}  // namespace

VEL_API int VelMessageBox(const char* caption, const char* text, int buttons, int icon, int default_button) {
  if (buttons == VEL_BOX_YESNO) {
    const std::string labels[2] = {u8"はい", u8"いいえ"};
    return ShowBox(caption, text, labels, 2, icon, default_button);
  }
  // Any buttons value other than VEL_BOX_YESNO ends up here with a single OK, so the caller's
  // default_button plays no part.
  const std::string labels[1] = {"OK"};
  return ShowBox(caption, text, labels, 1, icon, 0);
}

VEL_API int VelMessageBoxChoice(const char* caption, const char* text, const char* first, const char* second,
                                int icon, int default_button) {
  const std::string labels[2] = {platform::Cp932ToUtf8(first ? first : ""), platform::Cp932ToUtf8(second ? second : "")};
  return ShowBox(caption, text, labels, 2, icon, default_button);
}

VEL_API void VelHeadlessSetBoxAnswer(int answer) { g_test_answer.store(answer); }

VEL_API void VelHeadlessSetBoxHook(VelHeadlessBoxHook hook, void* user) {
  std::lock_guard<std::mutex> lock(g_hook_mutex);
  g_hook = hook;
  g_hook_user = user;
}
