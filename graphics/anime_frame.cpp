// Empty until the .ani programs are built: the engine frame calls it in its order.
#include "graphics/anime_frame.h"

void AdvAnimeFrame() {}
