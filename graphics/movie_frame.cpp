// False until the movies are built.
#include "graphics/movie_frame.h"

int AdvMovieFullScreenIs() { return 0; }
