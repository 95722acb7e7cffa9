// Writing the five images into a folder.
#include <filesystem>

#include "platform/file_io.h"
#include "tools/sasm/sasm.h"

namespace sasm {

// Writes the images one by one and stops at the first failure, leaving those already written in
// the folder. Assemble reaches this step only after the whole source has assembled, so a source
// error changes no file.
bool WriteImages(const Images& images, const std::string& out_dir, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(out_dir, ec);
  // The folder's existence decides, not ec, which is ignored.
  if (!platform::FolderExists(out_dir)) {
    if (error) *error = "cannot create the folder " + out_dir + "\n";
    return false;
  }
  // Must keep the order of kOutputNames, since k indexes both.
  const std::vector<uint8_t>* files[5] = {&images.vScript, &images.vFile, &images.vText, &images.vMem, &images.vPoint};
  for (int k = 0; k < 5; ++k) {
    std::string path = out_dir + "/" + kOutputNames[k];
    if (!platform::AtomicFileWrite(path, files[k]->data(), files[k]->size())) {
      if (error) *error = "cannot write " + path + "\n";
      return false;
    }
  }
  return true;
}

bool Assemble(std::string_view source, const std::string& out_dir, std::string* error) {
  Images images;
  return AssembleImages(source, &images, error) && WriteImages(images, out_dir, error);
}

}  // namespace sasm
