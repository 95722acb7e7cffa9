/*
 * Creates VEL's render target, keeps its handle in the engine context and makes it active;
 * teardown zeroes the handle afterwards.
 */
#include "graphics/render_target.h"

#include "engine/engine_context.h"
#include <vel/vel.h>

int AdvRenderTargetInit(EngineContext* ctx) {
  ctx->hRenderTarget = VelRenderInit();
  if (ctx->hRenderTarget == 0) return 0;
  VelRenderSetActive(ctx->hRenderTarget);
  return 1;
}

void AdvRenderTargetUninit(EngineContext* ctx) {
  VelRenderUninit(ctx->hRenderTarget);
  ctx->hRenderTarget = 0;
}

int AdvRender3DIs() { return Vel3DIs(); }
