// Inside VEL: what the compositor, the input model and the backends need of the text fields.
#pragma once

#include <cstdint>
#include <string>

#include <vel/core.h>

namespace vel {
struct FrameBuffer;
}

namespace vel::ui {

// Draws every shown field over the frame (after the sprites and screen effects).
void FieldsDraw(FrameBuffer& frame);
// Lock-free: whether a shown field has the keyboard now.
bool FieldFocusActive();
// A left press at base-screen (x, y): true when it fell inside the focused field (its caret
// moved there). Takes the render lock.
bool FieldClickAt(int x, int y);
// Input for the focused field (render lock taken inside); nothing happens without one.
void FieldTextInput(const char* utf8);
void FieldTextEditing(const char* utf8, int start, int length);
void FieldKey(int key);
// The focused field's caret box in base-screen pixels; false when no field has the keyboard.
// *serial changes whenever the box may have moved.
bool FieldImeRect(VelRect* caret, uint32_t* serial);
int FieldCount();
// The composition of a field as UTF-8; false for a bad handle.
bool FieldComposition(uint32_t field, std::string* utf8);
// Releases every field (VelUninit).
void FieldsReset();

// The text-input dialog (main thread): whether one is open, and its caret box for the input
// method (false while its edit does not have the focus).
bool DialogActive();
bool DialogImeRect(VelRect* caret, uint32_t* serial);

// The beep (sound family): how many were sounded since VelInit.
uint32_t BeepCount();

}  // namespace vel::ui
