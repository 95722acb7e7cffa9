// Faces: the default Japanese faces, faces a .dat names, FreeType rendering and the glyph cache.
// Nothing is resolved before the first glyph is asked for: fontconfig's set-up costs more than
// the start-up budget allows.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_SYNTHESIS_H
#include <iconv.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <list>
#include <unordered_map>

#include <vel/vel.h>
#include "platform/cp932.h"
#include "vel/font/font_internal.h"
#include "vel/headless/control.h"

namespace vel::font {

// Turns CP932 codes into Unicode, and Unicode characters into coverage bitmaps with their
// placement. GlyphGet picks a face by type, looks in one shared cache and renders through FreeType
// on a miss; types without a loaded face fall back to the defaults. FacesLoad builds a complete
// new set before it replaces the old one and empties the cache. The faces, the FreeType handle and
// the cache have no locks of their own, so callers hold this mutex around them.
std::recursive_mutex& Mutex() {
  static std::recursive_mutex m;
  return m;
}

FontState& State() {
  static FontState s;
  return s;
}

// ---- code page ---------------------------------------------------------------------------------

namespace {

// Indexed by the code itself: a single byte at its value, a pair at lead << 8 | trail, so 0x82A0
// holds 0x3042. An entry of 0 means no character.
std::vector<uint16_t> BuildCp932Table() {
  std::vector<uint16_t> table(65536, 0);
  iconv_t cd = iconv_open("UTF-16LE", "CP932");
  // Without a converter only printable ASCII is mapped; every other code stays 0.
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    for (int c = 0x20; c < 0x7F; ++c) table[c] = static_cast<uint16_t>(c);
    return table;
  }
  auto one = [&](const unsigned char* in, size_t n) -> uint16_t {
    // Resets the conversion state, so that a rejected code cannot affect the next one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = reinterpret_cast<char*>(const_cast<unsigned char*>(in));
    size_t left = n;
    unsigned char out[8];
    char* dst = reinterpret_cast<char*>(out);
    size_t room = sizeof out;
    if (iconv(cd, &src, &left, &dst, &room) == static_cast<size_t>(-1) || left != 0) return 0;
    if (sizeof out - room != 2) return 0;  // nothing, or a pair outside the BMP
    return static_cast<uint16_t>(out[0] | out[1] << 8);
  };
  for (int b = 1; b < 256; ++b) {
    if (platform::Cp932IsLeadByte(static_cast<unsigned char>(b))) continue;
    unsigned char in[1] = {static_cast<unsigned char>(b)};
    table[b] = one(in, 1);
  }
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!platform::Cp932IsLeadByte(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      unsigned char in[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
      table[lead << 8 | trail] = one(in, 2);
    }
  }
  iconv_close(cd);
  // The engine's texts mean a backslash by 0x5C, whatever the code page's yen reading.
  table[0x5C] = '\\';
  return table;
}

}  // namespace

// The table is built on the first call; codes above 0xFFFF give 0.
uint32_t Cp932ToUnicode(uint32_t code) {
  static const std::vector<uint16_t> table = BuildCp932Table();
  return code < table.size() ? table[code] : 0;
}

// ---- faces -------------------------------------------------------------------------------------

