// One program instance of the benchmark's own, initialised from the
// module's table, with the pair, median and redundant groups all fed so that
// every block works on real values; its record is bound to the service, as
// qvsim binds the module's.
#pragma once

#include <cstring>
#include <memory>

#include "program/init_table.h"
#include "program/instance_data.h"
#include "qv32/exports.h"
#include "qv32/qvbifoff_host.h"
#include "qv32/qvoosoff_host.h"

namespace qvbench {

struct Program {
  std::unique_ptr<qv::InstanceData> data = std::make_unique<qv::InstanceData>();
  EpdbEntry entry{};
  uint32_t flag = 0;
  int64_t clock = 0;

  Program() {
    std::memset(data.get(), 0, sizeof *data);
    entry.recordSize = sizeof entry;
    entry.instanceData = data.get();
    entry.instanceSize = sizeof *data;
    entry.initTableRef = QV_vg_CCEDTable;
    entry.dbgFlagRef = &flag;
    qvbif_register_area(data.get(), sizeof *data);
    qvoos_bind_record(&entry);  // as qvsim does: reports go straight to the sink
    QV_fr_CallInitFunc(&entry, 0);
    qv::InstanceData& d = *data;
    d.RAW_06 = 2234, d.RAW_02 = 2274, d.RAW_0E = 2240;
    d.RAW_12 = 2234, d.RAW_14 = 2000, d.RAW_16 = 2100, d.RAW_18 = 2234;
    d.RAW_0C = 1500, d.RAW_08 = 1490, d.RAW_1E = 3000, d.RAW_20 = 2990;
    d.RAW_24 = 2234, d.RAW_2A = 2236, d.RAW_2C = 2230, d.RAW_2E = 2400;
  }
  ~Program() {
    qvoos_bind_record(nullptr);
    qvbif_register_area(data.get(), 0);
  }
  void open_gate(bool open) { entry.dbgAll = open ? 1 : 0; }
  void cycle() {
    clock += 119318;  // 100 ms
    qvbif_clock_set(clock);
    QV_fu_ConfigtZOVAtStandardOAnalogtREDOAnalogtREDOType_wQhYNYN_(data.get(), &entry);
  }
};

}  // namespace qvbench
