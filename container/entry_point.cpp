// The entry-point function, reached through the record's epFunction: one call
// is one program cycle over the record's instance data.
#include "container/module_records.h"

extern "C" void QV_fu_ConfigtZOVAtStandardOAnalogtREDOAnalogtREDOTypeQV_PI_AnalogtRED_w__EP_wQhYNYN_(
    EpdbEntry* entry) {
  QV_fu_ConfigtZOVAtStandardOAnalogtREDOAnalogtREDOType_wQhYNYN_(static_cast<qv::InstanceData*>(entry->instanceData),
                                                                 entry);
}