namespace {

// Both the number of type slots and the most lines a face list may have.
constexpr int kTypeCount = 8;
constexpr size_t kCacheCapacity = 4096;

struct Face {
  FT_Face ft = nullptr;
  std::vector<uint8_t> bytes;  // the font data FreeType reads from
  int nId = 0;
  long nAsc = 0, nDesc = 0;    // OS/2 typographic ascender / descender (font units)
  // The destructor body runs before the members are destroyed, so FreeType closes the face while
  // bytes still exists.
  ~Face() {
    if (ft != nullptr) FT_Done_Face(ft);
  }
};
using FacePtr = std::shared_ptr<Face>;

std::atomic<bool> g_cell_face{false};

struct Faces {
  FT_Library lib = nullptr;
  bool bLibTried = false;
  int nNextId = 1;
  FacePtr gothic, mincho;               // the defaults
  bool bGothicTried = false, bMinchoTried = false;
  FacePtr loaded[kTypeCount];           // from VelFontLoad
};

Faces& F() {
  static Faces f;
  return f;
}

// Initialises FreeType once. A failure is remembered, and all later face requests fail without
// another attempt.
bool LibReady() {
  Faces& f = F();
  if (!f.bLibTried) {
    f.bLibTried = true;
    if (FT_Init_FreeType(&f.lib) != 0) f.lib = nullptr;
  }
  return f.lib != nullptr;
}

// Fills the metrics and id of a face FreeType has opened; false when it is no scalable face.
bool FaceFinish(Face& face) {
  if (!FT_IS_SCALABLE(face.ft)) return false;
  FT_Select_Charmap(face.ft, FT_ENCODING_UNICODE);
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face.ft, FT_SFNT_OS2));
  // FreeType marks an absent OS/2 table with version 0xFFFF. A zero or negative span is refused
  // too, because RenderGlyph divides by it.
  if (os2 != nullptr && os2->version != 0xFFFF && os2->sTypoAscender - os2->sTypoDescender > 0) {
    face.nAsc = os2->sTypoAscender;
    face.nDesc = os2->sTypoDescender;
  } else {
    face.nAsc = face.ft->ascender;
    face.nDesc = face.ft->descender;
    if (face.nAsc - face.nDesc <= 0) {
      // Last resort: seven eighths of the em above the baseline and the rest below, so 1000 units
      // give 875 and -125.
      face.nAsc = face.ft->units_per_EM * 7 / 8;
      face.nDesc = face.nAsc - face.ft->units_per_EM;
    }
  }
  // Every face gets a fresh id, which keeps its glyphs apart from those of other faces in the
  // cache.
  face.nId = F().nNextId++;
  return true;
}

// A face from font bytes; nullptr when FreeType does not take them.
FacePtr FaceFromBytes(std::vector<uint8_t> bytes, int index) {
  if (!LibReady() || bytes.empty()) return nullptr;
  auto face = std::make_shared<Face>();
  // FreeType reads from this buffer without copying it, so the bytes move into the Face before it
  // is opened and live as long as it does.
  face->bytes = std::move(bytes);
  if (FT_New_Memory_Face(F().lib, face->bytes.data(), static_cast<FT_Long>(face->bytes.size()), index, &face->ft) != 0) {
    // Keeps the destructor from closing a face that was never opened.
    face->ft = nullptr;
    return nullptr;
  }
  return FaceFinish(*face) ? face : nullptr;
}

// A face from a file of the system's fonts: FreeType maps it rather than holding a copy.
FacePtr FaceFromNative(const std::string& path, int index) {
  if (!LibReady()) return nullptr;
  auto face = std::make_shared<Face>();
  if (FT_New_Face(F().lib, path.c_str(), index, &face->ft) != 0) {
    face->ft = nullptr;
    return nullptr;
  }
  return FaceFinish(*face) ? face : nullptr;
}

// A face through VEL's file search (name is CP932); nullptr when not found or not a font.
FacePtr FaceFromVelFile(const char* name) {
  void* data = nullptr;
  uint32_t size = 0;
  if (!VelFileReadAll(name, &data, &size)) return nullptr;
  std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  VelMemoryFree(data);
  return FaceFromBytes(std::move(bytes), 0);
}

// A face fontconfig matches for a UTF-8 pattern, asked for Japanese; refused without U+3042.
FacePtr FaceFromPattern(const std::string& utf8) {
  if (!FcInit()) return nullptr;
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(utf8.c_str()));
  if (pat == nullptr) return nullptr;
  FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res = FcResultNoMatch;
  // Fontconfig returns the nearest font even for an unknown name, so a match alone proves nothing;
  // the character test below decides.
  FcPattern* match = FcFontMatch(nullptr, pat, &res);
  FcPatternDestroy(pat);
  if (match == nullptr) return nullptr;
  FacePtr face;
  FcChar8* file = nullptr;
  FcCharSet* cs = nullptr;
  int index = 0;
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
      FcPatternGetCharSet(match, FC_CHARSET, 0, &cs) == FcResultMatch && FcCharSetHasChar(cs, 0x3042)) {
    face = FaceFromNative(reinterpret_cast<const char*>(file), index);
  }
  // The file name and character set belong to the match, so it is destroyed only after the face
  // has been opened.
  FcPatternDestroy(match);
  return face;
}

