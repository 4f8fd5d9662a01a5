/* The floor of a 1-cycle `qvsim run`: a C program that loads the module,
 * initialises it, runs one cycle of 100 ms, prints one line and exits.
 *
 *   load_one_cycle [MODULE]      (default: the module it was built with) */
#include "floor_module.h"

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : QV_MODULE_PATH;
  struct FloorModule m;
  if (floor_module_open(path, &m) != 0) return 1;
  floor_module_cycle(&m);
  printf("%s: 1 cycle, %u bytes of instance data\n", m.entry->instanceName ? m.entry->instanceName : "?",
         (unsigned)m.entry->instanceSize);
  return 0;
}
