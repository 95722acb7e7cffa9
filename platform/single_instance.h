// Single-instance guard: an exclusive flock on a lock file named after the product, in
// $XDG_RUNTIME_DIR (else the temporary folder). The lock goes with the process.
#pragma once

#include <string>

namespace platform {

enum class InstanceLock { kAcquired, kHeldElsewhere, kError };

// Takes the lock for `name` (UTF-8; characters unfit for a file name are replaced).
// kAcquired: *fd holds it until SingleInstanceRelease or the exit. kHeldElsewhere: another
// holder has it. kError: the lock file could not be opened (the caller decides; start-up goes on).
InstanceLock SingleInstanceAcquire(const std::string& name, int* fd);
void SingleInstanceRelease(int* fd);
// The lock file's path for name (for tests and messages).
std::string SingleInstanceLockPath(const std::string& name);

}  // namespace platform