// Searches by name, then at a fixed path, once per face. A failed search is remembered as well, so
// it is neither repeated nor logged for each glyph.
FacePtr DefaultFace(bool mincho) {
  Faces& f = F();
  bool& tried = mincho ? f.bMinchoTried : f.bGothicTried;
  FacePtr& slot = mincho ? f.mincho : f.gothic;
  if (!tried) {
    tried = true;
    slot = FaceFromPattern(mincho ? "IPAMincho" : "IPAGothic");
    if (!slot) {
      slot = FaceFromNative(mincho ? "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf"
                                   : "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                            0);
    }
    if (!slot) VelDebugPrintf(16, 0, "font: no %s face found", mincho ? "IPAMincho" : "IPAGothic");
  }
  return slot;
}

// A loaded face for the type wins. Otherwise type 1 tries the default mincho, and everything else
// ends at type 0: its loaded face, or the default gothic. So type 5 with an empty slot draws with
// whatever type 0 uses. Null means that no face was found at all.
FacePtr FaceOf(int type) {
  Faces& f = F();
  if (type >= 0 && type < kTypeCount && f.loaded[type]) return f.loaded[type];
  if (type == 1) {
    FacePtr m = DefaultFace(true);
    if (m) return m;
  }
  if (type != 0) return FaceOf(0);
  return DefaultFace(false);
}

// ---- glyph cache -------------------------------------------------------------------------------

struct Cache {
  using Entry = std::pair<uint64_t, GlyphPtr>;
  // The index stores iterators into this list. They survive moves and the removal of other
  // entries, but both containers must be changed together.
  std::list<Entry> lru;  // most recent first
  std::unordered_map<uint64_t, std::list<Entry>::iterator> index;
};

Cache& C() {
  static Cache c;
  return c;
}

// Packs the face id into bits 40 to 63, the size into 29 to 39, the character into 1 to 21 and the
// cell flag into bit 0. Sizes up to 1024 and all Unicode values fit their fields.
uint64_t KeyOf(int face_id, int size, uint32_t code, bool cell) {
  return static_cast<uint64_t>(face_id & 0xFFFFFF) << 40 | static_cast<uint64_t>(size & 0x7FF) << 29 |
         static_cast<uint64_t>(code & 0x1FFFFF) << 1 | (cell ? 1u : 0u);
}

// Makes a solid box instead of a real glyph, leaving one pixel free at the right and bottom.
// Characters from U+1100 up are full width, except half-width katakana: at size 24, U+3042 gives
// 23 x 23 with advance 24, and "A" gives 11 x 23 with advance 12.
GlyphPtr CellGlyph(int size, uint32_t unicode) {
  auto g = std::make_shared<Glyph>();
  bool wide = unicode >= 0x1100 && !(unicode >= 0xFF61 && unicode <= 0xFF9F);
  g->nAdvance = wide ? size : size / 2;
  if (unicode == 0x20 || unicode == 0x3000) return g;  // blanks stay blank
  g->nW = g->nAdvance - 1;
  g->nH = size - 1;
  // Tiny sizes leave no box: at size 1 a narrow character has advance 0 and would have width -1.
  if (g->nW <= 0 || g->nH <= 0) {
    g->nW = g->nH = 0;
    return g;
  }
  g->coverage.assign(static_cast<size_t>(g->nW) * g->nH, 255);
  return g;
}

// Failures return a glyph marked missing rather than null, so they are cached too and callers can
// still advance the pen.
GlyphPtr RenderGlyph(Face& face, int size, uint32_t unicode, bool bold = false) {
  auto g = std::make_shared<Glyph>();
  FT_UInt index = FT_Get_Char_Index(face.ft, unicode);
  if (index == 0) {
    g->bMissing = true;
    return g;
  }
  // The size is set for each glyph because one face serves all sizes.
  if (FT_Set_Pixel_Sizes(face.ft, 0, static_cast<FT_UInt>(size)) != 0 ||
      FT_Load_Glyph(face.ft, index, FT_LOAD_TARGET_LIGHT) != 0) {
    g->bMissing = true;
    return g;
  }
  // Must come between loading and rendering, while the slot still holds an outline; it also widens
  // the advance read below.
  if (bold) FT_GlyphSlot_Embolden(face.ft->glyph);
  if (FT_Render_Glyph(face.ft->glyph, FT_RENDER_MODE_NORMAL) != 0) {
    g->bMissing = true;
    return g;
  }
  FT_GlyphSlot slot = face.ft->glyph;
  // The advance is in 64ths of a pixel and is rounded to the nearest: 800 is 12.5 pixels and gives
  // 13.
  g->nAdvance = static_cast<int>((slot->advance.x + 32) >> 6);
  long span = face.nAsc - face.nDesc;
  // Places the baseline by the ascender's share of the span. At size 24 with 880 and -120 it is
  // 21.12, so 21; a bitmap reaching 18 above it then gets nTop 3.
  int baseline = static_cast<int>(std::lround(static_cast<double>(size) * face.nAsc / span));
  const FT_Bitmap& bm = slot->bitmap;
  // A blank such as a space leaves here with its advance but no bitmap.
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0) return g;
  g->nLeft = slot->bitmap_left;
  g->nTop = baseline - slot->bitmap_top;
  g->nW = static_cast<int>(bm.width);
  g->nH = static_cast<int>(bm.rows);
  g->coverage.resize(static_cast<size_t>(g->nW) * g->nH);
  // Copied row by row because FreeType's rows may be padded, while coverage is packed at nW bytes
  // a row.
  for (int y = 0; y < g->nH; ++y)
    std::memcpy(&g->coverage[static_cast<size_t>(y) * g->nW], bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch,
                static_cast<size_t>(g->nW));
  return g;
}

}  // namespace

