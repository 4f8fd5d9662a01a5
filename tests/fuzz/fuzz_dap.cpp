// Fuzz target: the debug adapter, from raw bytes to a session over the real
// module. Input: a byte for the size of the pieces the bytes arrive in,
// then the bytes a client sends, in bursts separated by "\n--\n" (a burst
// comes when the adapter waits for it, or after it has looked twice and
// found nothing). Free runs need no files: seeds launch those. The module
// is the built one in the ordinary builds; the fuzz build links it in (a
// module loaded apart would lack the sanitizers) and names the program
// itself, whose exports are then the module's. Checked:
// nothing aborts; every message the framing yields gets exactly one
// response, in order, echoing its seq and command (the first disconnect
// ends the session); everything written is a well-framed JSON message with
// rising seq.
#include <string>
#include <string_view>
#include <vector>

#include "dap_channel.h"
#include "dap_session.h"
#include "fuzz_check.h"

namespace {

using json = nlohmann::json;

std::vector<std::string> bursts_of(std::string_view bytes) {
  static constexpr std::string_view kBreak = "\n--\n";
  std::vector<std::string> out;
  for (size_t at = 0;;) {
    const size_t next = bytes.find(kBreak, at);
    out.emplace_back(bytes.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
    if (next == std::string_view::npos) return out;
    at = next + kBreak.size();
  }
}

// Every message a channel yields from the transport: readable (an object) or not (null).
std::vector<json> messages(qvsim::MemoryTransport& in) {
  qvsim::DapChannel channel(in);
  std::vector<json> out;
  while (auto m = channel.read()) out.push_back(m->body ? *m->body : json());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t chunk = data[0] < 128 ? 1 + data[0] % 16 : 65536;
  const auto bursts = bursts_of(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

  qvsim::MemoryTransport in(bursts, chunk, 2);
  {
    qvsim::DapChannel channel(in);
    qvsim::DapSession session(channel, QV_MODULE_PATH, QV_MAP_PATH, false);
    session.serve();
  }

  qvsim::MemoryTransport sent(bursts, 65536);
  const std::vector<json> requests = messages(sent);
  qvsim::MemoryTransport written(in.output());
  qvsim::DapChannel back(written);
  std::vector<json> responses;
  int64_t last_seq = 0;
  while (auto m = back.read()) {
    FUZZ_CHECK(m->body.has_value(), "the adapter wrote an unreadable message: %s", m->error.c_str());
    const json& j = *m->body;
    FUZZ_CHECK(j.contains("seq") && j["seq"].is_number_integer() && j["seq"].get<int64_t>() == last_seq + 1,
               "seq %s after %lld", j.value("seq", json()).dump().c_str(), static_cast<long long>(last_seq));
    last_seq = j["seq"].get<int64_t>();
    FUZZ_CHECK(j.value("type", "") == "response" || j.value("type", "") == "event", "a message of type %s",
               j.value("type", json()).dump().c_str());
    if (j["type"] == "response") responses.push_back(j);
  }

  size_t expected = requests.size();
  for (size_t i = 0; i < responses.size() && i < requests.size(); ++i) {
    const json& q = requests[i];
    const json& r = responses[i];
    const json seq = q.is_object() && q.contains("seq") && q["seq"].is_number_integer() ? q["seq"] : json(0);
    const std::string command = q.is_object() && q.contains("command") && q["command"].is_string() ? q["command"].get<std::string>() : "";
    FUZZ_CHECK(r["request_seq"] == seq, "response %zu answers seq %s, not %s", i, r["request_seq"].dump().c_str(), seq.dump().c_str());
    FUZZ_CHECK(r["command"] == command, "response %zu answers %s, not '%s'", i, r["command"].dump().c_str(), command.c_str());
    FUZZ_CHECK(r["success"].is_boolean() && (r["success"] == true || r.contains("message")), "response %zu: %s", i, r.dump().c_str());
    if (command == "disconnect" && r["success"] == true) {
      expected = i + 1;
      break;
    }
  }
  FUZZ_CHECK(responses.size() == expected, "%zu responses to %zu messages", responses.size(), expected);
  return 0;
}
