// Sleeping without <chrono>: code built with the CP932 execution character set cannot include
// <chrono> (its "µs" literal has no CP932 form).
#pragma once

namespace platform {
void SleepUs(long microseconds);
}
