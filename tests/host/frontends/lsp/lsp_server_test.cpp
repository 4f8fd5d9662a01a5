// The language server in process, fed framed messages from memory: its
// lifecycle (requests before initialize, after shutdown, the exit codes),
// hostile messages (each answered with its error, the server carrying on),
// and diagnostics of unsaved texts: a change by range, an open included
// file, and a mistake ranged in UTF-16 after non-ASCII text.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dap_channel.h"
#include "lsp_server.h"
#include "lsp_uri.h"

namespace qvtest {
namespace {

using json = nlohmann::json;

// What one run of the server wrote, split by whether a message has an id, and the exit code, which
// stays -1 until serve sets it.
struct Served {
  std::vector<json> answers, notes;
  int code = -1;
  // Gives the first answer with this id and throws when there is none, so a missing answer fails
  // the test instead of being read as an empty one. The reference points into answers and is good
  // only while this object lives.
  const json& answer(int id) const {
    for (const json& a : answers)
      if (a["id"] == id) return a;
    throw std::runtime_error("no answer to " + std::to_string(id));
  }
  // The last diagnostics published for a URI.
  json diagnostics(const std::string& uri) const {
    // Stays null when nothing was published for the URI, which differs from the empty array that
    // clears the mistakes. A comparison with json::array() therefore also proves that something
    // was published.
    json last;
    for (const json& n : notes)
      if (n["method"] == "textDocument/publishDiagnostics" && n["params"]["uri"] == uri) last = n["params"]["diagnostics"];
    return last;
  }
};

// Content-Length counts bytes, which is what size() gives: "ü" adds 2 and the emoji 4.
std::string frame(const std::string& body) { return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body; }

// Has id 0, so the tests number their own requests from 1. It names the module and map, because
// the path that serve hands the server is a made-up one.
const std::string kInit = R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{},"initializationOptions":{"module":")" QV_MODULE_PATH R"(","map":")" QV_MAP_PATH R"("}}})";

// Feeds the messages to a new server, lets it run until exit or the end of the input, then reads
// its output back through the same framing.
Served serve(const std::vector<std::string>& messages) {
  std::string input;
  for (const std::string& m : messages) input += frame(m);
  qvsim::MemoryTransport in(input, 7);  // messages arrive in pieces
  qvsim::DapChannel channel(in);
  qvsim::lsp::LspServer server(channel, "/nonexistent/qv32code.so");
  Served s;
  s.code = server.serve();
  qvsim::MemoryTransport out(in.output());
  qvsim::DapChannel back(out);
  while (auto m = back.read()) (m->body->contains("id") ? s.answers : s.notes).push_back(*m->body);
  return s;
}

std::string request(int id, const std::string& method, const json& params) {
  return json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}.dump();
}
std::string note(const std::string& method, const json& params) {
  return json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}.dump();
}
json opened(const std::string& uri, const std::string& text) {
  return {{"textDocument", {{"uri", uri}, {"languageId", "qvs"}, {"version", 1}, {"text", text}}}};
}

TEST(LspServer, LifecycleAndExitCodes) {
  // Request 1 comes before kInit, and its refusal must not spoil the start that follows. The
  // second initialize and the second shutdown are refused too, yet the exit gives 0, since one
  // shutdown was accepted.
  const Served before = serve({request(1, "shutdown", json::object()), kInit, request(2, "initialize", json::object()),
                               request(3, "shutdown", json::object()), request(4, "shutdown", json::object()),
                               note("exit", json::object())});
  EXPECT_EQ(before.answer(1)["error"]["code"], -32002);
  EXPECT_TRUE(before.answer(0)["result"]["capabilities"]["hoverProvider"]);
  EXPECT_EQ(before.answer(2)["error"]["code"], -32600) << "initialized already";
  EXPECT_TRUE(before.answer(3)["result"].is_null());
  EXPECT_EQ(before.answer(4)["error"]["code"], -32600) << "after shutdown";
  EXPECT_EQ(before.code, 0);
  EXPECT_EQ(serve({kInit, note("exit", json::object())}).code, 1) << "exit without shutdown";
  EXPECT_EQ(serve({kInit}).code, 1) << "the input ended";
}

