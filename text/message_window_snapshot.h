// The message window's block of the save-point snapshot: its layout once, for the writer and
// the reader, and the store and restore around it.
#pragma once

#include <cstdint>

#include <vel/vel.h>
#include "graphics/graph_object.h"
#include "graphics/graph_object_layout.h"
#include "platform/byte_io.h"
#include "text/message_window_state.h"

struct EngineContext;

// A saved window image: the file value (0 = none), then its sprite info, transform and (icons)
// animation frame time.
struct MessageWindowSavedImage {
  uint32_t dwImageRef;
  VelSpriteInfo info;
  GraphPersistBlock a;
  uint32_t dwAnimationTime;
};

// The block as it is stored, decoded before anything is rebuilt.
struct MessageWindowBlock {
  int32_t bInit, nType, nIconMode;
  int32_t nFontSize, nRubySize, nX, nY, nWidth, nHeight, nNameX, nNameY;
  uint16_t wButtonGroup, wSpare;
  int32_t nNovelX, nNovelY, nNovelArg3, nNovelBottom;
  NovelPage novelPage;
  GraphPersistBlock text, name, novel;
  MessageWindowSavedImage base;
  MessageWindowSavedImage icons[3];
  char szName[260];
  char szText[4096];
  char szVoice[32];
};

template <class IO, class I>
void SavedImageLayout(IO& io, I& img, bool animated) {
  io.Field(img.dwImageRef);
  if (img.dwImageRef == 0) return;
  for (auto& v : img.info.dwWord) io.Field(v);
  GraphPersistLayout(io, img.a);
  if (animated) io.Field(img.dwAnimationTime);
}

// Pieces 1-13 in their order; the pieces after bInit exist only when it is set.
template <class IO, class B>
void MessageWindowBlockLayout(IO& io, B& b) {
  io.Field(b.bInit);
  if (b.bInit == 0) return;
  io.Field(b.nType);
  io.Field(b.nIconMode);
  for (auto* v : {&b.nFontSize, &b.nRubySize, &b.nX, &b.nY, &b.nWidth, &b.nHeight, &b.nNameX, &b.nNameY})
    io.Field(*v);
  io.Field(b.wButtonGroup);
  io.Field(b.wSpare);
  for (auto* v : {&b.nNovelX, &b.nNovelY, &b.nNovelArg3, &b.nNovelBottom}) io.Field(*v);
  for (auto* v : {&b.novelPage.bNamed, &b.novelPage.nLastX, &b.novelPage.nNextY, &b.novelPage.nPageEndX,
                  &b.novelPage.nPageEndY})
    io.Field(*v);
  io.Field(b.novelPage.szPage, sizeof b.novelPage.szPage);
  GraphPersistLayout(io, b.text);
  GraphPersistLayout(io, b.name);
  if (b.nType == 1) GraphPersistLayout(io, b.novel);
  SavedImageLayout(io, b.base, false);
  for (auto& icon : b.icons) SavedImageLayout(io, icon, true);
  io.Field(b.szName, sizeof b.szName);
  io.Field(b.szText, sizeof b.szText);
  io.Field(b.szVoice, sizeof b.szVoice);
}

// Appends the window's block.
void MessageWindowStore(EngineContext* ctx, platform::ByteWriter& out);
// Reads a block into a scratch record and checks it; with apply set (and the block good)
// rebuilds the window, which an engine reset has zeroed. 1 good, 0 bad or short (logged; the
// window stays uninitialised).
int MessageWindowRestore(EngineContext* ctx, platform::ByteReader& in, bool apply);