bool CellFaceOn() { return g_cell_face.load(std::memory_order_relaxed); }

bool FaceAvailable(int type) { return CellFaceOn() || FaceOf(type) != nullptr; }

// Returns null only when no face exists. Id 0 is left for box glyphs, as real ids start at 1. The
// cell flag is part of the key but does not alter the rendering.
GlyphPtr GlyphGet(int type, int size, uint32_t unicode, bool cell) {
  int face_id = 0;
  FacePtr face;
  if (!CellFaceOn()) {
    face = FaceOf(type);
    if (!face) return nullptr;
    face_id = face->nId;
  }
  Cache& c = C();
  uint64_t key = KeyOf(face_id, size, unicode, cell);
  auto it = c.index.find(key);
  if (it != c.index.end()) {
    // Moves the entry to the front without copying it, so the iterator in the index stays valid.
    c.lru.splice(c.lru.begin(), c.lru, it->second);
    return it->second->second;
  }
  GlyphPtr g = face ? RenderGlyph(*face, size, unicode) : CellGlyph(size, unicode);
  c.lru.emplace_front(key, g);
  c.index[key] = c.lru.begin();
  if (c.lru.size() > kCacheCapacity) {
    // The key is read from the last entry, so the index goes first. A caller still holding the
    // evicted glyph keeps it alive through its shared pointer.
    c.index.erase(c.lru.back().first);
    c.lru.pop_back();
  }
  return g;
}

// Uses the default faces only, whatever FacesLoad has installed; a missing mincho falls back to
// gothic. Boxes ignore bold.
GlyphPtr GlyphGetDefault(bool mincho, int size, uint32_t unicode, bool bold) {
  int face_id = 0;
  FacePtr face;
  if (!CellFaceOn()) {
    face = DefaultFace(mincho);
    if (!face && mincho) face = DefaultFace(false);
    if (!face) return nullptr;
    face_id = face->nId | (bold ? 0x800000 : 0);  // emboldened glyphs are cached apart
  }
  Cache& c = C();
  uint64_t key = KeyOf(face_id, size, unicode, false);
  auto it = c.index.find(key);
  if (it != c.index.end()) {
    c.lru.splice(c.lru.begin(), c.lru, it->second);
    return it->second->second;
  }
  GlyphPtr g = face ? RenderGlyph(*face, size, unicode, bold) : CellGlyph(size, unicode);
  c.lru.emplace_front(key, g);
  c.index[key] = c.lru.begin();
  if (c.lru.size() > kCacheCapacity) {
    c.index.erase(c.lru.back().first);
    c.lru.pop_back();
  }
  return g;
}

size_t GlyphCacheCount() { return C().lru.size(); }

