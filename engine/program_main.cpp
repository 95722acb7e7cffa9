// The program entry.
#include "engine/vel/vel.h"

int main() {
  VelInitParams p;
  VelDefaultCreate(&p);
  if (!VelInit(&p)) return 0;
  VelRun();
  VelUninit();
  return 0;
}
