// A debug adapter session over the real module, fed framed requests from
// memory: what it answered, sorted into responses and events.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dap_channel.h"
#include "dap_session.h"

namespace qvtest {

struct Served {
  std::vector<nlohmann::json> responses, events;
};

// Serves the requests (JSON texts, given as written). The requests from the
// first with seq then_from on come once the adapter waits for them (when the
// run has stopped); then_from 0: all at once.
inline Served serve(const std::vector<std::string>& requests, int then_from = 0) {
  std::vector<std::string> bursts(2);
  for (const std::string& r : requests) {
    const nlohmann::json seq = nlohmann::json::parse(r)["seq"];
    const bool later = then_from && seq.is_number_integer() && seq.get<int>() >= then_from;
    bursts[later] += "Content-Length: " + std::to_string(r.size()) + "\r\n\r\n" + r;
  }
  qvsim::MemoryTransport in(bursts);
  qvsim::DapChannel channel(in);
  qvsim::DapSession session(channel, QV_MODULE_PATH);
  session.serve();
  qvsim::MemoryTransport out(in.output());
  qvsim::DapChannel back(out);
  Served s;
  while (auto m = back.read()) {
    if (!m->body) ADD_FAILURE() << "the adapter wrote an unreadable message: " << m->error;
    else ((*m->body)["type"] == "response" ? s.responses : s.events).push_back(*m->body);
  }
  return s;
}

}  // namespace qvtest
