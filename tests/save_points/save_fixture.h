// A headless engine inside a root task's data block (so the settings beside the context are
// the ones the save point reads), with the save context made as the engine init makes it.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "engine/engine_context.h"
#include "engine/script/call_stack.h"
#include "engine/script/interpreter.h"
#include "engine/startup/startup_globals.h"
#include "graphics/graph_object.h"
#include "save/save_point.h"
#include "tests/support/vel_fixture.h"
#include "tools/sasm/sasm.h"

namespace save_test {

// Builds an engine without a window for each test and tears it down again. SetUp creates the task
// block first, since root_ and ctx_ point into it, then the list, the render target and the save
// context. A test calls Assemble before it uses labels or takes a save point. Snapshots then move
// as plain bytes: Held copies out what a take left, the word helpers read or alter the copy, and
// Put hands it back for a load.
class SaveTest : public sorvane_test::VelFixture {
 public:
  void SetUp() override {
    VelFixture::SetUp();
    InitVel(1280, 720);
    ScreenWidth = 1280;
    ScreenHeight = 720;
    void* block = nullptr;
    task_ = VelTaskCreate(nullptr, nullptr, sizeof(RootTaskData), &block, 0, 0, "save test");
    ASSERT_NE(block, nullptr);
    VelTaskSetTaskData(task_);
    root_ = static_cast<RootTaskData*>(block);
    ctx_ = &root_->ctx;
    ctx_->hEngineList = VelListCreate();
    ctx_->hRenderTarget = VelRenderInit();
    VelRenderSetActive(ctx_->hRenderTarget);
    ASSERT_EQ(AdvSaveContextInit(ctx_), 1);
    AdvScriptReset(ctx_);
  }
  void TearDown() override {
    AdvScriptReset(ctx_);
    AdvSaveContextUninit(ctx_);
    while (GraphObject* o = AdvGraphObjectFirst()) AdvGraphObjectRelease(o);
    VelRenderUninit(ctx_->hRenderTarget);
    while (void* d = VelListPopFirst(ctx_->hEngineList)) VelMemoryFree(d);
    VelListRelease(ctx_->hEngineList);
    VelFixture::TearDown();
  }

  // Points the runner and the data lists into images_ without copying, so images_ has to stay
  // unchanged while the script state is in use; a second call replaces the images behind those
  // pointers. The entry offset is read from byte 8 of the script image and also becomes the
  // restart offset.
  void Assemble(const std::string& src) {
    std::string error;
    ASSERT_TRUE(sasm::AssembleImages(src, &images_, &error)) << error;
    ScriptRunner& r = ctx_->script.runner;
    r.lpImage = images_.vScript.data();
    r.dwImageSize = static_cast<uint32_t>(images_.vScript.size());
    r.dwCodeBase = kScriptCodeBase;
    uint32_t start = 12;
    std::memcpy(&start, r.lpImage + 8, 4);
    r.dwPc = r.dwRestartOffset = start;
    DataListState& d = ctx_->dataLists;
    d.lpPointList = images_.vPoint.data();
    d.dwPointListSize = static_cast<uint32_t>(images_.vPoint.size());
    d.lpTextList = images_.vText.empty() ? nullptr : images_.vText.data();
    d.dwTextListSize = static_cast<uint32_t>(images_.vText.size());
  }
  // The code base is included, so the result compares directly with dwPc and the offsets on the
  // call stack. An unknown name throws from at().
  uint32_t Label(const std::string& name) { return kScriptCodeBase + images_.mLabelOffsets.at(name); }
  uint32_t LabelNumber(const std::string& name) { return images_.mSymbols.at(name); }

  // The held snapshot as bytes.
  std::vector<uint8_t> Held() {
    const SaveContext& s = ctx_->saveContext;
    return std::vector<uint8_t>(s.lpSnapshot, s.lpSnapshot + s.dwCursor);
  }
  // Puts bytes into the snapshot buffer as a load would.
  void Put(const std::vector<uint8_t>& bytes) {
    // There is no size check here: the bytes must fit the snapshot buffer. dwCursor stays as it
    // was, so Held would still use the old length until a restore or take.
    SaveContext& s = ctx_->saveContext;
    std::memcpy(s.lpSnapshot, bytes.data(), bytes.size());
    s.dwLoadedSize = static_cast<uint32_t>(bytes.size());
  }
  int CallDepth() { return VelListGetDataCount(ctx_->hEngineList, kEngineListCallStack); }
  // Index 0 is the newest entry.
  const DataEntry* CallEntry(int i) {
    return static_cast<const DataEntry*>(VelListGetData(ctx_->hEngineList, kEngineListCallStack, i));
  }
  // Presents one frame.
  void Present() {
    VelHeadlessStep(16);
  }

  VelHandle task_ = 0;
  RootTaskData* root_ = nullptr;
  EngineContext* ctx_ = nullptr;
  sasm::Images images_;
};

// Little-endian word access into snapshot bytes.
inline uint32_t WordAt(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
inline void PutWord(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Where each block starts in a snapshot whose thumbnail has n bytes.
inline size_t BlockOffset(int block, uint32_t thumb_bytes) {
  // Sizes of blocks 1 to 20, so block may run from 1 to 21. Block 14 counts as its terminator
  // alone; a state with fx entries would move everything after it.
  static const size_t kSizes[] = {4096, 32772, 32756, 16, 8, 260, 2056, 40, 16, 28, 20, 384, 4, 4, 184, 1204, 1376, 62980, 4, 196};
  size_t at = kSnapshotHeaderBytes + thumb_bytes;
  for (int b = 1; b < block; ++b) at += kSizes[b - 1];
  return at;
}

}  // namespace save_test
