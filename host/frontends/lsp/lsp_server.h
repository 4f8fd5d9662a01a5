// The language server: JSON-RPC over the Content-Length framing (the debug
// adapter's channel), the protocol's lifecycle (initialize, shutdown,
// exit), the open documents and their diagnostics, and the requests of
// completion, hover, definition, symbols and references. Every request is
// answered (an unknown one with MethodNotFound, a bad one with the reason);
// notifications get no answer.
#pragma once

#include <map>
#include <set>
#include <nlohmann/json.hpp>
#include <string>

#include "dap_channel.h"
#include "lsp_diagnostics.h"
#include "lsp_workspace.h"

namespace qvsim::lsp {

class LspServer {
 public:
  // default_module: where the module is when the client names none (beside qvsim).
  LspServer(DapChannel& channel, std::string default_module)
      : channel_(channel), default_module_(std::move(default_module)) {}

  // Answers messages until exit or the end of the input: 0 after shutdown
  // and exit, 1 otherwise (as the protocol says).
  int serve();
  // One message as the channel read it.
  void handle(const DapChannel::Message& m);
  bool exited() const { return exited_; }
  int exit_code() const { return exited_ && state_ == ShutDown ? 0 : 1; }
  const Workspace& workspace() const { return workspace_; }

 private:
  using json = nlohmann::json;
  enum State { Fresh, Running, ShutDown };

  void request(const json& id, const std::string& method, const json& params);
  void notification(const std::string& method, const json& params);
  json initialize(const json& params);
  json text_request(const std::string& method, const json& params);

  // lsp_documents.cpp: the editor's documents and what is published of them.
  void did_open(const json& params);
  void did_change(const json& params);
  void did_close(const json& params);
  void publish(const std::string& changed_uri);

  void reply(const json& id, json result);
  void fail(const json& id, int code, const std::string& message);

  DapChannel& channel_;
  std::string default_module_;
  Workspace workspace_;
  // Each open document's diagnostics and the files it names, by URI: a
  // change reads again the documents it concerns, not every open one.
  struct Diagnosed {
    Diagnostics found;
    std::set<std::string> read;
  };
  std::map<std::string, Diagnosed> diagnosed_;
  std::map<std::string, json> published_;  // by path: the diagnostics last sent
  State state_ = Fresh;
  bool exited_ = false;
};

}  // namespace qvsim::lsp
