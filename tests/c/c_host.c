/* A host written in C: it includes the public headers as they are, loads the
 * module and the platform libraries at run time through their exports and
 * host APIs only, initialises, runs cycles with the debug gate closed and
 * open through a timer expiry and a division by zero, forces a signalling
 * NaN into an element result from a breakpoint, and prints what it reads
 * through occ_getData. The same source is built on Linux, with mingw-w64 and
 * with clang-cl (MSVC's ABI, no C runtime of its own): all print the same. */
#include "qv32/debug_services.h"
#include "qv32/epdb.h"
#include "qv32/exports.h"
#include "qv32/qvbifoff_host.h"
#include "qv32/qvoosoff_host.h"

#if defined(_WIN32) && defined(QV_NO_WINDOWS_H)
/* clang-cl without an SDK: the few Win32 and C runtime functions it uses. */
__declspec(dllimport) void* __stdcall LoadLibraryA(const char* name);
__declspec(dllimport) void* __stdcall GetProcAddress(void* module, const char* name);
__declspec(dllimport) void __stdcall ExitProcess(unsigned code);
__declspec(dllimport) int __cdecl printf(const char* format, ...);
__declspec(dllimport) int __cdecl strcmp(const char* a, const char* b);
__declspec(dllimport) void* __cdecl memcpy(void* d, const void* s, size_t n);
__declspec(dllimport) void* __cdecl memset(void* d, int c, size_t n);
#elif defined(_WIN32)
#include <stdio.h>
#include <string.h>
#include <windows.h>
#else
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#endif

static void* open_library(const char* name) {
#if defined(_WIN32)
  return (void*)LoadLibraryA(name); /* searched in the program's folder first */
#else
  char path[1024];
  snprintf(path, sizeof path, "%s/%s", QV_LIB_DIR, name);
  return dlopen(path, RTLD_NOW | RTLD_GLOBAL);
#endif
}

static void* symbol(void* library, const char* name) {
#if defined(_WIN32)
  return (void*)GetProcAddress(library, name);
#else
  return dlsym(library, name);
#endif
}

#if defined(_WIN32)
#define MODULE_FILE "qv32code.dll"
#define RUNTIME_FILE "QVBIFOFF.DLL"
#define SERVICES_FILE "qvoosoff.dll"
#else
#define MODULE_FILE "qv32code.so"
#define RUNTIME_FILE "QVBIFOFF.so"
#define SERVICES_FILE "qvoosoff.so"
#endif

typedef void QV_CDECL clock_set_fn(int64_t ticks);
typedef void QV_CDECL set_sink_fn(const QvoosSink* sink);
typedef uint32_t QV_CDECL error_count_fn(void);

struct Counts {
  uint32_t enters, exits, errors;
  const uint8_t* force_at; /* an element result to force at its Exit */
  const uint8_t* open[8];
  uint32_t depth;
};

static void QV_CDECL on_enter(void* context, uint32_t code, void* pointer, uint32_t kind, EpdbEntry* entry) {
  struct Counts* c = (struct Counts*)context;
  (void)code, (void)entry;
  ++c->enters;
  if (kind == QV_KIND_EXECUTE && c->depth < 8) c->open[c->depth++] = (const uint8_t*)pointer;
}

static void QV_CDECL on_exit(void* context, EpdbEntry* entry) {
  struct Counts* c = (struct Counts*)context;
  (void)entry;
  ++c->exits;
  if (c->depth == 0) return;
  --c->depth;
  if (c->force_at && c->open[c->depth] == c->force_at) {
    const uint32_t signalling_nan = 0x7FA00000u; /* moved as bits, never as a float */
    memcpy((void*)c->force_at, &signalling_nan, 4);
  }
}

static void QV_CDECL on_error(void* context, uint32_t error, uint32_t second) {
  struct Counts* c = (struct Counts*)context;
  (void)second;
  if (error == QV_ERROR_DIV_BY_ZERO) ++c->errors;
}

static int failures = 0;
static void check(int ok, const char* what) {
  if (!ok) {
    printf("FAILED: %s\n", what);
    ++failures;
  }
}

