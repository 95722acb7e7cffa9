// VEL files and archives.
#pragma once
#include <cstdint>
#include "engine/vel/vel_api.h"
