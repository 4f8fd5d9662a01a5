// qvsim lsp: the language server for scenario files on standard input and
// output, for an editor (VS Code, Neovim's built-in client) to start.

#include "cli.h"
#include "cli_common.h"
#include "dap_channel.h"
#include "lsp_server.h"
#include "platform_streams.h"

namespace qvsim::cli {

namespace {

const char* kHelp =
    "usage: qvsim lsp\n"
    "A language server (Language Server Protocol) for scenario files on standard\n"
    "input and output: the mistakes qvsim run would report, as you type; completion,\n"
    "hover, definition, symbols and references. The map is found as qvsim run finds\n"
    "it, or from the initializationOptions \"module\" and \"map\" (paths).\n";

}  // namespace

int lsp(int argc, char** argv) {
  if (const auto status = refuse_arguments(argc, argv, "lsp", kHelp)) return *status;
  use_binary_standard_streams();
  DapChannel channel(0, 1);
  lsp::LspServer server(channel, default_module_path());
  return server.serve();
}

}  // namespace qvsim::cli
