/*
 * Turns a simulation's state into one block of bytes and back, refusing bytes that do not fit the
 * module at hand. On the way out, write_state checks the limits, state_bytes lays the fields down
 * through Writer and ends them with a checksum, and the result goes to disk. On the way in,
 * read_state checks the file's kind and size before loading it, then parse_state tests magic,
 * checksum, version and identity before it takes the content through Reader. The two directions
 * share no table of fields, so a change to the order or width in one must be made in the other.
 */
#include "state.h"

#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "loaded_module.h"
#include "state_content.h"

namespace qvsim {

namespace {

constexpr char kMagic[8] = {'Q', 'V', 'S', 'T', 'A', 'T', 'E', '\0'};
// parse_state accepts exactly this number, so a change of layout needs a new one for older files
// to be refused by format rather than misread.
constexpr uint32_t kVersion = 1;
constexpr uint32_t kLongestString = kStateLongestString;
constexpr uint32_t kMostItems = kStateMostItems;

// Passing an earlier result as h continues that hash, so pieces hashed in turn give the same value
// as their joined bytes; with n = 0, h comes back unchanged. The product wraps modulo 2^64 by
// design of the hash.
uint64_t fnv1a(const uint8_t* p, size_t n, uint64_t h = 1469598103934665603ull) {
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// Appends integers as they lie in memory, so the file's little-endian order comes from the host's
// own.
class Writer {
 public:
  void u32(uint32_t v) { bytes(&v, 4); }
  void u64(uint64_t v) { bytes(&v, 8); }
  void i64(int64_t v) { bytes(&v, 8); }
  void str(const std::string& s) {
    u32(static_cast<uint32_t>(s.size()));
    bytes(s.data(), s.size());
  }
  void bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  }
  std::vector<uint8_t> out;
};

// Failure is sticky: after the first read that does not fit, ok() stays false, the position stands
// still and integers come back as 0. Callers can therefore read several fields and test once. The
// end given must not exceed the vector's size.
class Reader {
 public:
  Reader(const std::vector<uint8_t>& in, size_t end) : in_(in), end_(end) {}
  bool ok() const { return ok_; }
  bool at_end() const { return pos_ == end_; }
  void bytes(void* p, size_t n) {
    // Compared with what remains rather than as pos_ + n, which could wrap; pos_ never passes
    // end_, so the subtraction cannot.
    if (!ok_ || n > end_ - pos_) {
      ok_ = false;
      return;
    }
    std::memcpy(p, in_.data() + pos_, n);
    pos_ += n;
  }
  uint32_t u32() {
    uint32_t v = 0;
    bytes(&v, 4);
    return v;
  }
  uint64_t u64() {
    uint64_t v = 0;
    bytes(&v, 8);
    return v;
  }
  int64_t i64() { return static_cast<int64_t>(u64()); }
  uint32_t count() {
    const uint32_t n = u32();
    if (n > kMostItems) ok_ = false;
    // A refused count becomes 0, so the caller's loop does not start.
    return ok_ ? n : 0;
  }
  std::string str() {
    const uint32_t n = u32();
    // The limit is tested before the string is made, so a false length cannot ask for a huge
    // allocation.
    if (n > kLongestString) ok_ = false;
    std::string s(ok_ ? n : 0, '\0');
    bytes(s.data(), s.size());
    return s;
  }

