// The debug views' windows: each view its own small resizable window, drawn on the CPU into
// the window surface with VEL's default face. Word views show one row per word, read through
// the attached pointer at each draw; text views the newest log lines at the bottom. The wheel
// scrolls; closing a view's window hides it and the game goes on.
#include "vel/sdl/sdl_lib.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <vel/core.h>
#include "platform/cp932.h"
#include "vel/core/internal.h"
#include "vel/font/font_internal.h"
#include "vel/ui/debug_view.h"

namespace vel {
bool SdlClientRect(int* x, int* y, int* w, int* h);
bool SdlUsableBounds(VelRect* out);
}  // namespace vel

namespace vel::ui {
namespace {

constexpr uint32_t kRefreshMs = 250;  // words and lines change under the view without telling it
constexpr int kFontPx = 14, kLineH = 17, kPad = 4;
constexpr int kWheelRows = 3;
constexpr uint32_t kPaper = 0xFFFFFFFFu, kInk = 0xFF000000u, kHeadPaper = 0xFFE4E4E4u, kRule = 0xFFB0B0B0u;

struct ViewWindow {
  int id = 0;
  SDL_Window* window = nullptr;
  uint32_t window_id = 0;
  bool shown = false;  // as the window stands
  bool dirty = true;
  bool failed = false;  // the window could not be made: not tried again
  int scroll = 0;  // word views: the first row; text views: rows back from the newest
  std::vector<std::string> drawn;  // what the last draw showed
  SDL_Rect placed{};  // where it was opened
};

std::vector<ViewWindow> g_windows;  // main thread only
uint64_t g_serial = 0;
uint32_t g_last_refresh = 0;

ViewWindow* ByWindowId(uint32_t window_id) {
  for (ViewWindow& w : g_windows)
    if (w.window && w.window_id == window_id) return &w;
  return nullptr;
}

uint32_t EventWindowId(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT: return e.window.windowID;
    case SDL_KEYDOWN: case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTEDITING: return e.edit.windowID;
    case SDL_TEXTEDITING_EXT: return e.editExt.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    default: return 0;
  }
}

// ---- contents --------------------------------------------------------------------------------

struct Layout {
  std::vector<std::string> head;  // fixed lines at the top, on grey
  int rows = 1;                   // rows that fit below them
};

Layout LayoutOf(const DebugViewInfo& v, int height) {
  Layout l;
  if (v.kind == kDebugViewWords) l.head.push_back("index  hex" + std::string(11, ' ') + "decimal");  // over the row columns
  else if (v.id == kDebugViewHistoryId) l.head.push_back("");  // the frame line, filled at draw
  const int top = kPad + static_cast<int>(l.head.size()) * kLineH + (l.head.empty() ? 0 : kPad);
  l.rows = std::max(1, (height - top - kPad) / kLineH);
  return l;
}

// What the view shows now; scroll is kept within the rows there are.
std::vector<std::string> Contents(const DebugViewInfo& v, ViewWindow& w, Layout& l) {
  std::vector<std::string> rows;
  if (v.kind == kDebugViewWords) {
    w.scroll = DebugScrollClamp(w.scroll, v.words, l.rows);
    // The words belong to the engine: read them where it does not write them.
    RenderHold hold;
    rows = DebugWordRows(v.data, v.words, w.scroll, l.rows);
  } else {
    const DebugLineSource source = DebugSourceOfView(v.id);
    const int total = static_cast<int>(DebugRing(source).Size());
    w.scroll = DebugScrollClamp(w.scroll, total, l.rows);
    rows = DebugRing(source).Tail(static_cast<size_t>(w.scroll), static_cast<size_t>(l.rows));
    if (v.id == kDebugViewHistoryId) {
      const void* x = nullptr;
      const void* t = nullptr;
      DebugViews().FrameWords(&x, &t);
      RenderHold hold;
      l.head[0] = DebugFrameLine(x, t);
    }
  }
  std::vector<std::string> all = l.head;
  all.insert(all.end(), rows.begin(), rows.end());
  return all;
}

// ---- drawing ---------------------------------------------------------------------------------

struct Canvas {
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  void Fill(int l, int t, int r, int b, uint32_t c) {
    l = std::max(l, 0), t = std::max(t, 0), r = std::min(r, w), b = std::min(b, h);
    for (int y = t; y < b; ++y) std::fill_n(&px[static_cast<size_t>(y) * w + l], std::max(0, r - l), c);
  }
  void Ink(int x, int y, unsigned a) {
    if (a == 0 || x < 0 || y < 0 || x >= w || y >= h) return;
    uint32_t& p = px[static_cast<size_t>(y) * w + x];
    auto mix = [&](int shift) {
      const unsigned d = (p >> shift) & 255, s = (kInk >> shift) & 255;
      return ((d * (255 - a) + s * a + 127) / 255) << shift;
    };
    p = 0xFF000000u | mix(16) | mix(8) | mix(0);
  }
  // A CP932 line from (x, top), cut at the right edge.
  void Text(const std::string& s, int x, int top) {
    std::lock_guard<std::recursive_mutex> lock(font::Mutex());
    for (size_t i = 0; i < s.size() && x < w;) {
      const unsigned char b0 = static_cast<unsigned char>(s[i]);
      uint32_t code = b0;
      size_t n = 1;
      if (platform::Cp932IsLeadByte(b0) && i + 1 < s.size()) {
        code = b0 << 8 | static_cast<unsigned char>(s[i + 1]);
        n = 2;
      }
      i += n;
      uint32_t cp = font::Cp932ToUnicode(code);
      if (cp == 0) cp = '?';
      font::GlyphPtr g = font::GlyphGetDefault(false, kFontPx, cp, false);
      if (!g) {
        x += n == 2 ? kFontPx : kFontPx / 2;
        continue;
      }
      if (!g->bMissing)
        for (int yy = 0; yy < g->nH; ++yy)
          for (int xx = 0; xx < g->nW; ++xx)
            Ink(x + g->nLeft + xx, top + g->nTop + yy, g->coverage[static_cast<size_t>(yy) * g->nW + xx]);
      x += g->nAdvance;
    }
  }
};

void Draw(ViewWindow& w, const std::vector<std::string>& lines, size_t head) {
  SDL_Surface* s = SDL_GetWindowSurface(w.window);
  if (s == nullptr || s->w <= 0 || s->h <= 0) return;
  Canvas c;
  c.w = s->w;
  c.h = s->h;
  c.px.assign(static_cast<size_t>(c.w) * c.h, kPaper);
  int y = kPad;
  if (head > 0) {
    c.Fill(0, 0, c.w, kPad + static_cast<int>(head) * kLineH + kPad / 2, kHeadPaper);
    c.Fill(0, kPad + static_cast<int>(head) * kLineH + kPad / 2, c.w, kPad + static_cast<int>(head) * kLineH + kPad / 2 + 1, kRule);
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i == head && head > 0) y += kPad;
    c.Text(lines[i], kPad, y);
    y += kLineH;
  }
  if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  SDL_ConvertPixels(c.w, c.h, SDL_PIXELFORMAT_ARGB8888, c.px.data(), c.w * 4, s->format->format, s->pixels, s->pitch);
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  SDL_UpdateWindowSurface(w.window);
}

