/* Every public header included from C as it is: built as C99 and C11 with
 * every warning an error. The layout checks run here too. */
#include "qv32/abi.h"
#include "qv32/debug_services.h"
#include "qv32/epdb.h"
#include "qv32/exports.h"
#include "qv32/qvbifoff_host.h"
#include "qv32/qvoosoff_host.h"
#include "qv32/runtime_functions.h"

int main(void) {
  EpdbEntry e;
  DataAddress a;
  QvoosRecorder r;
  a.entry = &e;
  a.offset = 0;
  r.count = 0;
  return (int)(a.offset + r.count + (OCC_E_RANGE == 0x22 ? 0 : 1) + (sizeof(CfwVersion) == 12 ? 0 : 1));
}
