// qvsim lsp: the language server for scenario files on standard input and
// output, for an editor (VS Code, Neovim's built-in client) to start.
#include <cstdio>
#include <string>

#include "cli.h"
#include "cli_common.h"
#include "dap_channel.h"
#include "lsp_server.h"
#include "platform_streams.h"

namespace qvsim::cli {

int lsp(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::printf(
          "usage: qvsim lsp\n"
          "A language server (Language Server Protocol) for scenario files on standard\n"
          "input and output: the mistakes qvsim run would report, as you type; completion,\n"
          "hover, definition, symbols and references. The map is found as qvsim run finds\n"
          "it, or from the initializationOptions \"module\" and \"map\" (paths).\n");
      return 0;
    }
    std::fprintf(stderr, "qvsim: lsp takes no arguments (see qvsim lsp --help)\n");
    return 2;
  }
  use_binary_standard_streams();
  DapChannel channel(0, 1);
  lsp::LspServer server(channel, default_module_path());
  return server.serve();
}

}  // namespace qvsim::cli