 private:
  const std::vector<uint8_t>& in_;
  size_t end_, pos_ = 0;
  bool ok_ = true;
};

void write_identity(Writer& w, const ModuleIdentity& id) {
  w.str(id.version_record);
  w.str(id.program);
  w.u32(id.data_size);
  w.u64(id.layout_checksum);
}

}  // namespace

// The checksum of one text row per variable, "NAME OFFSET SIZE TYPE\n" in
// decimal, hashed piece by piece where it lies: no row is made as a string.
uint64_t layout_checksum(const VariableMap& map) {
  const auto hash = [](std::string_view s, uint64_t h) {
    return fnv1a(reinterpret_cast<const uint8_t*>(s.data()), s.size(), h);
  };
  const auto decimal = [](uint32_t n, char (&out)[12]) {
    // to_chars writes no NUL, so the length comes from its end pointer; the largest uint32_t has
    // 10 digits and fits in 12.
    return std::string_view(out, static_cast<size_t>(std::to_chars(out, out + sizeof out, n).ptr - out));
  };
  uint64_t h = 1469598103934665603ull;
  char offset[12], size[12];
  for (const Variable& v : map.variables()) {
    // The inner call runs first: the name is hashed, then the space. The rows follow the map's
    // order, so the same variables in another order give another checksum.
    h = hash(" ", hash(v.name, h));
    h = hash(" ", hash(decimal(v.offset, offset), h));
    h = hash(" ", hash(decimal(v.size, size), h));
    h = hash("\n", hash(type_name(v.type), h));
  }
  return h;
}

std::vector<uint8_t> state_bytes(const SimState& s, const ModuleIdentity& id) {
  Writer w;
  w.bytes(kMagic, sizeof kMagic);
  w.u32(kVersion);
  write_identity(w, id);
  w.u32(static_cast<uint32_t>(s.data.size()));
  w.bytes(s.data.data(), s.data.size());
  w.i64(s.clock_start);
  w.i64(s.elapsed_ns);
  w.i64(s.period_ns);
  w.u64(s.cycles);
  w.u32(static_cast<uint32_t>(s.forces.size()));
  // A force named "A.B" takes 4 + 3 + 8 = 15 bytes: length, name, raw value.
  for (const auto& f : s.forces) w.str(f.name), w.u64(f.raw);
  w.u32(static_cast<uint32_t>(s.ramps.size()));
  for (const auto& r : s.ramps) w.str(r.name), w.u64(r.from), w.u64(r.to), w.u64(r.cycles), w.u64(r.done);
  // A std::map is walked in ascending key order, so equal counts give equal bytes.
  for (const auto* m : {&s.errors_total, &s.errors_since_check}) {
    w.u32(static_cast<uint32_t>(m->size()));
    for (const auto& [number, count] : *m) w.u32(number), w.u32(count);
  }
  // The argument is computed before u64 appends to out, so the checksum does not cover itself.
  w.u64(fnv1a(w.out.data(), w.out.size()));
  return w.out;
}

bool write_state(const std::string& path, const SimState& s, const ModuleIdentity& id, std::string& error) {
  // What the reader would refuse is not written (its counts are u32 too).
  bool fits = s.forces.size() <= kMostItems && s.ramps.size() <= kMostItems && s.errors_total.size() <= kMostItems &&
              s.errors_since_check.size() <= kMostItems;
  for (const auto& f : s.forces) fits = fits && f.name.size() <= kLongestString;
  for (const auto& r : s.ramps) fits = fits && r.name.size() <= kLongestString;
  if (!fits) {
    error = "the state holds more forces, ramps or error numbers than a state file keeps";
    return false;
  }
  const std::vector<uint8_t> bytes = state_bytes(s, id);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so the test below also catches a write that fails only
  // then, as on a full disk.
  out.close();
  if (!out) {
    error = "cannot write the state file " + path;
    return false;
  }
  return true;
}

std::optional<SimState> read_state(const std::string& path, const ModuleIdentity& id, const VariableMap& map,
                                   std::string& error) {
  // Only a regular file, and no larger than a state of this module can be:
  // a folder, a device or a pipe is refused before anything is read.
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) {
    error = "cannot read the state file " + path;
    return std::nullopt;
  }
  if (!std::filesystem::is_regular_file(status)) {
    error = path + ": not a regular file";
    return std::nullopt;
  }
  // This bound also limits the buffer allocated below.
  const uint64_t largest = largest_state_file(id, map);
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > largest) {
    error = path + ": " + (ec ? "cannot tell the size of the state file"
                              : "too large for a state of this module (" + std::to_string(size) + " bytes, at most " +
                                    std::to_string(largest) + ")");
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the state file " + path;
    return std::nullopt;
  }
  // One byte more than the size told: a file that grew meanwhile is refused.
  std::vector<uint8_t> bytes(static_cast<size_t>(size) + 1);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Asking for one byte too many makes a good read end in a failed stream, so gcount decides, not
  // the stream's state. For a told size of 500, 500 bytes pass, while 501 (grown) or 480 (shrunk)
  // are refused.
  bytes.resize(static_cast<size_t>(in.gcount()));
  if (bytes.size() != size) {
    error = path + ": the state file changed while it was read";
    return std::nullopt;
  }
  return parse_state(bytes, id, map, path, error);
}

