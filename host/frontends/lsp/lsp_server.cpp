// The server's messages, its lifecycle and the requests on a position.
#include "lsp_server.h"

#include "lsp_completion.h"
#include "lsp_hover.h"
#include "lsp_navigation.h"
#include "lsp_protocol.h"
#include "lsp_uri.h"

namespace qvsim::lsp {

namespace {

using nlohmann::json;

// Change kind 1 means the client sends the full text on each change. The colon and comma trigger
// completion inside tags, and resolveProvider is what brings in completionItem/resolve.
json capabilities() {
  return {{"positionEncoding", "utf-16"},
          {"textDocumentSync", {{"openClose", true}, {"change", 1}}},
          {"completionProvider", {{"triggerCharacters", {" ", ".", ":", ","}}, {"resolveProvider", true}}},
          {"hoverProvider", true},
          {"definitionProvider", true},
          {"documentSymbolProvider", true},
          {"referencesProvider", true}};
}

// The workspace folder an initialize names: rootUri, the first folder, or rootPath.
std::string root_of(const json& params) {
  // The first workspace folder wins over rootUri, and rootUri over rootPath. contains must come
  // first, since reading a missing key of a const object is undefined. Params that are an array
  // fall through to an empty root.
  if (params.contains("workspaceFolders") && params["workspaceFolders"].is_array() &&
      !params["workspaceFolders"].empty() && params["workspaceFolders"][0].is_object())
    if (const auto p = path_of_uri(optional_string(params["workspaceFolders"][0], "uri"))) return *p;
  if (const auto p = path_of_uri(optional_string(params, "rootUri"))) return *p;
  const std::string path = optional_string(params, "rootPath");
  return path.empty() ? "" : normal_path(path);
}

}  // namespace

int LspServer::serve() {
  // The loop also ends when the channel has no further message; exited_ is then still false and
  // the exit code is 1.
  while (!exited_) {
    const auto m = channel_.read();
    if (!m) break;
    handle(*m);
  }
  return exit_code();
}

void LspServer::handle(const DapChannel::Message& m) {
  // No id could be read from a broken message, so the error goes out with a null id.
  if (!m.body) return fail(nullptr, kParseError, m.error);
  const json& body = *m.body;
  const auto id = body.find("id");
  const bool has_id = id != body.end();
  // A null or fractional id is refused here as well, and the answer carries null instead of it.
  if (has_id && !id->is_string() && !id->is_number_integer())
    return fail(nullptr, kInvalidRequest, "'id' is not a whole number or a string");
  const auto method = body.find("method");
  // This must precede the method check, which would otherwise answer a response with an error.
  if (method == body.end() && has_id && (body.contains("result") || body.contains("error"))) return;  // a response
  if (method == body.end() || !method->is_string()) {
    if (has_id) fail(*id, kInvalidRequest, "'method' is missing or not a string");
    return;
  }
  // Absent params become an empty object, but an explicit null stays null and is refused below.
  const json params = body.value("params", json::object());
  if (!params.is_object() && !params.is_array()) {
    if (has_id) fail(*id, kInvalidRequest, "'params' is not an object or an array");
    return;
  }
  if (!has_id) {
    try {
      notification(method->get<std::string>(), params);
    } catch (...) {  // a notification is never answered, not even with an error
    }
    return;
  }
  // Each failure becomes an answer under the request's id. json::exception derives from
  // std::exception and must be caught before it, or a badly shaped param would be reported as an
  // internal error.
  try {
    request(*id, method->get<std::string>(), params);
  } catch (const RequestError& e) {
    fail(*id, e.code, e.message);
  } catch (const json::exception& e) {
    fail(*id, kInvalidParams, e.what());
  } catch (const std::exception& e) {
    fail(*id, kInternalError, e.what());
  }
}

void LspServer::request(const json& id, const std::string& method, const json& params) {
  // The state is checked before the method is looked up, so even an unknown method gets the
  // lifecycle error while the server is fresh or shut down.
  if (state_ == Fresh && method != "initialize") return fail(id, kServerNotInitialized, "the server is not initialized");
  if (state_ == ShutDown) return fail(id, kInvalidRequest, "the server is shut down; only exit follows");
  if (method == "initialize") {
    if (state_ != Fresh) return fail(id, kInvalidRequest, "the server is initialized already");
    return reply(id, initialize(params));
  }
  if (method == "shutdown") {
    // From here on requests are refused, and a following exit makes exit_code return 0.
    state_ = ShutDown;
    return reply(id, nullptr);
  }
  // Resolve works on a completion item, not on a place in a document, so it bypasses the document
  // and position checks of text_request.
  if (method == "completionItem/resolve") return reply(id, resolve(workspace_, params));
  reply(id, text_request(method, params));
}

void LspServer::notification(const std::string& method, const json& params) {
  // Exit is honoured in every state; without a shutdown before it the exit code is 1.
  if (method == "exit") {
    exited_ = true;
    return;
  }
  // Document notifications before initialize or after shutdown are dropped without an answer.
  if (state_ != Running) return;
  if (method == "textDocument/didOpen") did_open(params);
  else if (method == "textDocument/didChange") did_change(params);
  else if (method == "textDocument/didClose") did_close(params);
}

json LspServer::initialize(const json& params) {
  json options = params.is_object() ? params.value("initializationOptions", json::object()) : json::object();
  // A null is treated like absent options; any other value that is no object is an error.
  if (options.is_null()) options = json::object();
  if (!options.is_object()) throw RequestError{kInvalidParams, "'initializationOptions' is not an object"};
  // The result is unused; the call only makes a value that is not a string fail the request.
  optional_string(options, "qvsim");  // the client's own: how it started this server
  const std::string module = optional_string(options, "module", default_module_);
  workspace_.load_map(module, optional_string(options, "map"));
  workspace_.set_root(root_of(params));
  workspace_.set_requirements_option(optional_string(options, "requirements"));
  // The state changes only after every option has been read. A throw above leaves the server
  // fresh, so the client can send initialize again.
  state_ = Running;
  // A map that does not load does not fail initialize. The user gets an error message, written
  // before the reply, and the server runs on without a map.
  if (!workspace_.map())
    channel_.write({{"jsonrpc", "2.0"}, {"method", "window/showMessage"},
                    {"params", {{"type", 1}, {"message", "qvsim: " + workspace_.map_error()}}}});
  return {{"capabilities", capabilities()}, {"serverInfo", {{"name", "qvsim"}}}};
}

json LspServer::text_request(const std::string& method, const json& params) {
  static const char* kMethods[] = {"textDocument/completion", "textDocument/hover", "textDocument/definition",
                                   "textDocument/documentSymbol", "textDocument/references"};
  // The method is checked before the params, so an unknown one is reported as such and not as a
  // missing document.
  bool known = false;
  for (const char* m : kMethods) known |= method == m;
  if (!known) throw RequestError{kMethodNotFound, "unknown request " + method};
  const std::string uri = string_at(object_at(params, "textDocument"), "uri");
  const Document* d = workspace_.find(uri);
  if (!d) throw RequestError{kInvalidParams, "the document " + uri + " is not open"};
  // Symbols concern the whole document and carry no position, so they are answered before one is
  // demanded.
  if (method == "textDocument/documentSymbol") return symbols(*d);
  const json& position = object_at(params, "position");
  const auto lines = static_cast<int64_t>(d->text.line_count());
  // integer_at refuses negative numbers, which makes the cast to size_t sound. The upper limit is
  // 2^31 - 1, the largest number the protocol allows here.
  const auto line = static_cast<size_t>(integer_at(position, "line", 0, 2147483647));
  if (line >= static_cast<size_t>(lines))
    throw RequestError{kInvalidParams, "line " + std::to_string(line) + " is outside the document (" +
                                           std::to_string(lines) + " lines)"};
  // The client's character becomes a byte of the line. The line must be checked first, because
  // byte_at is given it as an index.
  const size_t byte = d->text.byte_at(line, static_cast<size_t>(integer_at(position, "character", 0, 2147483647)));
  if (method == "textDocument/completion") return complete(workspace_, *d, line, byte);
  if (method == "textDocument/hover") return hover(workspace_, *d, line, byte);
  if (method == "textDocument/definition") return definition(workspace_, *d, line, byte);
  // References is the one method left of kMethods; a name added there needs its own branch above,
  // or it would be answered as references.
  return references(workspace_, *d, line, byte);
}

// A null result is still sent as a member, which is how a hover or definition that finds nothing
// is answered.
void LspServer::reply(const json& id, json result) {
  channel_.write({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

void LspServer::fail(const json& id, int code, const std::string& message) {
  channel_.write({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

}  // namespace qvsim::lsp
