// Writes the variable map of the module (qv32code.vars, format 2) from the
// module itself: the layout declarations give every field, a run of the
// module's own initialisation gives the initial values, one cycle with the
// debug gate open gives the element table, and the wiring and output tables
// give each name's role, meaning and what feeds it.
//
// One entry per line, fields separated by tabs ("-" for an empty field):
//   qvmap   3 <instance data size>
//   var     <offset hex> <size> <type> <name> <role> <initial bits hex> <meaning> <feeds>
//   block   <offset hex> <size> <record> <name> <code> <host variables that reach it, comma-separated>
//   element <code> <result offset hex> <result name>          (in execution order)
//   #reads  <result offset hex> <fields it reads, comma-separated>   (after its element line, when
//           the bodies are given; a comment to readers that do not know it)
//   #decision <result offset hex> AND|OR <operands, comma-separated, ! before a negated one>
//           (after the #reads line of an element whose result is one flat AND or OR of BOOL fields)
//   copy    <record> <output> <source> plain|negated         (a block's output copies)
//   status  <record> <bit hex> <1 if it invalidates, else 0> <meaning>
//   select  <record> <result> <selector>                     (a SEL on REAL and what chooses its branch)
//   divide  <record> <result> <divisor>                      (a division that checks its divisor for zero)
//   code    <value> <name>
// Roles: host (written by the host), parameter (a block input the program
// writes from a constant), input (a block input the program writes from a
// variable), internal (a result of an element), result (a block output copied
// from an element result), timer (the IN, PT and Q of a timer record).
// Lines starting with # are comments.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "body_reads.h"
#include "element_lines.h"
#include "blocks/branches.h"
#include "blocks/outputs.h"
#include "debug/element_codes.h"
#include "program/init_table.h"
#include "program/instance_data.h"
#include "program/wiring.h"
#include "qv32/exports.h"
#include "qv32/qvbifoff_host.h"
#include "qv32/qvoosoff_host.h"

namespace {

constexpr int kFormatVersion = 3;

const char* type_name(qv::Type t) {
  switch (t) {
    case qv::Type::Bool: return "BOOL";
    case qv::Type::Byte: return "BYTE";
    case qv::Type::Usint: return "USINT";
    case qv::Type::Int: return "INT";
    case qv::Type::Uint: return "UINT";
    case qv::Type::Dint: return "DINT";
    case qv::Type::Real: return "REAL";
    case qv::Type::Time: return "TIME";
    default: return "?";
  }
}


void walk(const qv::RecordInfo& record, uint32_t base, const std::string& prefix, const std::string& instance,
          const std::string& record_name, bool in_timer) {
  bool before_eno = !instance.empty() && !in_timer;
  for (uint32_t i = 0; i < record.count; ++i) {
    const qv::FieldInfo& f = record.fields[i];
    if (f.type == qv::Type::Pad) continue;
    const std::string name = prefix + f.name;
    if (f.type == qv::Type::Record) {
      const bool timer = std::strcmp(f.record->name, "Ton") == 0;
      if (!timer) g_blocks.push_back({name, f.record->name, base + f.offset, f.size});
      walk(*f.record, base + f.offset, name + ".", timer ? instance : name, timer ? record_name : f.record->name,
           timer);
      continue;
    }
    const std::string local = instance.empty() ? name : name.substr(instance.size() + 1);
    g_fields.push_back({name, local, instance, record_name, base + f.offset, f.size, f.type, before_eno, in_timer});
    if (std::strcmp(f.name, "ENO") == 0) before_eno = false;
  }
}

const Block* block_at(uint32_t offset) {
  for (const Block& b : g_blocks)
    if (b.offset == offset) return &b;
  return nullptr;
}

const qv::wiring::ProgramOperation* operation_for(const std::string& name) {
  for (const auto& op : qv::wiring::kProgramOperations)
    if (name == op.result) return &op;
  return nullptr;
}
bool is_host(const std::string& name) {
  for (const auto& h : qv::wiring::kHostVariables)
    if (name == h.name) return true;
  return false;
}

// "RAW_0C, RAW_08 -> MAX UINT -> UINT_TO_INT" for a program variable.
std::string chain(const std::string& name) {
  const auto* op = operation_for(name);
  if (op == nullptr) return name;
  std::string out;
  for (const char* operand : op->operands)
    if (operand) out += (out.empty() ? "" : ", ") + chain(operand);
  return out + " -> " + op->operation;
}

// The host variables from which a program variable or block output is
// computed, added to hosts.
void host_leaves(const std::string& name, std::set<std::string>& hosts);

const qv::wiring::BlockCall* call_of(const std::string& instance) {
  for (const auto& c : qv::wiring::kBlockCalls)
    if (instance == c.instance) return &c;
  return nullptr;
}

// The variable an input rule names for one block call.
std::string resolve(const qv::wiring::BlockCall& call, const char* source) {
  if (source[0] != '$') return source;
  std::string s = source;
  const int n = s[1] - '1';
  return call.sources[n] + s.substr(2);
}

void block_leaves(const std::string& instance, std::set<std::string>& hosts) {
  const auto* call = call_of(instance);
  if (call == nullptr) return;
  for (unsigned i = 0; i < call->inputs.count; ++i)
    if (call->inputs.inputs[i].source) host_leaves(resolve(*call, call->inputs.inputs[i].source), hosts);
}

void host_leaves(const std::string& name, std::set<std::string>& hosts) {
  if (is_host(name)) {
    hosts.insert(name);
    return;
  }
  if (const auto* op = operation_for(name)) {
    for (const char* operand : op->operands)
      if (operand) host_leaves(operand, hosts);
    return;
  }
  const size_t dot = name.find('.');
  if (dot != std::string::npos) block_leaves(name.substr(0, dot), hosts);
}

const qv::outputs::BlockOutputs* outputs_of(const std::string& record) {
  for (const auto& b : qv::outputs::kBlocks)
    if (record == b.record) return &b;
  return nullptr;
}

std::string text_or_dash(const std::string& s) { return s.empty() ? "-" : s; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qvmapgen OUTPUT [BODY.cpp...]\n");
    return 2;
  }
  walk(qv::InstanceData_info, 0, "", "", "", false);

