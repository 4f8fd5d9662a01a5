/*
 * Turns a cursor position into the list of words that fit there. complete() splits the line, finds
 * the word being typed and asks context_of() what its place calls for; fill() then picks the
 * builder for that place, and the builders add to one Items, which holds the range its items
 * replace. Commands, keywords, durations, forced names, snapshots and files can be offered while
 * no variable map is loaded; names and values need one. Documentation is left out of the list:
 * resolve() adds it later, by the name that a variable's item carries in its data.
 */
#include "lsp_completion.h"

#include <filesystem>
#include <set>

#include "force_points.h"
#include "literal.h"
#include "lsp_context.h"
#include "lsp_names.h"
#include "lsp_requirements.h"
#include "scenario.h"
#include "values.h"

namespace qvsim::lsp {

namespace {

using nlohmann::json;

// The protocol's CompletionItemKind.
enum Kind { kText = 1, kVariable = 6, kUnit = 11, kValue = 12, kKeyword = 14, kFile = 17, kFolder = 19, kOperator = 24 };

// The items, each replacing the word typed so far (names hold dots, which
// an editor's own word may stop at).
class Items {
 public:
  Items(const Document& d, size_t n, size_t begin, size_t end) {
    const json start{{"line", n}, {"character", d.text.column_at(n, begin)}};
    range_ = {{"start", start}, {"end", {{"line", n}, {"character", d.text.column_at(n, end)}}}};
  }
  // A name's documentation comes when the editor resolves its item.
  void add(const std::string& label, int kind, const std::string& detail, bool is_name = false) {
    json item = json::object();  // built member by member: an initializer list copies every level
    item["label"] = label;
    item["kind"] = kind;
    json& edit = item["textEdit"];
    edit["range"] = range_;
    edit["newText"] = label;
    if (!detail.empty()) item["detail"] = detail;
    // Set for the items of names() alone; resolve() hands an item without it back unchanged.
    if (is_name) item["data"]["name"] = label;
    items_.push_back(std::move(item));
  }
  // Moves the items out, so it is good for one call. Marked as complete, the list can be filtered
  // by the editor as typing goes on, without a new request.
  json list() {
    json out = json::object();
    out["isIncomplete"] = false;
    out["items"] = std::move(items_);
    return out;
  }