/* size bytes (1 or 4) at offset, little-endian, through occ_getData. */
static uint32_t read_bytes(occ_getData_fn* get, EpdbEntry* e, uint32_t offset, uint32_t size) {
  DataAddress at;
  uint8_t bytes[4] = {0, 0, 0, 0};
  at.entry = e;
  at.offset = offset;
  check(get(&at, bytes, size) == OCC_OK, "occ_getData");
  return (uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 | (uint32_t)bytes[3] << 24;
}
#define read8(get, e, offset) read_bytes(get, e, offset, 1)
#define read32(get, e, offset) read_bytes(get, e, offset, 4)

static int run(void) {
  void* runtime = open_library(RUNTIME_FILE);
  void* services = open_library(SERVICES_FILE);
  void* module = open_library(MODULE_FILE);
  if (!runtime || !services || !module) {
    printf("FAILED: cannot load the module or a platform library\n");
    return 1;
  }
  clock_set_fn* clock_set = (clock_set_fn*)symbol(runtime, "qvbif_clock_set");
  set_sink_fn* set_sink = (set_sink_fn*)symbol(services, "qvoos_set_sink");
  error_count_fn* error_count = (error_count_fn*)symbol(services, "qvoos_error_count");
  occ_queryEPAnz_fn* query_count = (occ_queryEPAnz_fn*)symbol(module, "occ_queryEPAnz");
  occ_queryEP_fn* query = (occ_queryEP_fn*)symbol(module, "occ_queryEP");
  occ_getData_fn* get = (occ_getData_fn*)symbol(module, "occ_getData");
  occ_setData_fn* set = (occ_setData_fn*)symbol(module, "occ_setData");
  occ_queryCFWVersion_fn* version = (occ_queryCFWVersion_fn*)symbol(module, "occ_queryCFWVersion");
  occ_queryTimeFreq_fn* frequency = (occ_queryTimeFreq_fn*)symbol(module, "occ_queryTimeFreq");
  static const char* const names[12] = {"occ_queryEPAnz", "occ_queryEP", "occ_queryTASKAnz", "occ_queryTASK",
                                        "occ_getData", "occ_setData", "occ_getDataPointer", "occ_getDataAddressOffset",
                                        "occ_mapDataAddress", "occ_queryCFWVersion", "occ_queryTimeFreq",
                                        "QV_fr_CallInitFunc"};
  int i;
  for (i = 0; i < 12; ++i) check(symbol(module, names[i]) != 0, names[i]);
  if (!clock_set || !set_sink || !error_count || failures) return 1;

  check(query_count() == 1, "one entry point");
  EpdbEntry* e = query(0);
  check(e && e->recordSize == 108 && e->instanceSize == 2944, "the entry-point record");
  if (!e) return 1;
  {
    const CfwVersion v = version(); /* 12 bytes returned by value */
    printf("version %u.%u \"%s\", %u ticks/s\n", (unsigned)v.major, (unsigned)v.minor, v.text, (unsigned)frequency());
    check(v.major == 1 && v.minor == 0 && strcmp(v.text, "CFG FW 1.0") == 0, "the version record");
  }
  static uint32_t flag = 0;
  e->dbgAll = 0;
  e->dbgFlagRef = &flag;
  check(e->initFunction(e, 0) == 0, "initialisation");

  /* The pair discrepancy: RAW_06 50.0 %, RAW_02 about 51.34 %. */
  {
    const uint16_t raw06 = 2234, raw02 = 2274;
    DataAddress at;
    at.entry = e;
    at.offset = 0x06;
    check(set(&at, &raw06, 2) == OCC_OK, "occ_setData RAW_06");
    at.offset = 0x02;
    check(set(&at, &raw02, 2) == OCC_OK, "occ_setData RAW_02");
  }
  struct Counts counts;
  memset(&counts, 0, sizeof counts);
  QvoosSink sink;
  sink.context = &counts;
  sink.enter = on_enter;
  sink.exit = on_exit;
  sink.error = on_error;
  set_sink(&sink);

  /* 81 cycles of 100 ms, the last one with the gate open: the fault delay
   * of T#8s runs out at 8.1 s. MED_2 has no channel in use: one division
   * by zero per cycle, reported whatever the gate says; at 8.1 s every
   * channel of MED_1 deviates too (its third one, AI_06, holds the
   * substitute value), and MED_1 reports as well. */
  for (i = 1; i <= 81; ++i) {
    clock_set((int64_t)i * 1193182 / 10);
    flag = i == 81;
    e->epFunction(e);
  }
  flag = 0;
  printf("gate-open cycle: %u Enter, %u Exit; error reports: %u (service count %u)\n", (unsigned)counts.enters,
         (unsigned)counts.exits, (unsigned)counts.errors, (unsigned)error_count());
  check(counts.enters == 1293 && counts.exits == 647, "the reports of one open cycle");
  check(counts.errors == 82 && error_count() == 82, "81 error reports of MED_2 and one of MED_1");
  printf("OO2_1.STATUS 16#%02X, OO2_1.VALUE 0x%08X, AI_02.VALUE 0x%08X\n", (unsigned)read8(get, e, 0x0D1),
         (unsigned)read32(get, e, 0x0CC), (unsigned)read32(get, e, 0x140 + 0x20));
  check(read8(get, e, 0x0D1) == 0x08, "OO2_1 fails after 8 s");
  check(read32(get, e, 0x0CC) == 0x448AE000u, "OO2_1.VALUE is the substitute 1111.0");

  /* A signalling NaN forced into AI_01.VALUE_SEL at its Exit travels as bits
   * through the output copy and into OO2_1.VALUE_1. */
  counts.force_at = (const uint8_t*)e->instanceData + 0x034 + 0x44;
  flag = 1;
  clock_set((int64_t)82 * 1193182 / 10);
  e->epFunction(e);
  flag = 0;
  set_sink(0);
  printf("AI_01.VALUE 0x%08X, OO2_1.VALUE_1 0x%08X\n", (unsigned)read32(get, e, 0x034 + 0x20),
         (unsigned)read32(get, e, 0x0A4));
  check(read32(get, e, 0x034 + 0x20) == 0x7FA00000u, "the signalling NaN in AI_01.VALUE");
  check(read32(get, e, 0x0A4) == 0x7FA00000u, "the signalling NaN in OO2_1.VALUE_1");

  {
    /* The whole instance data, as a checksum (FNV-1a) and its first bytes. */
    uint32_t h = 2166136261u;
    uint32_t k;
    for (k = 0; k < 2944; ++k) h = (h ^ read8(get, e, k)) * 16777619u;
    printf("instance data FNV-1a 0x%08X\n", (unsigned)h);
  }
  printf(failures ? "c_host: %d FAILED\n" : "c_host: all checks passed\n", failures);
  return failures ? 1 : 0;
}

#if defined(QV_NO_WINDOWS_H)
void __cdecl qv_entry(void) { ExitProcess((unsigned)run()); }
#else
int main(void) { return run(); }
#endif
