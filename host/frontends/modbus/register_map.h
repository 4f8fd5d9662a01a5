// The Modbus register map of qvsim serve, generated from the variable map
// (never kept by hand). Four tables, each dense from address 0, so that any
// address past a table's end is unmapped:
//
//   coils (read/write)             0: RUN (1 runs the cycles, 0 stops them);
//                                  then every BOOL host variable
//   holding registers (read/write) 0: STEP (lock-step: write N, the server
//                                  runs N cycles, then it reads 0 again);
//                                  then every 16-bit host variable (raw counts)
//   discrete inputs (read)         every BOOL block result
//   input registers (read)         0-3: CYCLE, 4-7: TIME_NS (64 bits, high
//                                  word first); then every block result: a
//                                  REAL as two registers, its IEEE 754 bits
//                                  high word first; BYTE, INT as one register
//
// Addresses are the protocol's own (0-based); a client that counts from 1
// adds 1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "variable_map.h"

namespace qvsim {

enum class ModbusTable { Coil, DiscreteInput, Holding, Input };

struct RegisterEntry {
  ModbusTable table;
  uint16_t address;
  uint16_t count;              // registers (a REAL: 2); coils and inputs: 1
  std::string name;
  const Variable* var;         // nullptr for the control entries
  std::string type;            // BOOL, UINT, REAL, ..., or UINT64 for the counters
  bool writable;
  std::string unit;
};

struct RegisterMap {
  std::vector<RegisterEntry> entries;  // by table, then address
  uint16_t size[4] = {0, 0, 0, 0};    // per table: its first unmapped address
};

RegisterMap build_register_map(const VariableMap& map);
// address,table,name,type,access,unit: one row per entry, for a panel or a client.
std::string register_map_csv(const RegisterMap& m);
const char* table_name(ModbusTable t);

// The control entries' fixed addresses.
constexpr uint16_t kRunCoil = 0, kStepRegister = 0, kCycleRegisters = 0, kTimeRegisters = 4;

}  // namespace qvsim
