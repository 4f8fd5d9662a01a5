/*
 * Gives the control entries and the program's variables their Modbus addresses, and prints the
 * result as CSV. Each table's size doubles as its next free address, so entries are numbered in
 * the order they are added. Only afterwards are they grouped by table.
 */
#include "register_map.h"

#include <algorithm>

namespace qvsim {

const char* table_name(ModbusTable t) {
  switch (t) {
    case ModbusTable::Coil: return "coil";
    case ModbusTable::DiscreteInput: return "discrete input";
    case ModbusTable::Holding: return "holding register";
    case ModbusTable::Input: return "input register";
  }
  return "?";
}

// The entries keep pointers to the variables, not copies, so those must outlive the returned map.
RegisterMap build_register_map(const VariableMap& map) {
  RegisterMap m;
  auto add = [&](ModbusTable t, uint16_t count, std::string name, const Variable* v, std::string type, bool writable,
                 std::string unit) {
    // A reference, so advancing it also updates the table's size. Input starts with CYCLE at 0 and
    // TIME_NS at 4, which leaves 8; a REAL added next takes 8 and 9, and an INT after it 10.
    uint16_t& next = m.size[static_cast<int>(t)];
    m.entries.push_back({t, next, count, std::move(name), v, std::move(type), writable, std::move(unit)});
    next = static_cast<uint16_t>(next + count);
  };
  // The control entries go first because kRunCoil, kStepRegister, kCycleRegisters and
  // kTimeRegisters fix their addresses.
  add(ModbusTable::Coil, 1, "RUN", nullptr, "BOOL", true, "");
  add(ModbusTable::Holding, 1, "STEP", nullptr, "UINT", true, "cycles");
  add(ModbusTable::Input, 4, "CYCLE", nullptr, "UINT64", false, "cycles");
  add(ModbusTable::Input, 4, "TIME_NS", nullptr, "UINT64", false, "ns");
  for (const Variable& v : map.variables()) {
    const std::string type = type_name(v.type);
    // Variables of another role, or of a size that no branch takes, get no entry.
    if (v.role == Role::Host) {
      if (v.type == VarType::Bool) add(ModbusTable::Coil, 1, v.name, &v, type, true, unit_of(v));
      else if (v.size == 2) add(ModbusTable::Holding, 1, v.name, &v, type, true, unit_of(v));
    } else if (v.role == Role::Result) {
      if (v.type == VarType::Bool) add(ModbusTable::DiscreteInput, 1, v.name, &v, type, false, unit_of(v));
      else if (v.type == VarType::Real) add(ModbusTable::Input, 2, v.name, &v, type, false, unit_of(v));
      else if (v.size <= 2) add(ModbusTable::Input, 1, v.name, &v, type, false, unit_of(v));
    }
  }
  // Comparing tables alone is enough: entries of one table were added by rising address, and a
  // stable sort keeps that order.
  std::stable_sort(m.entries.begin(), m.entries.end(),
                   [](const RegisterEntry& a, const RegisterEntry& b) { return a.table < b.table; });
  return m;
}

std::string register_map_csv(const RegisterMap& m) {
  std::string csv = "address,table,name,type,access,unit\n";
  for (const RegisterEntry& e : m.entries)
    csv += std::to_string(e.address) + "," + table_name(e.table) + "," + e.name + "," + e.type + "," +
           (e.writable ? "read/write" : "read") + "," + e.unit + "\n";
  return csv;
}

}  // namespace qvsim
