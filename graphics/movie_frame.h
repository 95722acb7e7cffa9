// Full-screen movie state as the engine frame sees it.
#pragma once

// Nonzero while a full-screen video plays (the engine frame stops there).
int AdvMovieFullScreenIs();
