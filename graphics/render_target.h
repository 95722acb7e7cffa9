// The render target the engine's sprites draw into.
#pragma once

struct EngineContext;

// Creates the render target into ctx->hRenderTarget and makes it active; 0 on failure.
int AdvRenderTargetInit(EngineContext* ctx);
void AdvRenderTargetUninit(EngineContext* ctx);
// Nonzero when VEL renders in its 3D mode.
int AdvRender3DIs();