// ---- windows -----------------------------------------------------------------------------------

bool Overlap(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The first place on the desktop, row by row, that covers neither the game window nor another
// view; failing that one that covers no other view; failing that one step down and right per view.
SDL_Rect PlaceFor(int width, int height) {
  VelRect desk{0, 0, 1920, 1080};
  SdlUsableBounds(&desk);
  SDL_Rect game{0, 0, 0, 0};
  SdlClientRect(&game.x, &game.y, &game.w, &game.h);
  std::vector<SDL_Rect> taken;
  for (const ViewWindow& w : g_windows)
    if (w.window) taken.push_back(w.placed);
  constexpr int kStep = 16;
  for (int pass = 0; pass < 2; ++pass)
    for (int y = desk.top; y + height <= desk.bottom; y += kStep)
      for (int x = desk.left; x + width <= desk.right; x += kStep) {
        const SDL_Rect r{x, y, width, height};
        if (pass == 0 && Overlap(r, game)) continue;
        if (std::none_of(taken.begin(), taken.end(), [&](const SDL_Rect& t) { return Overlap(r, t); })) return r;
      }
  const int k = static_cast<int>(taken.size());
  return SDL_Rect{desk.left + k * 24, desk.top + k * 28, width, height};
}

void Open(ViewWindow& w, const DebugViewInfo& v) {
  const int width = v.kind == kDebugViewWords ? 300 : 560;
  const int height = v.kind == kDebugViewWords ? 340 : 260;
  w.placed = PlaceFor(width, height);
  const std::string title = platform::Cp932ToUtf8(v.title);
  w.window = SDL_CreateWindow(title.c_str(), w.placed.x, w.placed.y, width, height,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_UTILITY);
  if (w.window == nullptr) {
    w.failed = true;
    VelDebugPrintf(16, 0, "debug view %d: no window (%s)", v.id, SDL_GetError());
    return;
  }
  w.window_id = SDL_GetWindowID(w.window);
  w.shown = true;
  w.dirty = true;
}

void Close(ViewWindow& w) {
  if (w.window) SDL_DestroyWindow(w.window);
  w.window = nullptr;
  w.window_id = 0;
}

}  // namespace

