// The test programs' guard against engine files in the root folder "/" (see the .cpp).
#pragma once

namespace sorvane_test {

// True for a native path naming a file directly in "/".
bool RootFolderFile(const char* path);
// True for a file directly in "/" that a test may not open with these open() flags: any it
// would create, and the engine's own files (*.dat, *.jpg) it would read.
bool RootFolderGuardRefuses(const char* path, int flags);
// Does nothing; VelFixture calls it so that every test program links the guard.
void RootFolderGuardLink();

}  // namespace sorvane_test