  // Initialise and run one cycle of the module's own code over a data area
  // of our own, with the gate open and every report recorded.
  auto data = std::make_unique<qv::InstanceData>();
  std::memset(data.get(), 0, sizeof *data);
  EpdbEntry entry{};
  entry.recordSize = sizeof entry;
  entry.instanceData = data.get();
  entry.instanceSize = sizeof *data;
  entry.initTableRef = QV_vg_CCEDTable;
  entry.dbgAll = 1;
  qvbif_register_area(data.get(), sizeof *data);
  qvbif_clock_set(0);
  std::vector<QvoosEvent> buffer(4096);
  QvoosRecorder recorder{};
  qvoos_recorder_init(&recorder, buffer.data(), static_cast<uint32_t>(buffer.size()));
  QV_fr_CallInitFunc(&entry, QV_INIT_REASON_COLD);
  if (qvbif_last_error() != QVBIF_OK) {
    std::fprintf(stderr, "qvmapgen: the module's initialisation failed: %s\n", qvbif_error_text(qvbif_last_error()));
    return 1;
  }
  const auto initial = std::make_unique<qv::InstanceData>(*data);
  const QvoosSink sink = qvoos_recorder_sink(&recorder);
  qvoos_set_sink(&sink);
  QV_fu_ConfigtZOVAtStandardOAnalogtREDOAnalogtREDOType_wQhYNYN_(data.get(), &entry);
  qvoos_set_sink(nullptr);
  if (recorder.dropped != 0) {
    std::fprintf(stderr, "qvmapgen: %u breakpoint reports did not fit the buffer\n", recorder.dropped);
    return 1;
  }

  // Element results in execution order; block entries give each block's code.
  std::vector<Element> elements;
  std::set<uint32_t> result_offsets;
  const auto* base = reinterpret_cast<const uint8_t*>(data.get());
  for (uint32_t i = 0; i < recorder.count; ++i) {
    const QvoosEvent& ev = buffer[i];
    if (ev.type != QVOOS_EVENT_ENTER || ev.kind != QV_KIND_EXECUTE) continue;
    const auto offset = static_cast<uint32_t>(static_cast<const uint8_t*>(ev.pointer) - base);
    if (const Block* b = block_at(offset); b != nullptr && ev.code != static_cast<uint32_t>(qv::Code::TON)) {
      const_cast<Block*>(b)->code = ev.code;
      continue;
    }
    if (offset == 0 && ev.code == static_cast<uint32_t>(qv::Code::PROGRAM)) continue;
    std::string name;
    for (const Field& f : g_fields)
      if (f.offset == offset) {
        name = f.in_timer ? f.name.substr(0, f.name.rfind('.')) : f.name;
        break;
      }
    if (ev.code != static_cast<uint32_t>(qv::Code::TON)) name = field_at(offset)->name;
    elements.push_back({ev.code, offset, name});
    result_offsets.insert(offset);
  }