bool DebugViewsEvent(const SDL_Event& e) {
  if (g_windows.empty()) return false;
  const uint32_t id = EventWindowId(e);
  ViewWindow* w = id != 0 ? ByWindowId(id) : nullptr;
  if (w == nullptr) return false;
  if (e.type == SDL_WINDOWEVENT) {
    switch (e.window.event) {
      case SDL_WINDOWEVENT_CLOSE:
        // Only the view goes: the game window's close still ends the game.
        DebugViews().SetShown(w->id, false);
        SDL_HideWindow(w->window);
        w->shown = false;
        break;
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_SHOWN:
        w->dirty = true;
        break;
      default:
        break;
    }
  } else if (e.type == SDL_MOUSEWHEEL) {
    const int y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;  // + away from the user
    const std::vector<DebugViewInfo> views = DebugViews().Views();
    const bool words = std::any_of(views.begin(), views.end(),
                                   [&](const DebugViewInfo& v) { return v.id == w->id && v.kind == kDebugViewWords; });
    w->scroll += (words ? -y : y) * kWheelRows;
    w->dirty = true;
  }
  return true;  // keys, clicks and text in a view are not the game's
}

void DebugViewsTick() {
  if (g_windows.empty() && DebugViews().Empty()) return;
  const uint32_t now = SDL_GetTicks();
  const uint64_t serial = DebugViews().Serial();
  const bool refresh = now - g_last_refresh >= kRefreshMs;
  const bool dirty = std::any_of(g_windows.begin(), g_windows.end(), [](const ViewWindow& w) { return w.dirty; });
  if (!refresh && !dirty && serial == g_serial) return;
  if (refresh) g_last_refresh = now;
  g_serial = serial;
  // Once the game ends its memory may go: nothing more is read.
  const bool ending = VelEndIs() != 0;

  std::vector<DebugViewInfo> views = DebugViews().Views();
  // Word views are narrow and fit beside the game window: they are placed first.
  std::stable_sort(views.begin(), views.end(), [](const DebugViewInfo& a, const DebugViewInfo& b) { return a.kind > b.kind; });
  // Views dropped since (a new run's table): their windows go.
  auto gone = [&](const ViewWindow& w) {
    return std::none_of(views.begin(), views.end(), [&](const DebugViewInfo& v) { return v.id == w.id; });
  };
  for (ViewWindow& w : g_windows)
    if (gone(w)) Close(w);
  g_windows.erase(std::remove_if(g_windows.begin(), g_windows.end(), gone), g_windows.end());
  for (const DebugViewInfo& v : views) {
    auto it = std::find_if(g_windows.begin(), g_windows.end(), [&](const ViewWindow& w) { return w.id == v.id; });
    if (it == g_windows.end()) {
      g_windows.push_back(ViewWindow{});
      it = g_windows.end() - 1;
      it->id = v.id;
    }
    ViewWindow& w = *it;
    if (v.shown && !w.window && !w.failed) Open(w, v);
    if (!w.window) continue;
    if (v.shown != w.shown) {
      if (v.shown) SDL_ShowWindow(w.window); else SDL_HideWindow(w.window);
      w.shown = v.shown;
      w.dirty = w.dirty || v.shown;
    }
    if (!w.shown || ending) {
      w.dirty = false;  // a hidden view is drawn whole when shown again
      continue;
    }
    int ww = 0, wh = 0;
    SDL_GetWindowSize(w.window, &ww, &wh);
    Layout l = LayoutOf(v, wh);
    std::vector<std::string> lines = Contents(v, w, l);
    if (w.dirty || lines != w.drawn) {
      Draw(w, lines, l.head.size());
      w.drawn = std::move(lines);
    }
    w.dirty = false;
  }
}

bool DebugViewsHaveWindows() {
  return std::any_of(g_windows.begin(), g_windows.end(), [](const ViewWindow& w) { return w.window != nullptr; });
}

void DebugViewsShutdown() {
  for (ViewWindow& w : g_windows) Close(w);
  g_windows.clear();
  g_serial = 0;
  DebugViewsFeedOff();
  DebugViews().Clear();
  DebugRing(kDebugSourceTrace).Clear();
  DebugRing(kDebugSourceOutput).Clear();
}

}  // namespace vel::ui
