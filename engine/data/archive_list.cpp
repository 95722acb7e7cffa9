// archive.dat: field N (comma-separated) lists the archives to search, '|' between names;
// CR, LF, blanks and tabs anywhere in the field are ignored.
#include <cstring>
#include <string>

#include "engine/data/data_lists.h"
#include "engine/util/sjis_string.h"
#include <vel/vel.h>

namespace {
void Box(const char* text) { VelMessageBox("error", text, VEL_BOX_OK, VEL_ICON_WARNING, 0); }

// Opens archive.dat (data\, else csv\ beside the program) and reads it whole into a NUL-ended
// VelMemoryAlloc buffer; *size gets its length. Failures are boxed when `boxes`, else silent.
char* ArchiveTextRead(bool boxes, int64_t* size) {
  const char* folder = VelGetFilePath("archive.dat");
  std::string base = folder ? folder : "";
  int h = VelFileCreate((base + "\\data\\archive.dat").c_str(), nullptr);
  if (h < 0) h = VelFileCreate((base + "\\csv\\archive.dat").c_str(), nullptr);
  if (h < 0) {
    if (boxes) Box("ArchiveData Fail");
    return nullptr;
  }
  *size = VelFileSize(h);
  char* text = *size >= 0 && *size < 0x7FFFFFFF
                   ? static_cast<char*>(VelMemoryAlloc(static_cast<size_t>(*size) + 1, 1))
                   : nullptr;
  if (text == nullptr) {
    if (boxes) Box("ArchiveData Memory Allocate");
    VelFileClose(h);
    return nullptr;
  }
  int got = VelFileRead(h, text, static_cast<int>(*size));
  VelFileClose(h);
  if (got != *size) {
    if (boxes) Box("ArchiveData Read Fail");
    VelMemoryFree(text);
    return nullptr;
  }
  return text;
}
}  // namespace

int AdvArchiveFieldExists(int field) {
  int64_t size = 0;
  char* text = ArchiveTextRead(false, &size);
  if (text == nullptr) return 0;
  char none[1];
  const int found = FieldGet(none, sizeof none, text, field, ',') != 0;
  VelMemoryFree(text);
  return found;
}

int AdvArchiveDataLoad(int field) {
  VelSystemPathSet("data");
  int64_t size = 0;
  char* text = ArchiveTextRead(true, &size);
  if (text == nullptr) return 0;
  // The field may be as long as the file; FieldGet cuts nothing that fits.
  size_t cap = static_cast<size_t>(size) + 1;
  char* names = static_cast<char*>(VelMemoryAlloc(cap, 1));
  if (names == nullptr || FieldGet(names, cap, text, field, ',') == 0) {
    Box("ArchiveData Read Fail");
    VelMemoryFree(names);
    VelMemoryFree(text);
    return 0;
  }
  std::string kept;
  for (const char* p = names; *p; ++p)
    if (*p != '\r' && *p != '\n' && *p != ' ' && *p != '\t') kept.push_back(*p);
  size_t pos = 0;
  while (pos <= kept.size()) {
    size_t bar = kept.find('|', pos);
    std::string name = kept.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos);
    if (!name.empty()) {
      VelSystemPathSet(name.c_str());
      int a = VelFileCreate((name + ".pac").c_str(), nullptr);
      if (a >= 0) {
        char head[4];
        VelFileRead(a, head, 4);
        VelFileClose(a);
      }
    }
    if (bar == std::string::npos) break;
    pos = bar + 1;
  }
  VelMemoryFree(names);
  VelMemoryFree(text);
  return 1;
}