  // What each element reads, when the bodies' sources are given.
  std::map<std::string, std::vector<BodyElement>> bodies;
  if (!read_bodies({argv + 2, argv + argc}, bodies)) return 1;
  std::vector<std::pair<uint32_t, std::string>> reported;
  for (const Element& e : elements) reported.emplace_back(e.offset, e.name);
  std::vector<std::string> reads, decisions;
  std::vector<const BodyElement*> lines;
  if (!bodies.empty() && (!reads_of(reported, bodies, reads, lines) || !decisions_of(elements, lines, decisions))) return 1;

  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out, "qvmap\t%d\t%u\n", kFormatVersion, static_cast<unsigned>(sizeof(qv::InstanceData)));
  std::fprintf(out, "# Variable map of qv32code, instance data QV_PI_Analog-RED (%u bytes)\n",
               static_cast<unsigned>(sizeof(qv::InstanceData)));
  std::fprintf(out, "# var <offset> <size> <type> <name> <role> <initial> <meaning> <feeds>\n");
  int problems = 0;
  for (const Field& f : g_fields) {
    std::string role, meaning, feeds;
    const auto* outs = outputs_of(f.record);
    const qv::outputs::Copy* copy = nullptr;
    if (outs)
      for (unsigned i = 0; i < outs->copy_count; ++i)
        if (f.local == outs->copies[i].output) copy = &outs->copies[i];
    if (f.instance.empty()) {
      if (is_host(f.name)) {
        role = "host";
        for (const auto& h : qv::wiring::kHostVariables)
          if (f.name == h.name) meaning = h.meaning;
      } else if (operation_for(f.name)) {
        role = "internal";
        feeds = chain(f.name);
      }
    } else if (f.in_timer) {
      role = "timer";
      const std::string local = f.name.substr(f.name.rfind('.') + 1);
      meaning = local == "IN" ? "timer input, written by the block right before the timer runs"
                : local == "PT" ? "delay, written by the block right before the timer runs"
                                : "timer output, written by the runtime's timer";
    } else if (f.before_eno) {
      if (f.local == "ENO") {
        role = "parameter";
        feeds = "constant TRUE, written by the caller before every call";
      } else if (const auto* call = call_of(f.instance)) {
        for (unsigned i = 0; i < call->inputs.count; ++i) {
          const auto& in = call->inputs.inputs[i];
          if (f.local != in.field) continue;
          if (in.source) {
            role = "input";
            feeds = chain(resolve(*call, in.source)) + " -> " + f.name;
          } else {
            role = "parameter";
            feeds = std::string("constant ") + in.constant;
          }
        }
      }
    } else if (copy) {
      role = "result";
      feeds = std::string(copy->negated ? "NOT " : "copy of ") + f.instance + "." + copy->source;
    } else if (result_offsets.count(f.offset)) {
      role = "internal";
    }
    if (!f.instance.empty() && f.local == "VALUE") meaning = qv::outputs::kValueMeaning;
    if (!f.instance.empty() && f.local == "STATUS") meaning = "status byte, bits decoded by the block's status table";
    if (role.empty()) {
      std::fprintf(stderr, "qvmapgen: no role for %s: the wiring or output tables miss it\n", f.name.c_str());
      ++problems;
      continue;
    }
    if (role == "internal" && !result_offsets.count(f.offset)) {
      std::fprintf(stderr, "qvmapgen: %s is described as a result but no element writes it\n", f.name.c_str());
      ++problems;
    }
    uint64_t bits = 0;
    std::memcpy(&bits, reinterpret_cast<const uint8_t*>(initial.get()) + f.offset, f.size);
    std::fprintf(out, "var\t0x%03X\t%u\t%s\t%s\t%s\t0x%llX\t%s\t%s\n", f.offset, f.size, type_name(f.type),
                 f.name.c_str(), role.c_str(), static_cast<unsigned long long>(bits), text_or_dash(meaning).c_str(),
                 text_or_dash(feeds).c_str());
  }
  for (const Block& b : g_blocks) {
    std::set<std::string> hosts;
    block_leaves(b.name, hosts);
    std::string list;
    for (const std::string& h : hosts) list += (list.empty() ? "" : ",") + h;
    if (b.code == 0 || list.empty()) {
      std::fprintf(stderr, "qvmapgen: block %s was not called or has no host inputs\n", b.name.c_str());
      ++problems;
    }
    std::fprintf(out, "block\t0x%03X\t%u\t%s\t%s\t%u\t%s\n", b.offset, b.size, b.record.c_str(), b.name.c_str(),
                 b.code, list.c_str());
  }
  for (size_t i = 0; i < elements.size(); ++i) {
    const Element& e = elements[i];
    std::fprintf(out, "element\t%u\t0x%03X\t%s\n", e.code, e.offset, e.name.c_str());
    if (!reads.empty()) std::fprintf(out, "#reads\t0x%03X\t%s\n", e.offset, reads[i].c_str());
    if (!decisions.empty() && !decisions[i].empty()) std::fprintf(out, "%s\n", decisions[i].c_str());
  }
  for (const auto& b : qv::outputs::kBlocks) {
    for (unsigned i = 0; i < b.copy_count; ++i)
      std::fprintf(out, "copy\t%s\t%s\t%s\t%s\n", b.record, b.copies[i].output, b.copies[i].source,
                   b.copies[i].negated ? "negated" : "plain");
    for (unsigned i = 0; i < b.bit_count; ++i)
      std::fprintf(out, "status\t%s\t0x%02X\t%d\t%s\n", b.record, b.bits[i].bit, b.bits[i].invalidates ? 1 : 0,
                   b.bits[i].meaning);
  }
  for (const auto& sel : qv::branches::kSelections)
    std::fprintf(out, "select\t%s\t%s\t%s\n", sel.record, sel.result, sel.selector);
  for (const auto& div : qv::branches::kCheckedDivisions)
    std::fprintf(out, "divide\t%s\t%s\t%s\n", div.record, div.result, div.divisor);
  for (const qv::CodeInfo& c : qv::kCodes) std::fprintf(out, "code\t%u\t%s\n", c.value, c.name);
  if (std::fclose(out) != 0 || problems != 0) {
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
