// The program entry.
#include "engine/startup/program_start.h"
#include "platform/file_io.h"

// The value AdvProgramMain returns becomes the exit status of the process.
int main(int argc, char** argv) { return AdvProgramMain(platform::ProgramPath(), argc, argv); }
