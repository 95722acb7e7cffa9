/*
 * Owns a zeroed engine context and the byte vectors its script image and lists point into, so a
 * test can run scripts without game files. Assemble, AssembleFile and LoadCode each turn their
 * input into bytes and hand them to Load, which fills the context's pointers, sets the pc and
 * decodes the image; Run then executes it. The context holds raw pointers into the vectors, so
 * they must stay unchanged until the next Load or the harness's end.
 */
#include "tests/support/engine_harness.h"

#include <cstdlib>
#include <cstring>

#include "engine/script/interpreter.h"
#include "engine/script/script_state.h"
#include "graphics/anime.h"
#include "graphics/graph_object.h"
#include <vel/vel.h>
#include "tools/sasm/sasm.h"

#include <gtest/gtest.h>

namespace sorvane_test {

// Shifts rather than a memcpy fix the byte order whatever the host: 0x12345678 gives 78 56 34 12.
std::vector<uint8_t> WordsToBytes(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> out(words.size() * 4);
  for (size_t i = 0; i < words.size(); ++i) {
    uint32_t w = words[i];
    out[i * 4] = static_cast<uint8_t>(w);
    out[i * 4 + 1] = static_cast<uint8_t>(w >> 8);
    out[i * 4 + 2] = static_cast<uint8_t>(w >> 16);
    out[i * 4 + 3] = static_cast<uint8_t>(w >> 24);
  }
  return out;
}

EngineHarness::EngineHarness() {
  // Zeroed memory leaves pointers null and counts 0 until something sets them.
  ctx_ = static_cast<EngineContext*>(std::calloc(1, sizeof(EngineContext)));
  ctx_->hEngineList = VelListCreate();
  // A render target as the engine init makes one; the graph objects of a test die with it.
  ctx_->hRenderTarget = VelRenderInit();
  VelRenderSetActive(ctx_->hRenderTarget);
  // As the engine's reset does: face slots unset, text lists bound.
  AdvLayerReleaseAll(ctx_);
  AdvAnimeBind(ctx_);
}

// Teardown goes from what hangs on the context to the context itself: graph objects go before the
// render target, list entries before their list, and ctx_ last because the calls above read it.
EngineHarness::~EngineHarness() {
  AdvLayerReleaseAll(ctx_);
  TextRevealBufferFree(&ctx_->messageWindow.RevealMask);  // a text_init or a restored window made it
  AdvScriptImageDecodeFree(ctx_->script.runner);
  while (GraphObject* o = AdvGraphObjectFirst()) AdvGraphObjectRelease(o);
  AdvAnimeReleaseAll();
  AdvAnimeBind(nullptr);
  VelRenderUninit(ctx_->hRenderTarget);
  if (ctx_->hEngineList) {
    while (void* d = VelListPopFirst(ctx_->hEngineList)) VelMemoryFree(d);
    VelListRelease(ctx_->hEngineList);
  }
  std::free(ctx_);
}

namespace {
// Lists are kept with one NUL byte past their end, as the loader keeps them.
void Attach(std::vector<uint8_t>& v, uint8_t** ptr, uint32_t* size) {
  if (v.empty()) {
    *ptr = nullptr;
    *size = 0;
    return;
  }
  *size = static_cast<uint32_t>(v.size());
  // The size is taken before this push, so the NUL is not counted; the pointer is taken after it,
  // since push_back may move the buffer.
  v.push_back(0);
  *ptr = v.data();
}
}  // namespace

void EngineHarness::Load(std::vector<uint8_t> script, std::vector<uint8_t> file_list, std::vector<uint8_t> text_list,
                         std::vector<uint8_t> mem_table, std::vector<uint8_t> point_list) {
  script_ = std::move(script);
  file_ = std::move(file_list);
  text_ = std::move(text_list);
  mem_ = std::move(mem_table);
  point_ = std::move(point_list);
  ScriptRunner& r = ctx_->script.runner;
  Attach(script_, &r.lpImage, &r.dwImageSize);
  DataListState& d = ctx_->dataLists;
  Attach(file_, &d.lpFileList, &d.dwFileListSize);
  Attach(text_, &d.lpTextList, &d.dwTextListSize);
  Attach(mem_, &d.lpMemTable, &d.dwMemTableSize);
  Attach(point_, &d.lpPointList, &d.dwPointListSize);
  // The start offset is the third header word. An image under 12 bytes has none, and 12, the
  // header's length, is used.
  uint32_t start = 12;
  if (r.dwImageSize >= 12) std::memcpy(&start, r.lpImage + 8, 4);
  r.dwCodeBase = kScriptCodeBase;
  r.dwPc = r.dwRestartOffset = start;
  AdvScriptImageDecode(ctx_);
}

void EngineHarness::LoadCode(const std::vector<uint32_t>& code, const std::vector<uint32_t>& labels,
                             const std::vector<int32_t>& mem_words) {
  std::vector<uint32_t> words = {0x30327653u, 0x12345678u, 12u};
  words.insert(words.end(), code.begin(), code.end());
  std::vector<uint32_t> point(4, 0);
  // Labels are stored backwards after four zero words: {a, b} becomes 0 0 0 0 b a, so label 1 is
  // the last word.
  for (size_t k = labels.size(); k > 0; --k) point.push_back(labels[k - 1]);
  std::vector<uint32_t> mem(4, 0);
  for (int32_t w : mem_words) mem.push_back(static_cast<uint32_t>(w));
  Load(WordsToBytes(words), {}, {}, WordsToBytes(mem), WordsToBytes(point));
}

int EngineHarness::Run() { return AdvScriptRun(ctx_); }

void EngineHarness::Assemble(const std::string& source) {
  sasm::Images images;
  std::string error;
  // On failure ASSERT_TRUE returns from this function alone: Load is skipped, any earlier image
  // stays loaded, and the calling test goes on unless it checks.
  ASSERT_TRUE(sasm::AssembleImages(source, &images, &error)) << error;
  symbols_ = images.mSymbols;
  Load(std::move(images.vScript), std::move(images.vFile), std::move(images.vText), std::move(images.vMem),
       std::move(images.vPoint));
}

void EngineHarness::AssembleFile(const std::string& path) {
  std::string source, error;
  std::vector<sasm::SourceLine> lines;
  ASSERT_TRUE(sasm::ReadSource(path, &source, &lines, &error)) << error;
  sasm::Images images;
  ASSERT_TRUE(sasm::AssembleImages(source, &images, &error)) << sasm::MapSourceLines(error, lines);
  symbols_ = images.mSymbols;
  Load(std::move(images.vScript), std::move(images.vFile), std::move(images.vText), std::move(images.vMem),
       std::move(images.vPoint));
}

uint32_t EngineHarness::Symbol(const std::string& name) const {
  auto it = symbols_.find(name);
  // An unknown name fails the test without stopping it, and 0 is returned.
  EXPECT_NE(it, symbols_.end()) << "no symbol " << name;
  return it == symbols_.end() ? 0 : it->second;
}

}  // namespace sorvane_test
