// QV_fr_CallInitFunc: hands the initial-value table, found through the
// record's initTableRef, and the record's instance data to the runtime's
// interpreter. Reason 0 passes flag 1, reason 1 flag 0; any other reason does
// nothing. The interpreter's result is not passed on.
#include "qv32/exports.h"
#include "qv32/runtime_functions.h"

extern "C" uint32_t QV_fr_CallInitFunc(EpdbEntry* entry, uint32_t reason) {
  if (reason != QV_INIT_REASON_COLD && reason != QV_INIT_REASON_WARM) return 0;
  if (entry == nullptr || entry->initTableRef == nullptr) return 0;
  QV_fr_init(entry->initTableRef[0], entry->instanceData, reason == QV_INIT_REASON_COLD ? 1u : 0u);
  return 0;
}
