// The button snapshot block: what it carries, the hovered button's pre-hover info, buttons
// made from layers left out, a sound that cannot come back, and the blocks after it.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/byte_io.h"
#include "graphics/graph_object_layout.h"
#include "tests/text_buttons/buttons_fixture.h"

namespace buttons_test {
namespace {

// Names are sorted into File.dat: "!" takes FileId 0, since an image word of 0 means "no
// button" in the block.
constexpr const char* kScene = R"(
.file unused "!"
.file img "#FFFFFFFF"
.file nosound "no_such_sound"
start:
    call btn_init(0, 0x0FFFFFFF, 0x0FFFFFFF)
    call btn_init(2, nosound, 0x0FFFFFFF)
    call btn_set_ex(0, 0, img, click, on, 0, 0, 10, 10, 0, 0, 40, 20)
    call btn_set_ex(0, 7, img, click, 0, 0, 0, 100, 10, 0, 0, 30, 20)
    call btn_set_ex(2, 1, img, click, 0, 0, 0, 200, 10, 0, 0, 30, 20)
    call btn_blt(2, 2, 5, click, 0, 0, 0, 0, 0, 16, 16)
idle:
    call wait_frame
    goto idle
click:
    ret
on:
    ret
)";

TEST_F(ButtonsTest, SnapshotRoundTripWithHoverLayerButtonAndMissingSound) {
  ExpectError("sound load error");
  // Layer 5 holds a picture for btn_blt.
  GraphObject* layer = AdvGraphObjectAlloc(1, 5);
  layer->hSprite = VelSpriteCreate(VelRenderGetActive(), 16, 16, 100);
  VelSpritePaint(layer->hSprite, nullptr, 0xFF112233);
  ctx()->layers[5].lpImage = layer;
  h->Assemble(kScene);
  Step();
  ASSERT_NE(G(2).Entry[2].lpObject, nullptr) << "btn_blt made its button";
  EXPECT_EQ(G(2).Entry[2].lpObject->dwImageRef, 0u);
  RunQueue();
  VelSpriteInfo before{};
  VelSpriteGetInfo(Sprite(0, 0), &before);
  Move(20, 15);  // hover: the set shows row 1
  ASSERT_EQ(G(0).lpOnEntry, &G(0).Entry[0]);
  // What the hover label does to the button after the hover began is not saved.
  VelSpriteSetColor(Sprite(0, 0), 0x80FFFFFF);
  G(0).Entry[7].dwFlags = kButtonDisabled;
  G(0).Entry[7].nTips = 42;
  G(0).Entry[7].lpObject->a.nLinkColor[2] = -3;
  G(0).nStyleSlot[1] = 7;

  platform::ByteWriter w;
  AdvButtonStateSave(ctx(), w);
  w.U32(0xC0FFEE);  // the next block
  std::vector<uint8_t> bytes = w.Take();
  // Group 0: init, sounds, slots, 128 image words, two buttons of 4 + 32 + 352 + 140.
  // Group 2: the same with one image button (the layer button is one zero word). 1, 3: 4 each.
  const size_t group = 4 + 8 + 24 + 128 * 4;
  const size_t button = 32 + 352 + 140;
  EXPECT_EQ(bytes.size(), group + 2 * button + 4 + group + button + 4 + 4);

  AdvButtonReleaseAll(ctx());
  platform::ByteReader r(bytes.data(), bytes.size());
  EXPECT_EQ(AdvButtonStateLoad(ctx(), r), 0) << "group 2's sound is missing";
  EXPECT_EQ(r.U32(), 0xC0FFEEu) << "the next block reads right";
  ASSERT_NE(G(0).Entry[0].lpObject, nullptr);
  ASSERT_NE(G(0).Entry[7].lpObject, nullptr);
  ASSERT_NE(G(2).Entry[1].lpObject, nullptr);
  EXPECT_EQ(G(2).Entry[2].lpObject, nullptr) << "a layer button is not carried";
  EXPECT_NE(G(2).hButtonSet, 0u) << "the group works without its sound";
  VelSpriteInfo now{};
  VelSpriteGetInfo(Sprite(0, 0), &now);
  EXPECT_EQ(now.dwWord[1], before.dwWord[1]) << "the info from the hover's start came back";
  EXPECT_EQ(now.dwWord[2], before.dwWord[2]);
  EXPECT_EQ(G(0).Entry[7].nTips, 42);
  EXPECT_EQ(G(0).Entry[7].lpObject->a.nLinkColor[2], -3);
  EXPECT_EQ(G(0).nStyleSlot[1], 7);
  EXPECT_EQ(G(0).lpOnEntry, nullptr);
  EXPECT_EQ(ctx()->buttonManager.dwInvalidTime, 0u);
  // The disabled flag reached the set: the restored button is not clickable.
  RunQueue();
  VelSpriteViewCtrl(Sprite(0, 7), 1);
  Click(110, 15);
  EXPECT_EQ(G(0).nPushIndex, 0);
  Step();
  Click(20, 15);
  EXPECT_EQ(G(0).nPushIndex, 0);
  EXPECT_EQ(G(0).Entry[0].dwClickOffset, AdvLabelOffsetGet(ctx(), static_cast<int32_t>(h->Symbol("click"))));
  ctx()->layers[5].lpImage = nullptr;
  AdvGraphObjectRelease(layer);
}

TEST_F(ButtonsTest, SnapshotOffsetsOutsideTheScriptReadAsNone) {
  ExpectError("outside the script");
  ExpectError("has no picture");
  ExpectError("code = [0x0008001B]");
  h->Assemble(kScene);
  ExpectError("sound load error");
  Step();
  G(0).Entry[0].dwClickOffset = 0x7FFFFFF0;
  platform::ByteWriter w;
  AdvButtonStateSave(ctx(), w);
  std::vector<uint8_t> bytes = w.Take();
  AdvButtonReleaseAll(ctx());
  platform::ByteReader r(bytes.data(), bytes.size());
  AdvButtonStateLoad(ctx(), r);
  ASSERT_NE(G(0).Entry[0].lpObject, nullptr);
  EXPECT_EQ(G(0).Entry[0].dwClickOffset, 0u);
  EXPECT_TRUE(r.Ok());
  EXPECT_EQ(r.Remaining(), 0u);
  // A cut block fails the reader without reading past it.
  AdvButtonReleaseAll(ctx());
  platform::ByteReader cut(bytes.data(), bytes.size() / 2);
  AdvButtonStateLoad(ctx(), cut);
  EXPECT_FALSE(cut.Ok());
}

TEST(GraphPersistLayout, BlockAIs140BytesFieldByField) {
  GraphPersistBlock a{};
  a.nBasePos[0] = 1;
  a.fLinkRot[2] = 2.5f;
  a.nLinkColor[3] = -2;
  a.dwBaseColor = 0x11223344;
  platform::ByteWriter w;
  GraphPersistLayout(w, static_cast<const GraphPersistBlock&>(a));
  std::vector<uint8_t> b = w.Take();
  ASSERT_EQ(b.size(), 140u);
  EXPECT_EQ(b[0], 1);
  uint32_t color;
  std::memcpy(&color, &b[4 * 12 + 4 + 16 + 8], 4);
  EXPECT_EQ(color, 0x11223344u);
  GraphPersistBlock back{};
  platform::ByteReader r(b.data(), b.size());
  GraphPersistLayout(r, back);
  EXPECT_EQ(std::memcmp(&a, &back, sizeof a), 0);
}

}  // namespace
}  // namespace buttons_test
