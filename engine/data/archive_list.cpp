// The archive list (archive.dat): registers the data archives. Empty until that module is
// built; start-up calls it right after VelInit.
#include "engine/data/data_lists.h"

int AdvArchiveDataLoad(int field) {
  (void)field;
  return 1;
}
