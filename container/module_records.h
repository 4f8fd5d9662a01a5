// The module's static records: the table of entry-point records, the version
// record and the instance data area they point to.
#pragma once

#include "program/instance_data.h"
#include "qv32/epdb.h"

extern "C" {
extern EpdbEntry QV_vg_EPDBTable[1];
extern const CfwVersion cfgVersion;
extern qv::InstanceData QV_PI_AnalogtRED_w_;
void QV_fu_ConfigtZOVAtStandardOAnalogtREDOAnalogtREDOTypeQV_PI_AnalogtRED_w__EP_wQhYNYN_(EpdbEntry* entry);
}
