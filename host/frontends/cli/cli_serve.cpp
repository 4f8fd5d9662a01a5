// qvsim serve: the simulated controller as a Modbus TCP server, for an
// operator panel, a plant model or a test rig; the command line over the
// register map, the server and its log.
#include <cstdio>
#include <optional>
#include <string>

#include "cli.h"
#include "cli_common.h"
#include "exit_status.h"
#include "register_map.h"
#include "serve_modbus.h"

namespace qvsim::cli {

namespace {

// The command runs in one pass: read_serve_options either fills a ServeCommand or gives the exit
// status that ends the command, then serve loads the module and map, builds the register map and
// ends in one of two ways. With --print-map it prints the register map as CSV and returns 0;
// otherwise serve_modbus gets the request, the module and the registers, and its result becomes
// the exit status. Option values are kept as the text typed, so this code finds unknown options
// and absent values but does not judge an address, a duration or a number.
const char* kServeUsage =
    "usage: qvsim serve [OPTIONS]\n"
    "\n"
    "Serves the program's data over Modbus TCP: host inputs as coils and holding\n"
    "registers, block results as discrete inputs and input registers, and a control\n"
    "block (RUN, STEP, CYCLE, TIME_NS). The program starts freshly initialised at\n"
    "t = 0; requests are served between cycles only.\n"
    "\n"
    "options:\n"
    "  --listen ADDR:PORT    where to listen (default 127.0.0.1:1502, loopback only;\n"
    "                        port 0 takes a free one, printed); a host name must\n"
    "                        resolve to loopback (localhost:1502)\n"
    "  --period DURATION     cycle period (default 100ms)\n"
    "  --real-time           run a cycle every period of the wall clock (default)\n"
    "  --lock-step           run cycles only when a client writes a count to STEP\n"
    "  --max-clients N       clients at once (default 8); more are turned away\n"
    "  --stall-timeout DUR   drop a client whose request stays half sent, or that\n"
    "                        does not take its reply (default 5s)\n"
    "  --log FILE            every write of a client, as a scenario that repeats them;\n"
    "                        a log that cannot be written stops the server\n"
    "  --print-map           write the register map as CSV and stop\n"
    "  --module PATH, --map PATH   as for qvsim run\n"
    "\n"
    "Stops on an interrupt (Ctrl-C) or SIGTERM, and prints what it served.\n";

// What qvsim serve was asked to do.
struct ServeCommand {
  // map_path stays empty unless --map is given, and load receives it that way.
  std::string module_path = default_module_path(), map_path;
  bool print_map = false;
  ServeRequest request;
};

// Reads serve's options; an exit status if the command ends here (its help,
// an option it does not take, one without its value).
std::optional<int> read_serve_options(int argc, char** argv, ServeCommand& c) {
  constexpr int kBad = static_cast<int>(ExitStatus::BadInput);
  ServeRequest& r = c.request;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the word after the option and moves i past it, so the loop does not read a value as an
    // option. The word is taken whatever it looks like: "--log --period" sets the log path to
    // "--period".
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "qvsim: %s needs a value\n", a.c_str());
        return false;
      }
      into = argv[++i];
      return true;
    };
    // Stays true for options without a value. A repeated option overwrites the earlier one, so the
    // last of --lock-step and --real-time decides.
    bool ok = true;
    if (a == "--help" || a == "-h") {
      std::fputs(kServeUsage, stdout);
      return 0;
    } else if (a == "--listen") ok = value(r.listen);
    else if (a == "--period") ok = value(r.period);
    else if (a == "--max-clients") ok = value(r.max_clients);
    else if (a == "--stall-timeout") ok = value(r.stall);
    else if (a == "--log") ok = value(r.log_path);
    else if (a == "--module") ok = value(c.module_path);
    else if (a == "--map") ok = value(c.map_path);
    else if (a == "--lock-step") r.lock_step = true;
    else if (a == "--real-time") r.lock_step = false;
    else if (a == "--print-map") c.print_map = true;
    else {
      std::fprintf(stderr, "qvsim: unknown option %s (see qvsim serve --help)\n", a.c_str());
      return kBad;
    }
    // value has already said which option lacks its value.
    if (!ok) return kBad;
  }
  return std::nullopt;
}

}  // namespace

int serve(int argc, char** argv) {
  ServeCommand c;
  // This tests whether a status is present, not what it is, so the 0 that --help returns ends the
  // command too.
  if (const auto done = read_serve_options(argc, argv, c)) return *done;
  Loaded loaded;
  // The flag is false only for --print-map, which uses the map and never touches loaded.module.
  if (!load(c.module_path, c.map_path, !c.print_map, loaded)) return static_cast<int>(ExitStatus::BadInput);
  const RegisterMap registers = build_register_map(*loaded.map);
  if (c.print_map) {
    std::fputs(register_map_csv(registers).c_str(), stdout);
    return 0;
  }
  return serve_modbus(c.request, *loaded.module, registers);
}

}  // namespace qvsim::cli
