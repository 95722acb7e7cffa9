// Empty until VEL's render family exists: the engine then runs without a render target.
#include "graphics/render_target.h"

int AdvRenderTargetInit(EngineContext* ctx) { (void)ctx; return 1; }
void AdvRenderTargetUninit(EngineContext* ctx) { (void)ctx; }
int AdvRender3DIs() { return 0; }