 private:
  json range_;
  json items_ = json::array();
};

// Adds the variables that keep accepts. The map is dereferenced unchecked, so fill() has to return
// before this when there is none.
template <class Keep>
void names(Items& out, const Workspace& w, Keep keep) {
  for (const Variable& v : w.map()->variables())
    if (keep(v)) out.add(v.name, kVariable, detail_of(*w.map(), v), true);
}

// v is null when the line's name is not in the map: its type is unknown then, and nothing is
// offered.
void values(Items& out, const VariableMap& map, const Variable* v) {
  if (!v) return;
  if (v->type == VarType::Bool) {
    out.add("TRUE", kValue, "BOOL");
    out.add("FALSE", kValue, "BOOL");
    return;
  }
  // One item for zero and one for each status bit alone, not their combinations. b.bit is already
  // a raw value, not a bit's index.
  if (const auto* bits = status_bits_of(map, *v)) {
    out.add("16#00", kValue, decode_status(*bits, 0));
    for (const StatusBit& b : *bits) out.add(literal(Value{v->type, b.bit}), kValue, decode_status(*bits, b.bit));
    return;
  }
  out.add(literal(Value{v->type, v->initial}), kValue, std::string(type_name(v->type)) + ", its initial value");
}

// Times are in nanoseconds. A new period is picked from round lengths; other durations are
// multiples of the period in force, so that they come out as whole cycles: at 50 ms, n = 20 gives
// 1 s.
void durations(Items& out, const std::string& command, int64_t period) {
  if (command == "period") {
    for (int64_t ms : {10, 20, 50, 100, 200, 500, 1000}) out.add(format_duration(ms * 1'000'000), kUnit, "cycle period");
    return;
  }
  for (int64_t n : {1, 2, 5, 10, 20, 50, 100, 300, 600, 3000})
    out.add(format_duration(n * period), kUnit,
            std::to_string(n) + (n == 1 ? " cycle" : " cycles") + " at " + format_duration(period));
}

void released(Items& out, const Document& d, size_t n) {
  out.add("all", kKeyword, "release every forced name");
  std::set<std::string> seen;
  for (size_t k = 0; k < n; ++k) {
    const auto w = words_of(d.text.line(k));
    if (w.size() > 1 && w[0].text == "force" && seen.insert(w[1].text).second)
      out.add(w[1].text, kVariable, "forced on line " + std::to_string(k + 1));
  }
}

// Looks only at the lines above n in this document, because a snapshot has to be taken before it
// can be restored.
void snapshots(Items& out, const Document& d, size_t n) {
  for (size_t k = 0; k < n; ++k) {
    const auto w = words_of(d.text.line(k));
    if (w.size() == 2 && w[0].text == "snapshot") out.add(w[1].text, kValue, "snapshot on line " + std::to_string(k + 1));
  }
}

// The files and folders beside the document (or in the folder typed so far).
void files(Items& out, const Document& d, const std::string& typed, const std::string& extension) {
  // For lib/pu the folder is lib/. It is put back in front of each name found, because an item
  // replaces the whole typed word and not just its last part.
  const size_t slash = typed.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : typed.substr(0, slash + 1);
  std::error_code ec;
  // With ec, a folder that is missing or cannot be read throws nothing: the loop does not start
  // and the list stays empty.
  std::filesystem::directory_iterator it(std::filesystem::path(d.path).parent_path() / folder, ec), end;
  // count also rises for skipped entries, so it bounds the entries visited in a huge folder, not
  // the items offered.
  for (size_t count = 0; !ec && it != end && count < 500; it.increment(ec), ++count) {
    const auto& p = it->path();
    const std::string name = p.filename().string();
    if (name.empty() || name[0] == '.' || p.generic_string() == d.path) continue;
    if (it->is_directory(ec)) out.add(folder + name + "/", kFolder, "folder");
    else if (p.extension() == extension) out.add(folder + name, kFile, extension == ".qvs" ? "scenario" : "table");
  }
}

void fill(Items& out, const Workspace& w, const Document& d, size_t n, const Context& c, const std::string& typed) {
  const VariableMap* map = w.map();
  switch (c.slot) {
    case Slot::Command:
      for (const std::string& word : command_words()) out.add(word, kKeyword, command_help(word));
      return;
    case Slot::Keyword: case Slot::Joiner:
      for (const std::string& word : c.words) out.add(word, kKeyword, "");
      return;
    case Slot::Operator:
      for (const std::string& word : c.words) out.add(word, kOperator, "");
      return;
    case Slot::Duration: durations(out, c.command, period_at(w, d, n)); return;
    case Slot::Released: released(out, d, n); return;
    case Slot::Snapshot: snapshots(out, d, n); return;
    case Slot::File: files(out, d, typed, c.extension); return;
    case Slot::Other: return;
    default: break;
  }
  // What is left after the switch are names and values, which can only come from the map.
  if (!map) return;
  std::string why;
  if (c.slot == Slot::HostName) names(out, w, [](const Variable& v) { return v.role == Role::Host; });
  if (c.slot == Slot::ForceName) names(out, w, [&](const Variable& v) { return force_point(*map, v, why).has_value(); });
  if (c.slot == Slot::Name) names(out, w, [](const Variable&) { return true; });
  if (c.slot == Slot::Value) values(out, *map, c.var);
}

}  // namespace

json resolve(const Workspace& w, json item) {
  if (!item.is_object()) return item;
  const auto data = item.find("data");
  // The order of the tests matters: contains() runs before [], which would add a missing member to
  // the item.
  if (data == item.end() || !data->is_object() || !data->contains("name") || !(*data)["name"].is_string() || !w.map())
    return item;
  // The name comes back from the editor, so it is looked up afresh; one that the map does not hold
  // leaves the item as it was.
  if (const Variable* v = w.map()->find((*data)["name"].get<std::string>()))
    item["documentation"] = {{"kind", "markdown"}, {"value", w.description(*v)}};
  return item;
}

json complete(const Workspace& w, const Document& d, size_t n, size_t byte) {
  size_t comment = 0;
  const auto words = words_of(d.text.line(n), &comment);
  // A word that ends right at the cursor still counts as being typed. In "set Pump" with byte 8,
  // word 1 spans 4 to 8, so k = 1 and begin = 4. Between words, k is the index a new word would
  // get and begin stays at the cursor, so nothing is replaced.
  size_t k = 0, begin = byte;
  while (k < words.size() && words[k].end < byte) ++k;
  if (k < words.size() && words[k].begin <= byte) begin = words[k].begin;
  Items out(d, n, begin, byte);
  if (comment < byte) {  // in a comment: a requirement tag's ids, or nothing
    json tag = complete_tag(w, d, n, byte);
    return tag.is_null() ? out.list() : tag;
  }
  // context_of() takes a map by reference; an empty one still lets it place commands, keywords and
  // durations.
  const VariableMap empty;
  const Context c = context_of(w.map() ? *w.map() : empty, words, k);
  const std::string typed = k < words.size() ? words[k].text.substr(0, byte - begin) : "";
  fill(out, w, d, n, c, typed);
  return out.list();
}

}  // namespace qvsim::lsp
