// VEL sprites, rendering and images.
#pragma once
#include <cstdint>
#include "engine/vel/vel_api.h"
