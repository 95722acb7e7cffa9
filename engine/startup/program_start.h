// The program from its entry to its exit code.
#pragma once

#include <string>

// Everything main does; program_path is the running program's native path.
int AdvProgramMain(const std::string& program_path, int argc, char** argv);