void GlyphCacheClear() {
  C().lru.clear();
  C().index.clear();
}

// ---- loading -----------------------------------------------------------------------------------

namespace {

// A .dat text: printable CP932 lines (tabs allowed), LF or CR LF ends, no NUL.
bool SplitFaceText(const uint8_t* p, size_t n, std::vector<std::string>* lines) {
  std::string cur;
  for (size_t i = 0; i < n; ++i) {
    uint8_t c = p[i];
    if (c == '\n') {
      lines->push_back(cur);
      cur.clear();
      continue;
    }
    if (c == '\r') continue;
    if (c < 0x20 && c != '\t') return false;
    if (c == 0x7F) return false;
    if (platform::Cp932IsLeadByte(c)) {
      if (i + 1 >= n || p[i + 1] < 0x40 || p[i + 1] == 0x7F || p[i + 1] > 0xFC) return false;
      cur.push_back(static_cast<char>(c));
      // The trail byte is consumed with its lead, so it is never examined as a character of its
      // own.
      cur.push_back(static_cast<char>(p[++i]));
      continue;
    }
    cur.push_back(static_cast<char>(c));
  }
  // Text after the last LF counts as a line, while a closing LF adds no empty one.
  if (!cur.empty()) lines->push_back(cur);
  if (lines->size() > static_cast<size_t>(kTypeCount)) return false;
  for (std::string& l : *lines) {
    size_t a = l.find_first_not_of(" \t");
    size_t b = l.find_last_not_of(" \t");
    // Blank lines are kept as empty strings, because a line's position is its type number.
    l = a == std::string::npos ? std::string() : l.substr(a, b - a + 1);
  }
  return true;
}

}  // namespace

// Tries the file as a font first and as a face list second. The current faces stay in use unless
// the load succeeds.
int FacesLoad(const char* name) {
  if (name == nullptr || *name == 0) {
    VelDebugPrintf(16, 0, "font load error : no name");
    return 0;
  }
  void* data = nullptr;
  uint32_t size = 0;
  if (!VelFileReadAll(name, &data, &size)) {
    VelDebugPrintf(16, 0, "font load error : %s not found", name);
    return 0;
  }
  std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  VelMemoryFree(data);
  // Passes a copy, since the bytes are still needed as text if FreeType refuses them.
  FacePtr whole = FaceFromBytes(bytes, 0);
  if (whole) {
    FacesUnload();
    // Only slot 0 is filled; other types reach this face through FaceOf, except type 1 when the
    // default mincho exists.
    F().loaded[0] = whole;
    return 1;
  }
  std::vector<std::string> lines;
  if (!SplitFaceText(bytes.data(), bytes.size(), &lines)) {
    VelDebugPrintf(16, 0, "font load error : %s is neither a font nor a face list", name);
    return 0;
  }
  FacePtr got[kTypeCount];
  bool any = false;
  for (size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].empty()) continue;
    // Each line may name a font file or, failing that, a fontconfig pattern. The third line sets
    // type 2.
    FacePtr f = FaceFromVelFile(lines[k].c_str());
    if (!f) f = FaceFromPattern(platform::Cp932ToUtf8(lines[k]));
    if (!f) {
      VelDebugPrintf(16, 0, "font load error : %s: no Japanese face for \"%s\"", name, lines[k].c_str());
      // One unresolved line rejects the whole list, before any slot has changed.
      return 0;
    }
    got[k] = f;
    any = true;
  }
  if (!any) {
    VelDebugPrintf(16, 0, "font load error : %s names no face", name);
    return 0;
  }
  FacesUnload();
  for (int k = 0; k < kTypeCount; ++k) F().loaded[k] = got[k];
  return 1;
}

// Drops the loaded faces but keeps the defaults, so drawing falls back to them without a new
// search.
void FacesUnload() {
  for (FacePtr& f : F().loaded) f.reset();
  GlyphCacheClear();
}

}  // namespace vel::font

VEL_API void VelHeadlessFontCellFace(int on) {
  // Drawing holds the same lock, so the mode cannot change in the middle of a line.
  std::lock_guard<std::recursive_mutex> lock(vel::font::Mutex());
  vel::font::g_cell_face.store(on != 0);
  vel::font::GlyphCacheClear();
}
