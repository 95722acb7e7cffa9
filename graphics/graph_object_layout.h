// Block A of a graph object (its persistent transform) as save files hold it: 140 bytes,
// little-endian, field by field. One layout for the reader and the writer.
#pragma once

#include <cstdint>
#include <type_traits>

#include "graphics/graph_object.h"

// IO is platform::ByteReader (B = GraphPersistBlock) or platform::ByteWriter (B = const
// GraphPersistBlock).
template <class IO, class B>
void GraphPersistLayout(IO& io, B& a) {
  using U16 = std::conditional_t<std::is_const_v<B>, const uint16_t, uint16_t>;
  for (auto& v : a.nBasePos) io.Field(v);
  for (auto& v : a.nLinkPos) io.Field(v);
  for (auto& v : a.nBaseRot) io.Field(v);
  for (auto& v : a.nLinkRot) io.Field(v);
  io.Field(a.bClip);
  for (auto& v : a.rcBaseClip) io.Field(v);
  io.Field(a.fBaseScale);
  io.Field(a.fLinkScale);
  io.Field(a.dwBaseColor);
  for (auto& v : a.nLinkColor) io.Field(reinterpret_cast<U16&>(v));
  io.Field(a.nAspectType);
  for (auto& v : a.fBasePos) io.Field(v);
  for (auto& v : a.fLinkPos) io.Field(v);
  for (auto& v : a.fBaseRot) io.Field(v);
  for (auto& v : a.fLinkRot) io.Field(v);
}