std::optional<SimState> parse_state(const std::vector<uint8_t>& bytes, const ModuleIdentity& id, const VariableMap& map,
                                    const std::string& path, std::string& error) {
  auto refuse = [&](const std::string& why) {
    error = path + ": " + why;
    return std::nullopt;
  };
  // At least 20 bytes (magic, version, checksum) must be there, or the subtractions of 8 below
  // would wrap.
  if (bytes.size() < sizeof kMagic + 4 + 8 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return refuse("not a qvsim state file");
  uint64_t stored = 0;
  std::memcpy(&stored, bytes.data() + bytes.size() - 8, 8);
  // Tested before any field is interpreted, so a damaged file is reported as damaged and not as
  // one of another version or module.
  if (fnv1a(bytes.data(), bytes.size() - 8) != stored) return refuse("the state file is damaged (its checksum does not match)");
  Reader r(bytes, bytes.size() - 8);
  char magic[8];
  r.bytes(magic, sizeof magic);
  const uint32_t version = r.u32();
  if (version != kVersion) return refuse("state file format " + std::to_string(version) + "; this qvsim reads format " +
                                         std::to_string(kVersion));
  ModuleIdentity theirs;
  theirs.version_record = r.str();
  theirs.program = r.str();
  theirs.data_size = r.u32();
  theirs.layout_checksum = r.u64();
  // Comes before the comparison, since a failed read leaves empty or zero fields that would look
  // like another module's.
  if (!r.ok()) return refuse("the state file is truncated");
  if (theirs.version_record != id.version_record || theirs.program != id.program || theirs.data_size != id.data_size ||
      theirs.layout_checksum != id.layout_checksum)
    return refuse("the state was saved by another module (" + theirs.program + ", version " + theirs.version_record +
                  ", " + std::to_string(theirs.data_size) + " bytes of data, another layout)");
  SimState s;
  // The buffer is sized from the module's own figure, and the file's number is only compared with
  // it.
  s.data.resize(r.u32() == id.data_size ? id.data_size : 0);
  if (s.data.size() != id.data_size) return refuse("the state's instance data has another size");
  r.bytes(s.data.data(), s.data.size());
  s.clock_start = r.i64();
  s.elapsed_ns = r.i64();
  s.period_ns = r.i64();
  s.cycles = r.u64();
  // Testing ok() on each turn ends the loop at the first failed read, however many items the count
  // promised.
  for (uint32_t n = r.count(), i = 0; r.ok() && i < n; ++i) {
    SimState::Force f{r.str(), 0};
    f.raw = r.u64();
    s.forces.push_back(f);
  }
  for (uint32_t n = r.count(), i = 0; r.ok() && i < n; ++i) {
    SimState::Ramp ramp{r.str(), 0, 0, 0, 0};
    ramp.from = r.u64(), ramp.to = r.u64(), ramp.cycles = r.u64(), ramp.done = r.u64();
    s.ramps.push_back(ramp);
  }
  for (auto* m : {&s.errors_total, &s.errors_since_check})
    for (uint32_t n = r.count(), i = 0; r.ok() && i < n; ++i) {
      // Read in a statement of its own: since C++17 the right side of an assignment is evaluated
      // first, so reading both in one would take the count for the number.
      const uint32_t number = r.u32();
      (*m)[number] = r.u32();
    }
  // Bytes left over are refused too, as the checksum alone does not show that the counts used up
  // the whole content.
  if (!r.ok() || !r.at_end()) return refuse("the state file is truncated or has bytes it should not");
  // The bytes are well formed by now; this checks their meaning against the map, and an empty text
  // means no fault.
  const std::string fault = state_content_fault(s, map);
  if (!fault.empty()) return refuse("the state cannot be loaded: it holds " + fault);
  return s;
}

// The values follow the member order of ModuleIdentity. The entry is dereferenced, so it must not
// be null, and the checksum walks the whole map on each call.
ModuleIdentity module_identity(const LoadedModule& module, const VariableMap& map) {
  return {module.version_text(), module.program_name(), module.entry()->instanceSize, layout_checksum(map)};
}

}  // namespace qvsim
