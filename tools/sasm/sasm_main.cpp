// sasm command line: assemble a source into a folder, or show a Script.src as source.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "tools/sasm/sasm.h"

namespace {

// Runs the assembler or the disassembler from the command line. With --dis first, main hands the
// paths to Disassemble, which prints source text to stdout; otherwise it reads the source with its
// includes, assembles it into the output folder and maps error lines back to the files they came
// from. Messages go to stderr, and the exit code is 2 for wrong usage, 1 for a failure and 0 for
// success.
int Usage() {
  std::fprintf(stderr,
               "usage: sasm SOURCE -o OUTPUT_FOLDER   assemble SOURCE into Script.src, File.dat, Text.dat,\n"
               "                                      Mem.dat and Point.dat in OUTPUT_FOLDER\n"
               "       sasm --dis Script.src [Point.dat]  print the script as source (Point.dat beside\n"
               "                                      Script.src is used when not given)\n");
  return 2;
}

int Disassemble(const std::string& script_path, std::string point_path) {
  std::vector<uint8_t> script, point;
  if (!platform::FileReadAll(script_path, &script)) {
    std::fprintf(stderr, "sasm: cannot read %s\n", script_path.c_str());
    return 1;
  }
  if (point_path.empty()) {
    size_t slash = script_path.find_last_of('/');
    // Keeps the slash: game/Script.src gives game/Point.dat, and a bare Script.src gives Point.dat
    // in the current folder.
    point_path = (slash == std::string::npos ? std::string() : script_path.substr(0, slash + 1)) + "Point.dat";
    // A guessed Point.dat that does not exist is dropped quietly and the script is shown without
    // labels; one named by the user must be readable.
    if (!platform::FileExists(point_path)) point_path.clear();
  }
  if (!point_path.empty() && !platform::FileReadAll(point_path, &point)) {
    std::fprintf(stderr, "sasm: cannot read %s\n", point_path.c_str());
    return 1;
  }
  std::string text, error;
  if (!sasm::Disassemble(script.data(), script.size(), point.empty() ? nullptr : point.data(), point.size(), &text, &error)) {
    std::fprintf(stderr, "sasm: %s: %s", script_path.c_str(), error.c_str());
    return 1;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "--dis") {
    if (args.size() < 2 || args.size() > 3) return Usage();
    return Disassemble(args[1], args.size() == 3 ? args[2] : std::string());
  }
  std::string source_path, out_dir;
  for (size_t i = 0; i < args.size(); ++i) {
    // A trailing -o with no folder after it fails this test, and its dash keeps it from being
    // taken as the source, so it ends in Usage. A repeated -o overrides the earlier one.
    if (args[i] == "-o" && i + 1 < args.size()) out_dir = args[++i];
    else if (source_path.empty() && !args[i].empty() && args[i][0] != '-') source_path = args[i];
    else return Usage();
  }
  if (source_path.empty() || out_dir.empty()) return Usage();
  std::string source, error;
  std::vector<sasm::SourceLine> lines;
  // Fills lines, which the error output below needs to turn line numbers of the joined text into
  // places in the included files.
  if (!sasm::ReadSource(source_path, &source, &lines, &error)) {
    std::fprintf(stderr, "sasm: %s\n", error.c_str());
    return 1;
  }
  if (!sasm::Assemble(source, out_dir, &error)) {
    // Each error line begins "line N: "; it names the file and line as compilers do.
    size_t pos = 0;
    while (pos < error.size()) {
      size_t nl = error.find('\n', pos);
      std::string line = error.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
      if (line.compare(0, 5, "line ") == 0) {
        size_t colon = line.find(": ");
        std::string where = sasm::MapSourceLines(line.substr(0, colon), lines);
        std::fprintf(stderr, "%s: %s\n", where.c_str(),
                     sasm::MapSourceLines(colon == std::string::npos ? std::string() : line.substr(colon + 2), lines).c_str());
      } else {
        // Errors without a line number, such as a failed write, are shown under the source path.
        std::fprintf(stderr, "%s: %s\n", source_path.c_str(), line.c_str());
      }
      // The last line may lack a newline; without this break pos would wrap to 0 and the loop
      // would start over.
      if (nl == std::string::npos) break;
      pos = nl + 1;
    }
    return 1;
  }
  return 0;
}
