// qvsim: the simulator host. Loads the code module at run time, runs
// scenario files on virtual time and reports their results.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli.h"

namespace {

// Chooses a command by the first argument and passes it the remaining ones; what that command
// returns becomes the exit status of the process. No option of a command is looked at here, so
// each command reads its own, --help included. A missing or unknown command prints this text on
// standard error and exits with 2.
const char* kUsage =
    "usage: qvsim COMMAND [OPTIONS]\n"
    "\n"
    "Runs the safety application program QV_PI_Analog-RED from its code module on\n"
    "simulated time.\n"
    "\n"
    "commands:\n"
    "  run FILE...     run scenario files and report every failed expectation\n"
    "  vars [TEXT]     list the variables a scenario can name, with their roles\n"
    "  coverage merge  merge element coverage reports\n"
    "  serve           serve the program's data over Modbus TCP (panels, plant models)\n"
    "  dap             a debug adapter for an editor: step through scenarios and cycles\n"
    "  session         one simulation driven by JSON lines (Python, pytest)\n"
    "  listing         the program body and its block types, one line per element\n"
    "  lsp             a language server for an editor: scenario mistakes as you type\n"
    "\n"
    "Write 'qvsim COMMAND --help' for a command's options.\n";

}  // namespace

int main(int argc, char** argv) {
  // The count is tested first, so argv[1] is not read when it is absent. Help that was asked for
  // goes to standard output with status 0.
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  const std::string command = argv[1];
  // argc is at least 2 here, so the count passed on is never negative: "qvsim vars RAW" gives vars
  // a count of 1 and "RAW" as argv[0].
  if (command == "run") return qvsim::cli::run(argc - 2, argv + 2);
  if (command == "vars") return qvsim::cli::vars(argc - 2, argv + 2);
  if (command == "dap") return qvsim::cli::dap(argc - 2, argv + 2);
  if (command == "listing") return qvsim::cli::listing(argc - 2, argv + 2);
  if (command == "lsp") return qvsim::cli::lsp(argc - 2, argv + 2);
  if (command == "serve") return qvsim::cli::serve(argc - 2, argv + 2);
  if (command == "session") return qvsim::cli::session(argc - 2, argv + 2);
  if (command == "coverage") return qvsim::cli::coverage(argc - 2, argv + 2);
  std::fprintf(stderr, "qvsim: unknown command '%s'\n\n%s", command.c_str(), kUsage);
  return 2;
}
