// gdat list.txt -o graphic.dat [--scramble]   builds graphic.dat from a list (gdat.h)
// gdat --dump graphic.dat                      prints a graphic.dat as a list
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/gdat/gdat.h"

namespace {

// Runs one of two jobs picked from the command line: printing a graphic.dat as list text, or
// turning a list into a graphic.dat. Each input is loaded whole into memory, passed to the gdat
// functions, and the result is written out. Their error text goes to stderr behind the file's
// name. The exit status is 0 for success, 1 for a file that fails and 2 for bad usage.
bool ReadAll(const char* path, std::vector<uint8_t>* out) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

int Usage() {
  std::fprintf(stderr, "usage: gdat list.txt -o graphic.dat [--scramble]\n       gdat --dump graphic.dat\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const char* input = nullptr;
  const char* output = nullptr;
  const char* dump = nullptr;
  bool scramble = false;
  // -o and --dump match only when another argument follows. As the last argument they fall through
  // to Usage, and so does a second input name.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) output = argv[++i];
    else if (std::strcmp(argv[i], "--dump") == 0 && i + 1 < argc) dump = argv[++i];
    else if (std::strcmp(argv[i], "--scramble") == 0) scramble = true;
    else if (argv[i][0] != '-' && !input) input = argv[i];
    else return Usage();
  }
  std::string error;
  // A dump takes precedence: an input or -o given with it is ignored.
  if (dump) {
    std::vector<uint8_t> file;
    if (!ReadAll(dump, &file)) { std::fprintf(stderr, "gdat: cannot read %s\n", dump); return 1; }
    std::string text;
    if (!gdat::Dump(file, &text, &error)) { std::fprintf(stderr, "gdat: %s: %s\n", dump, error.c_str()); return 1; }
    std::fputs(text.c_str(), stdout);
    return 0;
  }
  if (!input || !output) return Usage();
  std::vector<uint8_t> list;
  if (!ReadAll(input, &list)) { std::fprintf(stderr, "gdat: cannot read %s\n", input); return 1; }
  std::vector<GraphicRecord> records;
  std::vector<uint8_t> file;
  if (!gdat::ParseList(std::string(list.begin(), list.end()), &records, &error) ||
      !gdat::Build(records, scramble, &file, &error)) {
    std::fprintf(stderr, "gdat: %s: %s\n", input, error.c_str());
    return 1;
  }
  FILE* f = std::fopen(output, "wb");
  // fclose is tested too, because buffered bytes may reach the disk only then.
  if (!f || std::fwrite(file.data(), 1, file.size(), f) != file.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "gdat: cannot write %s\n", output);
    return 1;
  }
  return 0;
}
