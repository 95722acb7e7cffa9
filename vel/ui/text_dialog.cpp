// The text-input dialog: a modal loop nested in the caller's frame, drawn over the last
// presented picture, typing through the text-entry core the text fields use.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <vel/vel.h>
#include "platform/cp932.h"
#include "vel/core/internal.h"
#include "vel/font/font_internal.h"
#include "vel/ui/text_entry.h"
#include "vel/ui/text_field.h"

namespace vel {
// Runs a modal text-input dialog and hands back the edited text in CP932 with CR LF line ends.
// VelTextInputDialog keeps a Dialog on its stack, points g_dialog at it and loops on ModalTick
// with kDialogSink and Draw until result leaves -1. The sink's handlers reach that state through
// g_dialog, change the entry, the focus or the pressed box, and close the dialog through Finish.
// Committed text stays apart from the input method's composition; LayOutText merges the two into
// cells, which drawing, clicks and vertical caret moves share.
bool Initialised();
}

namespace vel::ui {
namespace {

// The dialog font: IPAGothic at 14 points on a 96-dpi screen.
constexpr int kFontPx = 19;
// The caret is lit for one such span and dark for the next, counted from blink_start: dark from
// 530 ms after a change, lit again from 1060 ms.
constexpr uint32_t kBlinkMs = 530;
constexpr int kCounterCap = 128;

// The template, in dialog units: the client area, then each control's box.
struct DluBox {
  int x, y, w, h;
};
constexpr int kClientW = 309, kClientH = 56;
constexpr DluBox kOkBox{198, 42, 50, 14};
constexpr DluBox kCancelBox{252, 42, 50, 14};
constexpr DluBox kEditBox{7, 7, 295, 33};
constexpr DluBox kCounterBox{8, 45, 93, 8};

// The values follow the Tab order, because MoveFocus steps by adding one modulo three.
enum Focus { kFocusEdit = 0, kFocusOk = 1, kFocusCancel = 2 };
enum Hit { kHitNone = 0, kHitOk, kHitCancel, kHitClose, kHitEdit };

// Right and bottom are exclusive, so r - l is the width and two boxes sharing an edge do not both
// claim its pixels.
struct Box {
  int l = 0, t = 0, r = 0, b = 0;
  bool Has(int x, int y) const { return x >= l && x < r && y >= t && y < b; }
};

// One laid-out position. x counts from the left of the inner box and line from the top of the
// whole text, so neither changes with scrolling. comp is -2 in the end cell that LayOutText
// appends.
struct Cell {
  uint32_t cp;
  int comp;  // index into the composition, -1 for committed text
  bool newline;
  int line, x, advance;
  font::GlyphPtr glyph;
};

// State of the open dialog. The boxes are in frame pixels and are worked out once, at opening, by
// LayOutDialog.
struct Dialog {
  const VelTextDialog* d = nullptr;
  TextEntry entry;  // '\n' line ends; each counts two bytes against the cap (CR LF outside)
  std::vector<uint32_t> title;
  int focus = kFocusEdit;
  bool ok_enabled = true;
  char counter[kCounterCap] = {};
  int result = -1;  // -1 running, 1 OK, 0 cancelled
  // The Hit value that a left press landed on; KeyUpIn acts only when the release lands on the
  // same one, so dragging off a button calls the press off.
  int pressed = kHitNone;
  int mouse_x = -1, mouse_y = -1;
  int scroll_line = 0;
  uint32_t blink_start = 0;
  int events = 0;  // input events this pass
  // Raised by Changed and handed out by DialogImeRect, so a caller can tell that the caret or text
  // may have moved.
  uint32_t serial = 1;
  int avg = kFontPx / 2;  // average half-width advance
  Box window, title_bar, close, client, edit, inner, counter_box, ok, cancel;
};

// Points into the stack frame of VelTextInputDialog, so it has to be cleared before that call
// returns. The handlers touch no dialog while it is null.
Dialog* g_dialog = nullptr;  // main thread only

// ---- text --------------------------------------------------------------------------------

int NewlineCount(const std::string& t) { return static_cast<int>(std::count(t.begin(), t.end(), '\n')); }
// A line end is one byte in the entry but two in the result: a, a new line and b take 3 bytes here
// and count as 4.
size_t OutsideBytes(const TextEntry& e) { return e.text.size() + NewlineCount(e.text); }

std::string WithCrLf(const std::string& t) {
  std::string out;
  out.reserve(t.size() + 16);
  for (char c : t) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// CR LF, a lone CR or a lone LF become '\n'; cut on a whole character where the outside form
// (CR LF) would pass max bytes.
std::string FromOutside(const char* s, size_t max) {
  std::string out;
  size_t outside = 0;
  for (size_t i = 0; s[i] != 0;) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\r' || c == '\n') {
      // A line end goes in only if both its outside bytes fit. With max 5, the input ab, CR LF, cd
      // counts 1, 2, 4, 5 and stops before d, leaving ab, a new line and c.
      if (outside + 2 > max) break;
      out += '\n';
      outside += 2;
      i += (c == '\r' && s[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    // A lead byte just before the terminator is taken as one byte, so the scan cannot step over
    // the zero.
    const size_t w = platform::Cp932IsLeadByte(c) && s[i + 1] != 0 ? 2 : 1;
    if (outside + w > max) break;
    out.append(s + i, w);
    outside += w;
    i += w;
  }
  return out;
}

// Gives one code point per CP932 character, in step with Cp932CharStarts. ByteOfCell depends on
// that to turn a count of cells back into a byte offset.
std::vector<uint32_t> Cp932Codes(const std::string& t) {
  std::vector<uint32_t> out;
  for (size_t s : Cp932CharStarts(t)) {
    const unsigned char b0 = static_cast<unsigned char>(t[s]);
    uint32_t code = b0;
    if (platform::Cp932IsLeadByte(b0) && s + 1 < t.size()) code = b0 << 8 | static_cast<unsigned char>(t[s + 1]);
    out.push_back(b0 == '\n' ? '\n' : font::Cp932ToUnicode(code));
  }
  return out;
}

// Restarting the blink keeps the caret lit right after an edit or a move.
void Changed(Dialog& g) {
  g.blink_start = VeltimeGetTime();
  ++g.serial;
}

// Lets the caller's counter judge the text in its CR LF form; a zero return disables OK. It has to
// run after each change to the committed text, because Finish goes by ok_enabled.
void Recount(Dialog& g) {
  if (g.d->counter == nullptr) {
    g.ok_enabled = true;
    return;
  }
  const std::string text = WithCrLf(g.entry.text);
  // Emptied first, so a callback that writes nothing leaves no counter text for Draw to show.
  g.counter[0] = 0;
  g.ok_enabled = g.d->counter(text.c_str(), g.counter, kCounterCap, g.d->user) != 0;
  // Ends the string even when the callback filled the whole buffer.
  g.counter[kCounterCap - 1] = 0;
}

// ---- layout --------------------------------------------------------------------------------

int Advance(uint32_t cp, font::GlyphPtr* glyph) {
  font::GlyphPtr gl = font::GlyphGetDefault(false, kFontPx, cp, false);
  if (glyph) *glyph = gl;
  // Without a glyph the layout still needs a width: 19 pixels from U+1100 up, 19 / 2 = 9 below.
  return gl ? gl->nAdvance : (cp >= 0x1100 ? kFontPx : kFontPx / 2);
}

// A horizontal unit is a quarter of the average letter width and a vertical one an eighth of the
// font height, both rounded to nearest. With avg 9 the client width of 309 gives (2781 + 2) / 4 =
// 695 pixels, and its height of 56 gives (1064 + 4) / 8 = 133.
int Dx(const Dialog& g, int dlu) { return (dlu * g.avg + 2) / 4; }
int Dy(int dlu) { return (dlu * kFontPx + 4) / 8; }

// Reads g.avg and g.client, so LayOutDialog sets both before it places a control.
Box Place(const Dialog& g, const DluBox& b) {
  const int x = g.client.l + Dx(g, b.x), y = g.client.t + Dy(b.y);
  return Box{x, y, x + Dx(g, b.w), y + Dy(b.h)};
}

void LayOutDialog(Dialog& g, int fw, int fh) {
  {
    std::lock_guard<std::recursive_mutex> lock(font::Mutex());
    int sum = 0, n = 0;
    for (uint32_t c = 'A'; c <= 'Z'; ++c, n += 2) sum += Advance(c, nullptr) + Advance(c + 32, nullptr);
    // n is 52, two letters for each turn, and adding n / 2 rounds the mean: 52 advances of 9 give
    // (468 + 26) / 52 = 9.
    if (sum > 0) g.avg = (sum + n / 2) / n;
  }
  const int cw = Dx(g, kClientW), ch = Dy(kClientH), bar = kFontPx + 8;
  // The extra 2 is a one-pixel border on each side. With avg 9 and a 27-pixel bar the window is
  // 697 by 162.
  const int ww = cw + 2, wh = ch + bar + 2;
  const int x = (fw - ww) / 2, y = (fh - wh) / 2;
  g.window = Box{x, y, x + ww, y + wh};
  g.title_bar = Box{x + 1, y + 1, x + ww - 1, y + 1 + bar};
  g.close = Box{g.title_bar.r - bar - 8, g.title_bar.t, g.title_bar.r, g.title_bar.b};
  g.client = Box{x + 1, g.title_bar.b, x + ww - 1, y + wh - 1};
  g.edit = Place(g, kEditBox);
  // The text area proper: its width decides where lines wrap and its height how many of them show.
  g.inner = Box{g.edit.l + 3, g.edit.t + 2, g.edit.r - 3, g.edit.b - 2};
  g.counter_box = Place(g, kCounterBox);
  g.ok = Place(g, kOkBox);
  g.cancel = Place(g, kCancelBox);
}

// The edit's characters as drawn: committed text before the caret, the composition, the rest;
// wrapped at the edit's width. *caret_cell: the cell the caret stands before.
std::vector<Cell> LayOutText(const Dialog& g, size_t* caret_cell) {
  std::lock_guard<std::recursive_mutex> lock(font::Mutex());
  const TextEntry& e = g.entry;
  const int width = std::max(1, g.inner.r - g.inner.l);
  std::vector<Cell> cells;
  int line = 0, x = 0;
  auto add = [&](uint32_t cp, int comp) {
    // Only a committed line end breaks the line; one inside a composition is laid out like any
    // other character.
    if (cp == '\n' && comp < 0) {
      cells.push_back(Cell{cp, comp, true, line, x, 0, nullptr});
      ++line;
      x = 0;
      return;
    }
    font::GlyphPtr gl;
    const int adv = Advance(cp, &gl);
    // The test for x > 0 leaves a character wider than the whole line where it is, instead of
    // putting an empty line before it.
    if (x > 0 && x + adv > width) {
      ++line;
      x = 0;
    }
    cells.push_back(Cell{cp, comp, false, line, x, adv, gl});
    x += adv;
  };
  for (uint32_t cp : Cp932Codes(e.text.substr(0, e.caret))) add(cp, -1);
  *caret_cell = cells.size() + static_cast<size_t>(e.comp_cursor);
  for (size_t i = 0; i < e.comp.size(); ++i) add(e.comp[i], static_cast<int>(i));
  for (uint32_t cp : Cp932Codes(e.text.substr(e.caret))) add(cp, -1);
  // The end position, where a caret after everything stands.
  cells.push_back(Cell{0, -2, false, line, x, 0, nullptr});
  return cells;
}

// The edit is (33 * 19 + 4) / 8 = 78 pixels high; less 2 at top and bottom that leaves 74, so
// three whole lines fit.
int VisibleLines(const Dialog& g) { return std::max(1, (g.inner.b - g.inner.t) / kFontPx); }

void ScrollToCaret(Dialog& g, const std::vector<Cell>& cells, size_t caret_cell) {
  const int line = cells[std::min(caret_cell, cells.size() - 1)].line;
  const int shown = VisibleLines(g);
  if (line < g.scroll_line) g.scroll_line = line;
  if (line >= g.scroll_line + shown) g.scroll_line = line - shown + 1;
}

// Committed-text byte offset of a cell index (cells of the composition aside).
size_t ByteOfCell(const Dialog& g, const std::vector<Cell>& cells, size_t cell) {
  // Cells and character starts run in parallel once composition cells are skipped: cell 5 with two
  // composition cells before it is character 3. A count past the last start means the end of the
  // text.
  const std::vector<size_t> starts = Cp932CharStarts(g.entry.text);
  size_t k = 0;
  for (size_t i = 0; i < cell && i < cells.size(); ++i)
    if (cells[i].comp == -1) ++k;
  return k < starts.size() ? starts[k] : g.entry.text.size();
}

// The cell on `line` nearest x (its left half), or the line's last position.
size_t CellAt(const std::vector<Cell>& cells, int line, int x) {
  size_t best = cells.size() - 1;
  bool found = false;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (cells[i].line != line) continue;
    if (!found) best = i;
    found = true;
    best = i;
    // A newline or the end cell closes its line, so the search stops there. Otherwise the left
    // half of a character picks it and the right half moves on: at x 20 with advance 10, 24 picks
    // it and 25 goes to the next cell on the line.
    if (cells[i].newline || cells[i].comp == -2 || x < cells[i].x + cells[i].advance / 2) return i;
  }
  return best;
}

// ---- input -----------------------------------------------------------------------------------

void Beep() { VelBeep(); }

// Expects a UTF-8 run without line ends; TextIn splits those out and sends them to NewLine.
void Commit(Dialog& g, const std::string& segment) {
  if (segment.empty()) return;
  // Each '\n' already in the text costs one byte more outside, so the entry's own limit shrinks by
  // one for each. With max_bytes 20 and two new lines it is 18.
  g.entry.max_bytes = static_cast<size_t>(g.d->max_bytes) - NewlineCount(g.entry.text);
  const CommitReport r = EntryCommit(g.entry, segment);
  if (r.dropped > 0) {
    VelDebugPrintf(16, 0, "text dialog: %d characters left out (not in Shift-JIS, or past %d bytes)", r.dropped,
                   g.d->max_bytes);
    Beep();
  }
}

void NewLine(Dialog& g) {
  // The text is changed directly below, without EntryCommit, so the cap has to be checked here,
  // with both bytes of the line end.
  if (OutsideBytes(g.entry) + 2 > static_cast<size_t>(g.d->max_bytes)) {
    Beep();
    return;
  }
  g.entry.text.insert(g.entry.caret, 1, '\n');
  ++g.entry.caret;
}

void Finish(Dialog& g, int result) {
  // The first result stands, so a later event in the same pass cannot turn a cancel into an OK.
  if (g.result >= 0) return;
  if (result == 1 && !g.ok_enabled) return;
  g.result = result;
}

void TextIn(const char* utf8) {
  Dialog* g = g_dialog;
  if (!g || !utf8) return;
  // Counted before the focus test, so input that changes nothing still keeps a headless dialog
  // open for this pass.
  ++g->events;
  if (g->focus != kFocusEdit) return;
  // The committed text takes the place of the composition, which would otherwise stay in the
  // layout beside it.
  EntryClearComposition(g->entry);
  // Line ends (a paste) become new lines of the edit.
  std::string seg;
  for (const char* p = utf8; *p; ++p) {
    if (*p == '\r' || *p == '\n') {
      // The run so far goes in before its line end to keep the order: ab, LF, cd becomes Commit,
      // NewLine, then the Commit after the loop.
      Commit(*g, seg);
      seg.clear();
      NewLine(*g);
      if (*p == '\r' && p[1] == '\n') ++p;
    } else {
      seg += *p;
    }
  }
  Commit(*g, seg);
  Recount(*g);
  Changed(*g);
}

// Only the unfinished composition changes here. The committed text stays as it was, so no Recount
// is needed.
void Editing(const char* utf8, int start, int length) {
  Dialog* g = g_dialog;
  if (!g) return;
  ++g->events;
  if (g->focus != kFocusEdit) return;
  EntrySetComposition(g->entry, utf8 ? utf8 : "", start, length);
  Changed(*g);
}

void MoveFocus(Dialog& g) {
  g.focus = (g.focus + 1) % 3;
  // A disabled OK is stepped over, so Tab goes from the edit straight to Cancel.
  if (g.focus == kFocusOk && !g.ok_enabled) g.focus = kFocusCancel;
  EntryClearComposition(g.entry);
  Changed(g);
}

// Home and End of the line the caret is on (the text's lines, as typed).
void LineEdge(Dialog& g, bool end) {
  const std::string& t = g.entry.text;
  if (end) {
    const size_t n = t.find('\n', g.entry.caret);
    g.entry.caret = n == std::string::npos ? t.size() : n;
  } else {
    // With the caret right after a line end, the search from caret - 1 finds that same line end
    // and the caret stays put. At 0 the subtraction would wrap round and search the whole text,
    // hence the separate case.
    const size_t n = g.entry.caret == 0 ? std::string::npos : t.rfind('\n', g.entry.caret - 1);
    g.entry.caret = n == std::string::npos ? 0 : n + 1;
  }
}

void FieldKeyIn(int key) {
  Dialog* g = g_dialog;
  if (!g) return;
  ++g->events;
  if (key == VEL_FIELD_KEY_TAB) {
    if (g->entry.comp.empty()) MoveFocus(*g);
    return;
  }
  if (g->focus != kFocusEdit || !g->entry.comp.empty()) return;  // the input method has the keys
  if (key == VEL_FIELD_KEY_HOME || key == VEL_FIELD_KEY_END) {
    LineEdge(*g, key == VEL_FIELD_KEY_END);
  } else if (!EntryKey(g->entry, key)) {
    // A key that EntryKey does not take leaves the blink and the serial alone.
    return;
  }
  Recount(*g);
  Changed(*g);
}

// Moves by lines as drawn, wrapping included, where LineEdge goes by typed lines. The column comes
// from the present caret cell each time, so passing through a short line does not bring the old
// column back.
void VerticalMove(Dialog& g, int delta) {
  if (!g.entry.comp.empty()) return;
  size_t caret_cell = 0;
  const std::vector<Cell> cells = LayOutText(g, &caret_cell);
  const Cell& c = cells[std::min(caret_cell, cells.size() - 1)];
  const int line = c.line + delta;
  // On the first or last line the caret stays where it is.
  if (line < 0 || line > cells.back().line) return;
  g.entry.caret = ByteOfCell(g, cells, CellAt(cells, line, c.x));
  Changed(g);
}

int HitAt(const Dialog& g, int x, int y) {
  if (g.close.Has(x, y)) return kHitClose;
  if (g.ok.Has(x, y)) return kHitOk;
  if (g.cancel.Has(x, y)) return kHitCancel;
  if (g.edit.Has(x, y)) return kHitEdit;
  return kHitNone;
}

void PressAt(Dialog& g, int x, int y) {
  const int hit = HitAt(g, x, y);
  if (hit == kHitEdit) {
    g.focus = kFocusEdit;
    // Cleared before the layout, so the cells searched below hold committed text only.
    EntryClearComposition(g.entry);
    size_t caret_cell = 0;
    std::vector<Cell> cells = LayOutText(g, &caret_cell);
    const int line = g.scroll_line + (y - g.inner.t) / kFontPx;
    // A click below the last line counts as one on it. Cell positions are relative to the inner
    // box, so its left edge is taken off x.
    g.entry.caret = ByteOfCell(g, cells, CellAt(cells, std::min(line, cells.back().line), x - g.inner.l));
    Changed(g);
  } else if (hit == kHitOk && g.ok_enabled) {
    g.pressed = hit;
    g.focus = kFocusOk;
  } else if (hit == kHitCancel || hit == kHitClose) {
    g.pressed = hit;
    // The close box takes no focus, as Focus has no value for it.
    if (hit == kHitCancel) g.focus = kFocusCancel;
  }
  Changed(g);
}

void Press(Dialog& g, uint32_t bits, bool repeat) {
  // Handled ahead of the composition test, so the mouse still works while the input method is
  // composing.
  if (!repeat && (bits & VEL_KEY_MOUSE_LEFT)) PressAt(g, g.mouse_x, g.mouse_y);
  if (!g.entry.comp.empty()) return;  // Esc and Enter belong to the input method while it composes
  if (!repeat && (bits & VEL_KEY_ESC)) {
    Finish(g, 0);
    return;
  }
  // In the edit, Enter adds a line and Space does nothing here. On a button either one finishes
  // the dialog, but not by auto-repeat, so a key held down cannot close it.
  if (bits & (VEL_KEY_ENTER | VEL_KEY_SPACE)) {
    if (g.focus == kFocusEdit) {
      if (bits & VEL_KEY_ENTER) {
        NewLine(g);
        Recount(g);
        Changed(g);
      }
    } else if (!repeat) {
      Finish(g, g.focus == kFocusOk ? 1 : 0);
    }
  }
  if (g.focus == kFocusEdit && (bits & VEL_KEY_UP)) VerticalMove(g, -1);
  if (g.focus == kFocusEdit && (bits & VEL_KEY_DOWN)) VerticalMove(g, 1);
}

void KeyDownIn(uint32_t bits) {
  // Presses are not passed to InputModelSink, whereas releases and mouse moves are.
  if (Dialog* g = g_dialog) {
    ++g->events;
    Press(*g, bits, false);
  }
}
void KeyRepeatIn(uint32_t bits) {
  if (Dialog* g = g_dialog) {
    ++g->events;
    Press(*g, bits, true);
  }
}
void KeyUpIn(uint32_t bits) {
  InputModelSink().key_up(bits);  // a key held since before the dialog must not stick
  Dialog* g = g_dialog;
  if (!g) return;
  ++g->events;
  if ((bits & VEL_KEY_MOUSE_LEFT) && g->pressed != kHitNone) {
    const int was = g->pressed;
    // Cleared whatever the release lands on, so the pressed look goes away even when nothing is
    // chosen.
    g->pressed = kHitNone;
    Changed(*g);
    if (HitAt(*g, g->mouse_x, g->mouse_y) == was) Finish(*g, was == kHitOk ? 1 : 0);
  }
}
void MouseMoveIn(int x, int y) {
  InputModelSink().mouse_move(x, y);
  if (Dialog* g = g_dialog) {
    ++g->events;
    g->mouse_x = x;
    g->mouse_y = y;
  }
}
void MouseLeaveIn() { InputModelSink().mouse_leave(); }
// The wheel scrolls nothing; it only counts as input for the headless check.
void WheelIn(int) {
  if (Dialog* g = g_dialog) ++g->events;
}
void ModeKeyIn() { InputModelSink().window_mode_key(); }
void QuitIn() {
  VelEnd();  // the quit goes on once the dialog is gone
  if (Dialog* g = g_dialog) Finish(*g, 0);
}

// A touch screen's fingers are not the dialog's: they are let go, not handed to the game's
// gesture recogniser (and the driver calls every entry of a sink).
void FingerIn(int, uint64_t, double, double) {}

// The entries are matched by position, so their order has to follow InputSink's members.
const InputSink kDialogSink{KeyDownIn, KeyUpIn, KeyRepeatIn, MouseMoveIn, MouseLeaveIn, WheelIn, ModeKeyIn, QuitIn,
                            TextIn, Editing, FieldKeyIn, FingerIn};

// ---- drawing ---------------------------------------------------------------------------------

struct Canvas {
  FrameBuffer& fb;
  Box clip;
  void Fill(const Box& b, uint32_t c) {
    // Cutting to the clip box first keeps the writes inside the frame; the max on the count below
    // turns a box that lies wholly to one side into an empty run.
    const int l = std::max(b.l, clip.l), t = std::max(b.t, clip.t);
    const int r = std::min(b.r, clip.r), bo = std::min(b.b, clip.b);
    for (int y = t; y < bo; ++y)
      std::fill_n(&fb.pixels[static_cast<size_t>(y) * fb.width + l], std::max(0, r - l), c);
  }
  void Frame(const Box& b, uint32_t c, int width = 1) {
    Fill(Box{b.l, b.t, b.r, b.t + width}, c);
    Fill(Box{b.l, b.b - width, b.r, b.b}, c);
    Fill(Box{b.l, b.t, b.l + width, b.b}, c);
    Fill(Box{b.r - width, b.t, b.r, b.b}, c);
  }
  // Blends one pixel with coverage a, bounded by both the canvas clip and within. Callers such as
  // Glyph rely on this test and pass positions outside the box.
  void Ink(int x, int y, unsigned a, uint32_t c, const Box& within) {
    if (a == 0 || x < std::max(clip.l, within.l) || x >= std::min(clip.r, within.r) || y < std::max(clip.t, within.t) ||
        y >= std::min(clip.b, within.b))
      return;
    uint32_t& p = fb.pixels[static_cast<size_t>(y) * fb.width + x];
    auto mix = [&](int shift) {
      const unsigned d = (p >> shift) & 255, s = (c >> shift) & 255;
      // Adding 127 rounds the division. Black at a = 48 over white gives (255 * 207 + 127) / 255 =
      // 207, and a = 255 gives the new colour exactly.
      return ((d * (255 - a) + s * a + 127) / 255) << shift;
    };
    p = 0xFF000000u | mix(16) | mix(8) | mix(0);
  }
  void Glyph(const font::Glyph& g, int x, int top, uint32_t c, const Box& within) {
    if (g.bMissing) return;
    for (int y = 0; y < g.nH; ++y)
      for (int xx = 0; xx < g.nW; ++xx)
        Ink(x + g.nLeft + xx, top + g.nTop + y, g.coverage[static_cast<size_t>(y) * g.nW + xx], c, within);
  }
  // A line of code points from (x, top); returns its width.
  int Text(const std::vector<uint32_t>& cps, int x, int top, uint32_t c, const Box& within) {
    // Held over the whole run, so the glyphs are looked up and read under one lock.
    std::lock_guard<std::recursive_mutex> lock(font::Mutex());
    int w = 0;
    for (uint32_t cp : cps) {
      font::GlyphPtr gl;
      const int adv = Advance(cp, &gl);
      if (gl) Glyph(*gl, x + w, top, c, within);
      w += adv;
    }
    return w;
  }
};

int TextWidth(const std::vector<uint32_t>& cps) {
  std::lock_guard<std::recursive_mutex> lock(font::Mutex());
  int w = 0;
  for (uint32_t cp : cps) w += Advance(cp, nullptr);
  return w;
}

std::vector<uint32_t> Ascii(const char* s) {
  std::vector<uint32_t> out;
  for (; *s; ++s) out.push_back(static_cast<unsigned char>(*s));
  return out;
}

constexpr uint32_t kFace = 0xFFF0F0F0u, kBorder = 0xFF707070u, kAccent = 0xFF0078D7u, kInk = 0xFF000000u;
constexpr uint32_t kGreyInk = 0xFFA0A0A0u, kButton = 0xFFE1E1E1u, kButtonBorder = 0xFFADADADu;

void DrawButton(Canvas& cv, const Box& b, const std::vector<uint32_t>& label, bool focused, bool is_default,
                bool enabled, bool pressed) {
  cv.Fill(b, pressed ? 0xFFCCE4F7u : kButton);
  if (enabled && (is_default || focused))
    cv.Frame(b, kAccent, 2);
  else
    cv.Frame(b, enabled ? kButtonBorder : 0xFFBFBFBFu);
  const int w = TextWidth(label);
  cv.Text(label, b.l + (b.r - b.l - w) / 2, b.t + (b.b - b.t - kFontPx) / 2, enabled ? kInk : kGreyInk, b);
  if (focused && enabled) {
    // The focus rectangle: a dotted line inside the border.
    const Box f{b.l + 3, b.t + 3, b.r - 3, b.b - 3};
    for (int x = f.l; x < f.r; x += 2) {
      cv.Ink(x, f.t, 255, kInk, b);
      cv.Ink(x, f.b - 1, 255, kInk, b);
    }
    for (int y = f.t; y < f.b; y += 2) {
      cv.Ink(f.l, y, 255, kInk, b);
      cv.Ink(f.r - 1, y, 255, kInk, b);
    }
  }
}

void Draw(FrameBuffer& fb, void* user) {
  Dialog& g = *static_cast<Dialog*>(user);
  // Canvas indexes the pixels by row and width without checking the buffer's size, so a frame with
  // too few pixels is left alone.
  if (fb.width <= 0 || fb.pixels.size() < static_cast<size_t>(fb.width) * fb.height) return;
  Canvas cv{fb, Box{0, 0, fb.width, fb.height}};
  // A soft shadow, the frame, the title bar and its close box.
  const Box& w = g.window;
  // Four one-pixel strips below and to the right, with coverage 48, 36, 24 and 12, so the shadow
  // fades outwards.
  for (int k = 1; k <= 4; ++k) {
    const Box s{w.l + k, w.b + k - 1, w.r + k, w.b + k};
    const Box side{w.r + k - 1, w.t + k, w.r + k, w.b + k};
    for (const Box& bx : {s, side})
      for (int y = std::max(bx.t, 0); y < std::min(bx.b, fb.height); ++y)
        for (int x = std::max(bx.l, 0); x < std::min(bx.r, fb.width); ++x) cv.Ink(x, y, 60 - k * 12, kInk, cv.clip);
  }
  cv.Fill(w, kFace);
  cv.Frame(w, kBorder);
  cv.Fill(g.title_bar, 0xFFFFFFFFu);
  cv.Text(g.title, g.title_bar.l + 8, g.title_bar.t + 4, kInk, Box{g.title_bar.l, g.title_bar.t, g.close.l, g.title_bar.b});
  if (g.pressed == kHitClose) cv.Fill(g.close, 0xFFE81123u);
  {
    const int cx = (g.close.l + g.close.r) / 2, cy = (g.close.t + g.close.b) / 2, r = 5;
    const uint32_t c = g.pressed == kHitClose ? 0xFFFFFFFFu : kInk;
    for (int i = -r; i <= r; ++i) {
      cv.Ink(cx + i, cy + i, 255, c, g.close);
      cv.Ink(cx + i, cy - i, 255, c, g.close);
    }
  }
  cv.Fill(Box{g.title_bar.l, g.title_bar.b - 1, g.title_bar.r, g.title_bar.b}, 0xFFDADADAu);

  // The edit: white, its border blue while it has the focus; the lines from the scroll line.
  cv.Fill(g.edit, 0xFFFFFFFFu);
  cv.Frame(g.edit, g.focus == kFocusEdit ? kAccent : 0xFF7A7A7Au);
  size_t caret_cell = 0;
  const std::vector<Cell> cells = LayOutText(g, &caret_cell);
  // Has to come before the rows are worked out, since they are counted from scroll_line.
  ScrollToCaret(g, cells, caret_cell);
  {
    std::lock_guard<std::recursive_mutex> lock(font::Mutex());
    const TextEntry& e = g.entry;
    for (const Cell& c : cells) {
      const int row = c.line - g.scroll_line;
      // One row past the whole ones is let through and Ink cuts it at the inner box: of 74 pixels,
      // three lines use 57 and the fourth shows its top 17.
      if (row < 0 || row >= VisibleLines(g) + 1 || c.newline || c.comp == -2) continue;
      const int x = g.inner.l + c.x, top = g.inner.t + row * kFontPx;
      if (c.glyph) cv.Glyph(*c.glyph, x, top, kInk, g.inner);
      if (c.comp >= 0) {
        // The part of the composition being converted gets a second underline row, so it looks
        // thicker than the rest.
        const bool target = c.comp >= e.target_start && c.comp < e.target_start + e.target_length;
        for (int i = 0; i < c.advance; ++i) {
          cv.Ink(x + i, top + kFontPx - 1, 255, kInk, g.inner);
          if (target) cv.Ink(x + i, top + kFontPx - 2, 255, kInk, g.inner);
        }
      }
    }
  }
  if (g.focus == kFocusEdit && ((VeltimeGetTime() - g.blink_start) / kBlinkMs) % 2 == 0) {
    const Cell& c = cells[std::min(caret_cell, cells.size() - 1)];
    const int row = c.line - g.scroll_line;
    for (int y = 0; y < kFontPx; ++y) cv.Ink(g.inner.l + c.x, g.inner.t + row * kFontPx + y, 255, kInk, g.inner);
  }

  // The counter, OK (the default button) and キャンセル.
  if (g.counter[0]) cv.Text(Cp932Codes(g.counter), g.counter_box.l, g.counter_box.t - 3, kInk, g.client);
  DrawButton(cv, g.ok, Ascii("OK"), g.focus == kFocusOk, g.focus == kFocusEdit, g.ok_enabled, g.pressed == kHitOk);
  static const std::vector<uint32_t> kCancelLabel{0x30AD, 0x30E3, 0x30F3, 0x30BB, 0x30EB};  // キャンセル
  DrawButton(cv, g.cancel, kCancelLabel, g.focus == kFocusCancel, false, true, g.pressed == kHitCancel);
}

}  // namespace

bool DialogActive() { return g_dialog != nullptr; }

// Gives the caret as a one-pixel-wide box in frame pixels. The serial is written whenever a dialog
// is open, but the caret box only when the return is true, that is, while the edit has the focus.
bool DialogImeRect(VelRect* caret, uint32_t* serial) {
  Dialog* g = g_dialog;
  if (!g) return false;
  *serial = g->serial;
  if (g->focus != kFocusEdit) return false;
  size_t caret_cell = 0;
  const std::vector<Cell> cells = LayOutText(*g, &caret_cell);
  // A call may come between a caret move and the next Draw, so the scroll position is brought up
  // to date here too.
  ScrollToCaret(*g, cells, caret_cell);
  const Cell& c = cells[std::min(caret_cell, cells.size() - 1)];
  const int x = g->inner.l + c.x, y = g->inner.t + (c.line - g->scroll_line) * kFontPx;
  *caret = VelRect{x, y, x + 1, y + kFontPx};
  return true;
}

}  // namespace vel::ui

// Returns 1 with the text in d->result, 0 when cancelled, with d->result left unwritten, and -1
// when the dialog cannot open. The call returns only once the dialog is closed.
VEL_API int VelTextInputDialog(const VelTextDialog* d) {
  using namespace vel::ui;
  // One g_dialog means one dialog at a time, so a call from inside an open one is refused. The
  // result buffer must hold max_bytes and the terminator.
  if (d == nullptr || !vel::Initialised() || g_dialog != nullptr || d->max_bytes < 1 || d->max_bytes > 4096 ||
      d->result == nullptr || d->result_size < d->max_bytes + 1)
    return -1;
  Dialog g;
  g.d = d;
  g.entry.multi_line = false;  // new lines go through NewLine, which counts them as CR LF
  g.entry.text = FromOutside(d->text ? d->text : "", static_cast<size_t>(d->max_bytes));
  g.entry.caret = g.entry.text.size();
  g.title = Cp932Codes(d->title ? d->title : "");
  {
    const vel::FrameBuffer& f = vel::Frame();
    LayOutDialog(g, f.width, f.height);
  }
  g.blink_start = VeltimeGetTime();
  // Run before the first pass, so the counter and the state of OK already fit the starting text.
  Recount(g);
  g_dialog = &g;
  VelDebugPrintf(10, 0, "text dialog open: %s", d->title ? d->title : "");
  const bool headless = vel::HeadlessActive();
  while (g.result < 0) {
    g.events = 0;
    // The handlers set g.result during this call. A false return ends the loop, and it counts as a
    // cancel unless a handler has already set a result.
    if (!vel::ModalTick(kDialogSink, Draw, &g)) {
      if (g.result < 0) {
        VelDebugPrintf(16, 0, "text dialog: the program is ending; cancelled");
        g.result = 0;
      }
      break;
    }
    // With no window there is nobody to type, so a pass without input and with no replay left
    // would otherwise repeat for ever.
    if (g.result < 0 && headless && g.events == 0 && !vel::InputReplayPending()) {
      VelDebugPrintf(16, 0, "text dialog: no more input; cancelled");
      g.result = 0;
    }
  }
  // Cleared before ModalEnd, so anything that asks from here on finds no dialog open.
  g_dialog = nullptr;
  vel::ModalEnd();
  if (g.result != 1) return 0;
  const std::string out = WithCrLf(g.entry.text);
  const size_t n = std::min(out.size(), static_cast<size_t>(d->result_size - 1));
  std::memcpy(d->result, out.data(), n);
  d->result[n] = 0;
  return 1;
}
