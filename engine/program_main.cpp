// The program entry.
#include "engine/vel/vel.h"

int main() {
  return 0;
}
