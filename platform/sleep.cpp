/*
 * Sleeps the full time despite signals: nanosleep writes the remainder back into ts for the retry.
 */
#include "platform/sleep.h"

#include <time.h>

#include <cerrno>

namespace platform {

void SleepUs(long microseconds) {
  if (microseconds <= 0) return;
  timespec ts{microseconds / 1000000, (microseconds % 1000000) * 1000};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace platform
