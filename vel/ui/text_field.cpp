// Text fields: the text-entry core drawn as a single line over the composed picture, with the
// keyboard focus on the newest shown field.
#include "vel/ui/text_field.h"

#include <algorithm>
#include <cstring>
#include <atomic>
#include <memory>
#include <new>
#include <mutex>
#include <vector>

#include <vel/vel.h>
#include "platform/cp932.h"
#include "vel/core/handle_table.h"
#include "vel/core/internal.h"
#include "vel/font/font_internal.h"
#include "vel/ui/text_entry.h"

namespace vel {
// Draws text-entry state as single-line boxes straight into the frame's pixels and sends typed
// text, compositions, keys and clicks to the one focused field. Calls that can change the picture
// do so under the render lock and then bump a serial, which FieldImeRect hands out; creating,
// showing, hiding or releasing a field also picks the focus again. Drawing, clicking and the caret
// rectangle share LayOut, so they measure the same cells. LayOut needs the font mutex, which is
// taken after the render lock where both are held.
bool Initialised();
}

namespace vel::ui {
namespace {

constexpr uint32_t kBlinkMs = 530;
// Pixels between the box's left edge and the text. Drawing, scrolling, clicks and the caret
// rectangle must all count it, or they disagree on where a character is.
constexpr int kTextLeft = 2;

struct Field {
  VelRect box{};
  int font_height = 0;
  bool mincho = false;
  bool bold = false;
  bool shown = true;
  TextEntry entry;
  uint32_t blink_start = 0;
  // Pixels of the line hidden to the left of the box, brought up to date by Scroll from a fresh
  // layout.
  int scroll = 0;
};

HandleTable<Field>& Fields() {
  static HandleTable<Field> t;
  return t;
}

// Focus, readable without the render lock (the input model asks while it holds its own).
std::atomic<uint32_t> g_focus{0};
std::atomic<uint32_t> g_serial{0};

bool GoodBox(const VelRect* b, int font_height) {
  return b != nullptr && b->right > b->left && b->bottom > b->top && font_height > 0 && font_height <= 2048;
}

// Picks the newest shown field (render lock held).
void RefreshFocus() {
  uint32_t focus = 0;
  // The last shown handle wins, so "newest" rests on the order in which Handles() returns them.
  // With no shown field the focus becomes 0, which readers take as none.
  for (uint32_t h : Fields().Handles()) {
    auto f = Fields().Get(h);
    if (f && f->shown) focus = h;
  }
  g_focus.store(focus, std::memory_order_release);
  g_serial.fetch_add(1, std::memory_order_acq_rel);
}

// Something that can change the picture: the caret shows at once, the box is redrawn.
void Touched(Field& f) {
  f.blink_start = VeltimeGetTime();
  g_serial.fetch_add(1, std::memory_order_acq_rel);
}

struct Cell {
  uint32_t cp;
  int comp;  // index into the composition, -1 for committed text
  // x counts from the start of the line, before the box position and the scroll are added.
  int x, advance;
  font::GlyphPtr glyph;
};

struct Line {
  std::vector<Cell> cells;
  int caret_x = 0;
  int width = 0;
};

// The line as drawn: committed text before the caret, the composition, the rest; x from 0.
// Font mutex held.
Line LayOut(const Field& f) {
  Line line;
  const TextEntry& e = f.entry;
  const int fh = f.font_height;
  auto add = [&](uint32_t cp, int comp) {
    font::GlyphPtr g = font::GlyphGetDefault(f.mincho, fh, cp, f.bold);
    // Without a glyph the cell still gets a width, so the caret and later cells keep their places:
    // at height 24 that is 24 for code points from 0x1100 up and 12 below.
    int adv = g ? g->nAdvance : (cp >= 0x1100 ? fh : fh / 2);
    line.cells.push_back(Cell{cp, comp, line.width, adv, g});
    line.width += adv;
  };
  auto committed = [&](size_t from, size_t to) {
    // Scans from the start of the text even for the part after the caret, and skips what lies
    // before it, so that both parts agree on the character boundaries.
    for (size_t s : Cp932CharStarts(std::string_view(e.text).substr(0, to))) {
      if (s < from) continue;
      const unsigned char b0 = static_cast<unsigned char>(e.text[s]);
      uint32_t code = b0;
      if (platform::Cp932IsLeadByte(b0)) {
        // A lead byte with no second byte has no character to look up and gets no cell.
        if (s + 1 >= to) break;
        code = b0 << 8 | static_cast<unsigned char>(e.text[s + 1]);
      }
      add(font::Cp932ToUnicode(code), -1);
    }
  };
  committed(0, e.caret);
  int caret_cell = static_cast<int>(line.cells.size());
  for (size_t i = 0; i < e.comp.size(); ++i) add(e.comp[i], static_cast<int>(i));
  // Now the index of the cell whose left edge carries the caret: 3 characters before the caret and
  // a composition cursor of 2 give cell 5. An index past the last cell puts the caret at the
  // line's full width.
  caret_cell += e.comp_cursor;
  committed(e.caret, e.text.size());
  line.caret_x = caret_cell < static_cast<int>(line.cells.size()) ? line.cells[caret_cell].x : line.width;
  return line;
}

// Keeps the caret inside the box (a scroll never goes past the text's end needlessly).
void Scroll(Field& f, const Line& line) {
  // The last pixel column is kept for the caret: a box 100 wide leaves 97, so a caret at 97 lands
  // on column 99. At least 1 is used for very narrow boxes.
  const int avail = std::max(1, f.box.right - f.box.left - kTextLeft - 1);
  // First takes back scroll that a shortened text no longer needs, then moves just far enough to
  // show the caret. With 97 available, a width of 150 and the caret at the end, the scroll goes
  // from 0 to 53.
  f.scroll = std::min(f.scroll, std::max(0, line.width - avail));
  if (line.caret_x - f.scroll > avail) f.scroll = line.caret_x - avail;
  if (line.caret_x < f.scroll) f.scroll = line.caret_x;
}

// Centres the line in the box. A font taller than the box gives a top above it, and the overhang
// is clipped when inked.
int TextTop(const Field& f) { return f.box.top + (f.box.bottom - f.box.top - f.font_height) / 2; }

// Blends black over a pixel with coverage a from 0 to 255: 0 keeps the colour, 255 gives black,
// and 128 turns white into 127 per channel. The result is always opaque.
inline uint32_t Darken(uint32_t p, unsigned a) {
  const unsigned k = 255 - a;
  const unsigned r = ((p >> 16) & 255) * k / 255, g = ((p >> 8) & 255) * k / 255, b = (p & 255) * k / 255;
  return 0xFF000000u | r << 16 | g << 8 | b;
}

void DrawOne(Field& f, FrameBuffer& fb, bool focused, uint32_t now) {
  // The visible part of the box, also used by ink as its clip, so glyphs that overhang the box or
  // a box partly off the frame never write outside the pixels.
  const int cl = std::max(0, f.box.left), ct = std::max(0, f.box.top);
  const int cr = std::min(fb.width, f.box.right), cb = std::min(fb.height, f.box.bottom);
  if (cl >= cr || ct >= cb) return;
  for (int y = ct; y < cb; ++y) std::fill_n(&fb.pixels[static_cast<size_t>(y) * fb.width + cl], cr - cl, 0xFFFFFFFFu);
  auto ink = [&](int x, int y, unsigned a) {
    if (x < cl || x >= cr || y < ct || y >= cb || a == 0) return;
    uint32_t& p = fb.pixels[static_cast<size_t>(y) * fb.width + x];
    p = Darken(p, a);
  };
  Line line;
  {
    // Covers the glyph lookups only; painting works from the GlyphPtr that each cell holds.
    std::lock_guard<std::recursive_mutex> lock(font::Mutex());
    line = LayOut(f);
  }
  // Must come before ox is computed, which uses the new scroll.
  Scroll(f, line);
  const int ox = f.box.left + kTextLeft - f.scroll, oy = TextTop(f), fh = f.font_height;
  const TextEntry& e = f.entry;
  for (const Cell& c : line.cells) {
    // A missing glyph paints nothing, but its cell still takes up its advance and gets the
    // composition underline.
    if (c.glyph && !c.glyph->bMissing) {
      const font::Glyph& g = *c.glyph;
      for (int y = 0; y < g.nH; ++y)
        for (int x = 0; x < g.nW; ++x)
          ink(ox + c.x + g.nLeft + x, oy + g.nTop + y, g.coverage[static_cast<size_t>(y) * g.nW + x]);
    }
    if (c.comp >= 0) {
      // The target part of the composition gets a second row of pixels above the underline, which
      // makes it look thicker.
      const bool target = c.comp >= e.target_start && c.comp < e.target_start + e.target_length;
      for (int x = 0; x < c.advance; ++x) {
        ink(ox + c.x + x, oy + fh - 1, 255);
        if (target) ink(ox + c.x + x, oy + fh - 2, 255);
      }
    }
  }
  // Shown in even half-periods: 600 ms after the last change 600 / 530 is 1, so the caret is
  // hidden until 1060 ms. The unsigned difference stays right when the 32-bit clock wraps.
  if (focused && ((now - f.blink_start) / kBlinkMs) % 2 == 0)
    for (int y = 0; y < fh; ++y) ink(ox + line.caret_x, oy + y, 255);
}

// May return null when nothing has the focus, so each caller tests the result.
std::shared_ptr<Field> Focused() {
  return Fields().Get(g_focus.load(std::memory_order_acquire));
}

}  // namespace

void FieldsDraw(FrameBuffer& frame) {
  // DrawOne indexes pixels by width and row without checking the buffer, so a frame whose pixels
  // do not cover its size is refused here.
  if (Fields().Count() == 0 || frame.pixels.size() < static_cast<size_t>(frame.width) * frame.height) return;
  const uint32_t focus = g_focus.load(std::memory_order_acquire);
  const uint32_t now = VeltimeGetTime();
  for (uint32_t h : Fields().Handles()) {
    auto f = Fields().Get(h);
    if (f && f->shown) DrawOne(*f, frame, h == focus, now);
  }
}

bool FieldFocusActive() { return g_focus.load(std::memory_order_acquire) != 0; }

bool FieldClickAt(int x, int y) {
  RenderHold lock;
  auto f = Focused();
  if (!f || x < f->box.left || x >= f->box.right || y < f->box.top || y >= f->box.bottom) return false;
  Line line;
  {
    std::lock_guard<std::recursive_mutex> flock(font::Mutex());
    line = LayOut(*f);
  }
  // The caret goes to the character boundary nearest the press (committed text only).
  EntryClearComposition(f->entry);
  // Undoes the offset that DrawOne adds, giving a position in the line's own coordinates, where x
  // starts at 0.
  const int tx = x - (f->box.left + kTextLeft - f->scroll);
  const std::vector<size_t> starts = Cp932CharStarts(f->entry.text);
  size_t caret = f->entry.text.size();
  for (size_t i = 0; i < line.cells.size() && i < starts.size(); ++i) {
    // The middle of a cell divides the two sides: for a cell at 24 with advance 24, 35 is still
    // before it and 36 is past it. A press beyond every middle leaves the caret at the end.
    if (tx < line.cells[i].x + line.cells[i].advance / 2) {
      caret = starts[i];
      break;
    }
  }
  f->entry.caret = caret;
  Touched(*f);
  return true;
}

void FieldTextInput(const char* utf8) {
  // Tested without the lock first, so input with no focused field never waits for the render lock.
  // The focus can change before the lock is taken, hence the second test below.
  if (utf8 == nullptr || !FieldFocusActive()) return;
  RenderHold lock;
  auto f = Focused();
  if (!f) return;
  EntryClearComposition(f->entry);
  const CommitReport r = EntryCommit(f->entry, utf8);
  Touched(*f);
  // One beep however many characters were dropped; those that fitted stay in the text.
  if (r.dropped > 0) VelBeep();
}

void FieldTextEditing(const char* utf8, int start, int length) {
  if (!FieldFocusActive()) return;
  RenderHold lock;
  auto f = Focused();
  if (!f) return;
  // A null string counts as empty and so ends the composition.
  EntrySetComposition(f->entry, utf8 ? utf8 : "", start, length);
  Touched(*f);
}

void FieldKey(int key) {
  if (!FieldFocusActive()) return;
  RenderHold lock;
  auto f = Focused();
  if (!f || !f->entry.comp.empty()) return;  // the input method has the keys while it composes
  // A key that changed nothing neither restarts the blink nor bumps the serial.
  if (EntryKey(f->entry, key)) Touched(*f);
}

bool FieldImeRect(VelRect* caret, uint32_t* serial) {
  if (DialogActive()) return DialogImeRect(caret, serial);  // the dialog has the keyboard
  RenderHold lock;
  *serial = g_serial.load(std::memory_order_acquire);
  // The serial has already been written, so the caller gets it even when there is no focused
  // field.
  auto f = Focused();
  if (!f) return false;
  Line line;
  {
    std::lock_guard<std::recursive_mutex> flock(font::Mutex());
    line = LayOut(*f);
  }
  // Scrolls here as well, so the rectangle is right even if the field has not been drawn since its
  // last edit.
  Scroll(*f, line);
  const int x = f->box.left + kTextLeft - f->scroll + line.caret_x, y = TextTop(*f);
  *caret = VelRect{x, y, x + 1, y + f->font_height};
  return true;
}

int FieldCount() { return static_cast<int>(Fields().Count()); }

bool FieldComposition(uint32_t field, std::string* utf8) {
  RenderHold lock;
  auto f = Fields().Get(field);
  if (!f) return false;
  utf8->clear();
  for (uint32_t cp : f->entry.comp) {
    if (cp < 0x80) {
      *utf8 += static_cast<char>(cp);
    } else if (cp < 0x800) {
      *utf8 += static_cast<char>(0xC0 | (cp >> 6));
      *utf8 += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *utf8 += static_cast<char>(0xE0 | (cp >> 12));
      *utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *utf8 += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *utf8 += static_cast<char>(0xF0 | (cp >> 18));
      *utf8 += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *utf8 += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return true;
}

void FieldsReset() {
  RenderHold lock;
  Fields().Clear();
  // Needed after clearing, since the stored focus would otherwise still name a field that is gone.
  RefreshFocus();
}

}  // namespace vel::ui

using vel::ui::Fields;

// Returns 0 before initialisation, for an empty box, for a font height outside 1..2048, or when
// memory runs out. A new field starts out shown, so it competes for the focus at once.
VEL_API VelHandle VelTextFieldCreate(const VelRect* box, int font_height, int face, uint32_t flags) {
  if (!vel::Initialised() || !vel::ui::GoodBox(box, font_height)) return 0;
  vel::RenderHold lock;
  std::unique_ptr<vel::ui::Field> f(new (std::nothrow) vel::ui::Field());
  if (!f) return 0;
  f->box = *box;
  f->font_height = font_height;
  f->mincho = face == VEL_FIELD_FACE_MINCHO;
  f->bold = (flags & VEL_FIELD_BOLD) != 0;
  f->entry.full_width = (flags & VEL_FIELD_FULLWIDTH) != 0;
  f->blink_start = VeltimeGetTime();
  const uint32_t h = Fields().Add(std::move(f));
  vel::ui::RefreshFocus();
  return h;
}

VEL_API void VelTextFieldSetText(VelHandle field, const char* cp932) {
  vel::RenderHold lock;
  VEL_RESOLVE(f, Fields(), field, );
  vel::ui::EntrySetText(f->entry, cp932 ? cp932 : "");
  vel::ui::Touched(*f);
}

VEL_API int VelTextFieldGetText(VelHandle field, char* buf, int size) {
  if (buf == nullptr || size <= 0) return 0;
  // Written before the handle is looked up, so a bad handle still leaves the caller with an empty
  // string.
  buf[0] = 0;
  vel::RenderHold lock;
  VEL_RESOLVE(f, Fields(), field, 0);
  // A cut result still ends on a whole character.
  size_t n = 0;
  for (size_t s : vel::ui::Cp932CharStarts(f->entry.text)) {
    const size_t end = platform::Cp932IsLeadByte(static_cast<unsigned char>(f->entry.text[s])) ? s + 2 : s + 1;
    // One byte is kept for the terminator: with size 4 and two-byte characters, the second would
    // end at 4, past the limit of 3, so 2 bytes are copied.
    if (end > f->entry.text.size() || end > static_cast<size_t>(size - 1)) break;
    n = end;
  }
  std::memcpy(buf, f->entry.text.data(), n);
  buf[n] = 0;
  return static_cast<int>(n);
}

VEL_API void VelTextFieldSetMaxBytes(VelHandle field, int bytes) {
  vel::RenderHold lock;
  VEL_RESOLVE(f, Fields(), field, );
  // A negative limit becomes 0. Text already longer than the new limit stays; the limit applies
  // from the next commit or set.
  f->entry.max_bytes = bytes < 0 ? 0 : static_cast<size_t>(bytes);
}

VEL_API void VelTextFieldSetRect(VelHandle field, const VelRect* box, int font_height) {
  if (!vel::ui::GoodBox(box, font_height)) return;
  vel::RenderHold lock;
  VEL_RESOLVE(f, Fields(), field, );
  f->box = *box;
  f->font_height = font_height;
  vel::ui::Touched(*f);
}

VEL_API void VelTextFieldShow(VelHandle field, int shown) {
  vel::RenderHold lock;
  VEL_RESOLVE(f, Fields(), field, );
  f->shown = shown != 0;
  // A hidden field loses its unfinished composition, while its committed text is kept for the next
  // time it is shown.
  if (!f->shown) vel::ui::EntryClearComposition(f->entry);
  vel::ui::Touched(*f);
  vel::ui::RefreshFocus();
}

VEL_API void VelTextFieldRelease(VelHandle field) {
  vel::RenderHold lock;
  if (Fields().Remove(field) == nullptr) return;
  vel::ui::RefreshFocus();
}

VEL_API void VelAttachProcess(void (*fn)(void* arg), void* arg) {
  if (fn == nullptr) return;
  vel::RenderHold lock;
  // Runs on the calling thread before this returns, with the render lock held throughout, so a
  // slow callback holds up whoever else needs that lock.
  fn(arg);
}
