// Empty until this module is built: the engine's init and uninit call it in their order.
#include "graphics/anime.h"

void AdvAnimeReleaseAll() {}
