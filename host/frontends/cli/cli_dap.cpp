// qvsim dap: the debug adapter on standard input and output, for an editor
// (VS Code, Neovim's nvim-dap, Emacs, the JetBrains IDEs) to drive.

#include "cli.h"
#include "cli_common.h"
#include "dap_channel.h"
#include "dap_session.h"
#include "platform_streams.h"

namespace qvsim::cli {

namespace {

const char* kHelp =
    "usage: qvsim dap\n"
    "A debug adapter (Debug Adapter Protocol) on standard input and output. The\n"
    "launch request takes: program (a scenario file; without it, a free run of\n"
    "\"cycles\" cycles on \"hostInputs\"), module, map, period, stopOnEntry and\n"
    "saveState (the state at the end, as qvsim run --save-state writes it).\n";

}  // namespace

int dap(int argc, char** argv) {
  if (const auto status = refuse_arguments(argc, argv, "dap", kHelp)) return *status;
  use_binary_standard_streams();
  DapChannel channel(0, 1);
  DapSession session(channel, default_module_path());
  return session.serve();
}

}  // namespace qvsim::cli
