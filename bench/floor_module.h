/* The module as the floors of bench/ load it: opened with dlopen, its one
 * entry point found, its debug gate filled (closed), initialised at t = 0 on
 * the virtual clock; then cycles of 100 ms. What a host cannot do less of. */
#ifndef QV_BENCH_FLOOR_MODULE_H
#define QV_BENCH_FLOOR_MODULE_H

#include <dlfcn.h>
#include <stdio.h>

#include "qv32/epdb.h"
#include "qv32/exports.h"
#include "qv32/qvbifoff_host.h"

typedef void QV_CDECL floor_clock_set_fn(int64_t ticks);
typedef void QV_CDECL floor_clock_mode_fn(uint32_t mode);

struct FloorModule {
  EpdbEntry* entry;
  floor_clock_set_fn* clock_set;
  uint64_t cycles;
};

/* 0, or why the module could not be started (said on standard error). */
static int floor_module_open(const char* path, struct FloorModule* m) {
  static uint32_t gate = 0;
  void* library = dlopen(path, RTLD_NOW);
  if (!library) {
    fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  occ_queryEPAnz_fn* count = (occ_queryEPAnz_fn*)dlsym(library, "occ_queryEPAnz");
  occ_queryEP_fn* query = (occ_queryEP_fn*)dlsym(library, "occ_queryEP");
  /* The runtime library the module imports its clock from, found through it. */
  floor_clock_mode_fn* set_mode = (floor_clock_mode_fn*)dlsym(library, "qvbif_clock_set_mode");
  m->clock_set = (floor_clock_set_fn*)dlsym(library, "qvbif_clock_set");
  m->entry = count && query && count() == 1 ? query(0) : 0;
  m->cycles = 0;
  if (!m->entry || !set_mode || !m->clock_set) {
    fprintf(stderr, "%s is not a module with one entry point and its runtime\n", path);
    return 1;
  }
  m->entry->dbgAll = 0;
  m->entry->dbgFlagRef = &gate;
  set_mode(QVBIF_CLOCK_VIRTUAL);
  m->clock_set(0);
  m->entry->initFunction(m->entry, 0);
  return 0;
}

/* One cycle, the clock at the end of its period. */
static void floor_module_cycle(struct FloorModule* m) {
  ++m->cycles;
  m->clock_set((int64_t)(m->cycles * 1193182 / 10));
  m->entry->epFunction(m->entry);
}

#endif
