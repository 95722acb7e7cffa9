// The engine frame idles while VEL plays a full-screen movie.
#include "graphics/movie_frame.h"

#include <vel/video.h>

int AdvMovieFullScreenIs() { return VelIsMovie(); }
