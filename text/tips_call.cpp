// The glossary's calls. The link records are not kept yet: the hooks only say so once.
#include "text/tips_call.h"

#include <vel/vel.h>

namespace {

void NoteNotBuilt() {
  static bool logged = false;
  if (logged) return;
  logged = true;
  VelDebugPrintf(16, 0, "glossary links are not recorded yet: link text is drawn as plain text");
}

}  // namespace

void AdvTipsCloseCall() {}

void AdvTipsOpenCall() {}

void AdvTipsLayoutBegin(EngineContext* ctx) { (void)ctx; }

void AdvTipsLinkOpen(EngineContext* ctx, int32_t tipId, int32_t penX, int32_t penY) {
  (void)ctx, (void)tipId, (void)penX, (void)penY;
  NoteNotBuilt();
}

void AdvTipsLinkWrap(EngineContext* ctx, int32_t endX, int32_t endY, int32_t secondY, bool secondLine) {
  (void)ctx, (void)endX, (void)endY, (void)secondY, (void)secondLine;
}

void AdvTipsLinkClose(EngineContext* ctx, const char* word, size_t wordBytes, size_t splitAt, int32_t endX,
                      int32_t endY, int32_t fontSize, int32_t lineHeight, const uint32_t colours[2]) {
  (void)ctx, (void)word, (void)wordBytes, (void)splitAt, (void)endX, (void)endY, (void)fontSize, (void)lineHeight,
      (void)colours;
}
