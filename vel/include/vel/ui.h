// VEL message boxes and debug windows.
#pragma once

#include <cstdint>

#include <vel/api.h>
#include <vel/core.h>

// Button sets and icons of VelMessageBox.
enum : int { VEL_BOX_OK = 0, VEL_BOX_YESNO = 1 };
enum : int { VEL_ICON_NONE = 0, VEL_ICON_ERROR = 1, VEL_ICON_QUESTION = 2, VEL_ICON_WARNING = 3, VEL_ICON_INFORMATION = 4 };
// Answers are button indexes: 0 the first button (OK, Yes), 1 the second (No).
enum : int { VEL_BOX_YES = 0, VEL_BOX_NO = 1 };

// Shows a modal box (CP932 caption and text) and returns the button index chosen; closing the
// box picks the last button. Headless, or when no box can be shown, caption and text go to
// stderr and the answer is the test's (VelHeadlessSetBoxAnswer), else VEL_BOX_ANSWER=yes|no,
// else default_button. Main thread; may be called before VelInit.
VEL_API int VelMessageBox(const char* caption, const char* text, int buttons, int icon, int default_button);
// A box with two buttons labelled first and second (CP932); returns 0 or 1 as above. Main
// thread; may be called before VelInit.
VEL_API int VelMessageBoxChoice(const char* caption, const char* text, const char* first, const char* second,
                                int icon, int default_button);

// Debug views: in a run with a window, each view created is a small window of its own beside the
// game window (title CP932). Kind 3 shows `words` 32-bit words, one row each (index, hex, signed
// decimal), read at each redraw through the pointer at `address_of_pointer`; kind 1 shows log
// lines, the newest at the bottom: view 10 the script's trace (level 10) with the stack's frame
// and top words (the EBP and ESP addresses) above it, the others every other level. The views
// redraw a few times a second; the wheel scrolls; closing one's window only hides it. State bit
// n is view 10 + n shown: SetState shows and hides the views; with no views the state is one
// stored word. Headless runs open nothing: the calls log once (level 10) and keep only the
// state word. Any thread; what the pointers point at must outlive the run.
VEL_API void VelDebugWindowCreate(int id, const char* title, int kind);
VEL_API int VelDebugWindowGetState();
VEL_API void VelDebugWindowSetState(int state);
VEL_API void VelDebugSetData(int view, void* address_of_pointer, int words);
VEL_API void VelDebugSetEBP(void* address);
VEL_API void VelDebugSetESP(void* address);

// ---- text fields ------------------------------------------------------------------------------
// A single-line text field drawn over the composed picture (after every sprite): white fill,
// black text 2 px from the left, vertically centred, a blinking 1-px caret while focused. The
// newest shown field has the keyboard: while it does, key-downs set no game key bits (key-ups
// still pass, Alt+Enter still reaches VelInputGetKeyEx), a left press inside it places the
// caret, and typed or composed text (an input method's preedit) goes into it. Text is CP932.
// Every call runs on any thread under the render lock; 0 or a stale handle does nothing.
enum : uint32_t { VEL_FIELD_BOLD = 0x1, VEL_FIELD_FULLWIDTH = 0x2 };
enum : int { VEL_FIELD_FACE_GOTHIC = 0, VEL_FIELD_FACE_MINCHO = 1 };
// Keys the field edits with (backends and the headless control hand them in). Tab moves the
// focus inside the text-input dialog; a field ignores it.
enum : int {
  VEL_FIELD_KEY_BACKSPACE = 1, VEL_FIELD_KEY_DELETE, VEL_FIELD_KEY_LEFT, VEL_FIELD_KEY_RIGHT,
  VEL_FIELD_KEY_HOME, VEL_FIELD_KEY_END, VEL_FIELD_KEY_TAB,
};
// box in base-screen pixels (right and bottom exclusive), the em size in pixels, face 0
// IPAGothic / 1 IPAMincho. Starts empty, shown and focused. 0 for a bad box or height, no
// memory, or VEL not running.
VEL_API VelHandle VelTextFieldCreate(const VelRect* box, int font_height, int face, uint32_t flags);
// Replaces the committed text (cut to the limit on a whole character); caret at the end; the
// composition is cleared.
VEL_API void VelTextFieldSetText(VelHandle field, const char* cp932);
// The committed text (never the composition), CP932 with a NUL; returns its length (0 for a
// bad handle or buffer).
VEL_API int VelTextFieldGetText(VelHandle field, char* buf, int size);
// The byte limit of the committed text (the default is 259).
VEL_API void VelTextFieldSetMaxBytes(VelHandle field, int bytes);
VEL_API void VelTextFieldSetRect(VelHandle field, const VelRect* box, int font_height);
VEL_API void VelTextFieldShow(VelHandle field, int shown);
VEL_API void VelTextFieldRelease(VelHandle field);

// A short 880 Hz tone (70 ms, -12 dB) through the mixer, apart from the game's volumes. Any
// thread.
VEL_API void VelBeep();
// Runs fn(arg) now with the render lock held (main or work thread). Text-field calls are safe
// there; the window's text-input state follows at the next event pump.
VEL_API void VelAttachProcess(void (*fn)(void* arg), void* arg);

// ---- text-input dialog ------------------------------------------------------------------------
// A modal dialog drawn in the game window over the last presented frame, centred: a title bar
// with a close box, a multi-line edit (Enter makes a new line; Backspace, Delete, arrows,
// Home/End, Ctrl+V; typing and an input method's composition as in a text field), a counter
// line, OK (default) and キャンセル. Tab moves the focus; Enter or Space presses the focused
// button; Esc, the close box or closing the window cancels (the quit then goes on: VelEndIs).
// Texts are CP932 with CR LF line ends. The loop runs inside the caller's frame: tasks and the
// work thread wait, sound plays on. Headless, each pass is one frame (clock +16 ms, VEL_SHOTS,
// VEL_INPUT lines due); when no input is left or VEL_FRAMES is reached it cancels.
struct VelTextDialog {
  const char* title;  // CP932
  const char* text;   // the initial text (cut to max_bytes on a whole character)
  int max_bytes;      // the most the edit holds (1..4096)
  // Called whenever the text changed (and once at the start): writes the counter line into
  // out (cap bytes with the NUL) and returns nonzero when OK may be pressed. nullptr: no
  // counter, OK always on.
  int (*counter)(const char* text, char* out, int cap, void* user);
  void* user;
  char* result;     // OK: the whole text, NUL-terminated (result_size >= max_bytes + 1)
  int result_size;
};
// 1: OK (result filled); 0: cancelled; -1: the dialog could not be shown (bad arguments, VEL
// not running, or already inside a dialog). Main thread, inside a frame or outside one.
VEL_API int VelTextInputDialog(const VelTextDialog* dialog);