TEST(LspServer, HostileMessagesAreAnsweredWithTheirErrors) {
  const std::string uri = "file:///tmp/qvsim-lsp-test.qvs";
  const json at = {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 0}, {"character", 0}}}};
  const struct { json params; int code; } cases[] = {
      {json::array(), -32602},
      {{{"textDocument", {{"uri", "file:///not/open.qvs"}}}, {"position", at["position"]}}, -32602},
      {{{"textDocument", {{"uri", uri}}}, {"position", {{"line", 1}, {"character", 0}}}}, -32602},
      {{{"textDocument", {{"uri", uri}}}, {"position", {{"line", -1}, {"character", 0}}}}, -32602},
      {{{"textDocument", {{"uri", uri}}}, {"position", {{"line", 0}, {"character", 1.5}}}}, -32602},
      {{{"textDocument", {{"uri", 7}}}, {"position", at["position"]}}, -32602},
      {{{"textDocument", {{"uri", uri}}}}, -32602},
  };
  std::vector<std::string> messages = {kInit, note("textDocument/didOpen", opened(uri, "set RAW_06 = 1"))};
  int id = 1;
  // Ids run from 1 in the order of cases, so answer k belongs to cases[k - 1]; after the seven
  // rows id is 8.
  for (const auto& c : cases) messages.push_back(request(id++, "textDocument/hover", c.params));
  // The good hover, 91, goes last: its answer shows that neither the unreadable messages nor the
  // malformed notifications before it stopped the server or lost the open text.
  messages.insert(messages.end(), {"[1,2]", "{\"jsonrpc\":\"2.0\",\"id\":true,\"method\":\"x\"}", "{]",
                                   request(90, "textDocument/rename", at), note("textDocument/didChange", json::array()),
                                   note("textDocument/didOpen", {{"textDocument", 5}}), request(91, "textDocument/hover", at)});
  const Served s = serve(messages);
  for (int k = 1; k < id; ++k) EXPECT_EQ(s.answer(k)["error"]["code"], cases[k - 1].code) << s.answer(k).dump();
  EXPECT_EQ(s.answer(90)["error"]["code"], -32601);
  EXPECT_EQ(s.answer(91)["result"]["contents"]["kind"], "markdown") << "the server carried on";
  size_t unnamed = 0;
  for (const json& a : s.answers) unnamed += a["id"].is_null();
  EXPECT_EQ(unnamed, 3u) << "an array, an id of the wrong type, bad JSON";
  // 7 hovers, requests 90 and 91, the 3 answers without an id and the one to kInit make 13; one
  // more would be an answer to a notification.
  EXPECT_EQ(s.answers.size(), static_cast<size_t>(id - 1) + 2 + 3 + 1) << "notifications are never answered";
}

TEST(LspServer, DiagnosticsOfUnsavedTextsRangedInUtf16) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("qvsim-lsp-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::create_directories(dir / "parts");
  const std::string main = qvsim::lsp::uri_of_path((dir / "main.qvs").generic_string());
  const std::string part = qvsim::lsp::uri_of_path((dir / "parts" / "p.qvs").generic_string());
  // The part is not on disk: only its unsaved text is there to include.
  const json range = {{"start", {{"line", 1}, {"character", 4}}}, {"end", {{"line", 1}, {"character", 18}}}};
  // The part is opened first, so main's include finds its unsaved text. The change replaces units
  // 4 to 18 of the part's second line, "RAW_6 = 1 🙂 x", which leaves "set RAW_06 = 1".
  const Served s = serve({kInit, note("textDocument/didOpen", opened(part, "echo ü🙂\nset RAW_6 = 1 🙂 x\n")),
                          note("textDocument/didOpen", opened(main, "set RAW_06 = 1\ninclude parts/p.qvs\n")),
                          note("textDocument/didChange", {{"textDocument", {{"uri", part}, {"version", 2}}},
                                                          {"contentChanges", {{{"range", range}, {"text", "RAW_06 = 1"}}}}}),
                          request(1, "shutdown", json::object()), note("exit", json::object())});
  fs::remove_all(dir);
  // Before the change, the part's mistake as main included it: the whole line, 2 units for the emoji.
  bool seen = false;
  for (const json& n : s.notes)
    if (n["params"]["uri"] == main && !n["params"]["diagnostics"].empty()) {
      const json& d = n["params"]["diagnostics"][0];
      EXPECT_EQ(d["range"]["start"]["line"], 1);
      EXPECT_NE(d["message"].get<std::string>().find("p.qvs:2: write: set NAME = VALUE, included from "), std::string::npos);
      seen = true;
    }
  for (const json& n : s.notes)
    if (n["params"]["uri"] == part && !n["params"]["diagnostics"].empty()) {
      EXPECT_EQ(n["params"]["diagnostics"][0]["range"]["end"]["character"], 18) << "'set RAW_6 = 1 ' 14, the emoji 2, ' x' 2";
      break;
    }
  // Without seen, the loop over the notes would also pass when no mistake was published for main.
  EXPECT_TRUE(seen);
  EXPECT_EQ(s.diagnostics(main), json::array()) << "after the change by range both read well";
}

}  // namespace
}  // namespace qvtest
