// qvsim serve: the simulated controller as a Modbus TCP server, for an
// operator panel, a plant model or a test rig; the command line over the
// register map, the server and its log.
#include <csignal>
#include <cstdio>
#include <string>

#include "cli.h"
#include "cli_common.h"
#include "dispatcher.h"
#include "exit_status.h"
#include "register_map.h"
#include "values.h"
#if !defined(_WIN32)
#include "modbus_server.h"
#include "serve_log.h"
#endif

namespace qvsim::cli {

namespace {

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

volatile int g_stop = 0;
extern "C" void on_stop(int) { g_stop = 1; }

}  // namespace

int serve(int argc, char** argv) {
  constexpr int kBad = static_cast<int>(ExitStatus::BadInput);
  std::string module_path = default_module_path(), map_path, listen = "127.0.0.1:1502", period = "100ms",
              max_clients = "8", stall = "5s", log_path;
  bool lock_step = false, print_map = false;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "qvsim: %s needs a value\n", a.c_str());
        return false;
      }
      into = argv[++i];
      return true;
    };
    bool ok = true;
    if (a == "--help" || a == "-h") {
      std::fputs(kServeUsage, stdout);
      return 0;
    } else if (a == "--listen") ok = value(listen);
    else if (a == "--period") ok = value(period);
    else if (a == "--max-clients") ok = value(max_clients);
    else if (a == "--stall-timeout") ok = value(stall);
    else if (a == "--log") ok = value(log_path);
    else if (a == "--module") ok = value(module_path);
    else if (a == "--map") ok = value(map_path);
    else if (a == "--lock-step") lock_step = true;
    else if (a == "--real-time") lock_step = false;
    else if (a == "--print-map") print_map = true;
    else {
      std::fprintf(stderr, "qvsim: unknown option %s (see qvsim serve --help)\n", a.c_str());
      return kBad;
    }
    if (!ok) return kBad;
  }

  Loaded loaded;
  if (!load(module_path, map_path, !print_map, loaded)) return kBad;
  const RegisterMap registers = build_register_map(*loaded.map);
  if (print_map) {
    std::fputs(register_map_csv(registers).c_str(), stdout);
    return 0;
  }
#if defined(_WIN32)
  (void)lock_step;
  std::fprintf(stderr, "qvsim: serve is not available on Windows\n");
  return kBad;
#else
  bool bad = false;
  ServeOptions options;
  options.lock_step = lock_step;
  const size_t colon = listen.rfind(':');
  const auto port = colon == std::string::npos ? std::nullopt : parse_digits(listen.substr(colon + 1), 0, 65535);
  if (!port) {
    std::fprintf(stderr, "qvsim: --listen '%s' is not ADDRESS:PORT (e.g. 127.0.0.1:1502)\n", listen.c_str());
    bad = true;
  } else {
    options.address = listen.substr(0, colon);
    options.port = static_cast<uint16_t>(*port);
  }
  const auto period_ns = parse_duration_ns(period);
  if (!period_ns || *period_ns < 1'000'000) {
    std::fprintf(stderr, "qvsim: --period '%s' is not a duration of at least 1ms\n", period.c_str());
    bad = true;
  }
  const auto clients = parse_digits(max_clients, 1, 1000);
  if (!clients) {
    std::fprintf(stderr, "qvsim: --max-clients '%s' is not a number from 1 to 1000\n", max_clients.c_str());
    bad = true;
  }
  const auto stall_ns = parse_duration_ns(stall);
  if (!stall_ns || *stall_ns < 1'000'000 || *stall_ns > 3'600'000'000'000) {
    std::fprintf(stderr, "qvsim: --stall-timeout '%s' is not a duration from 1ms to 1h\n", stall.c_str());
    bad = true;
  }
  if (bad) return kBad;
  options.max_clients = static_cast<unsigned>(*clients);
  options.stall_ms = static_cast<int>(*stall_ns / 1'000'000);
  options.stop = &g_stop;

  LoadedModule& module = *loaded.module;
  Dispatcher dispatcher(module);  // the module's reports go to a sink of the host's
  module.set_period_ns(*period_ns);
  module.reset_time(0);
  module.initialise(0);

  ServeLog log;
  std::string error;
  if (!log_path.empty()) {
    const std::string header = "# Writes of Modbus clients to qvsim serve (" +
                               std::string(lock_step ? "lock-step" : "real time") + "), as a scenario that repeats them.\n" +
                               "period " + format_duration(*period_ns) + "\n";
    if (!log.open(log_path, header, error)) {
      std::fprintf(stderr, "qvsim: %s\n", error.c_str());
      return kBad;
    }
    options.log = &log;
  }
  options.identity = serve_identity(module);
  ModbusServer server(module, registers, options);
  if (!server.listen(error)) {
    std::fprintf(stderr, "qvsim: %s\n", error.c_str());
    return kBad;
  }
  std::signal(SIGINT, on_stop);
  std::signal(SIGTERM, on_stop);
  std::signal(SIGPIPE, SIG_IGN);
  const std::string bound = server.bound_address().find(':') == std::string::npos ? server.bound_address()
                                                                                   : "[" + server.bound_address() + "]";
  if (!server.loopback())
    std::fprintf(stderr, "qvsim: listening on %s: any host that reaches it can write the program's inputs\n",
                 bound.c_str());
  const auto size = [&](ModbusTable t) { return registers.size[static_cast<int>(t)]; };
  const std::string named = bound == options.address ? "" : options.address + ", ";  // the name it resolved
  std::printf("qvsim serve: listening on %s:%u (%s%s, period %s): %u coils, %u discrete inputs, %u holding registers, "
              "%u input registers\n",
              bound.c_str(), server.port(), named.c_str(), lock_step ? "lock-step" : "real time",
              format_duration(*period_ns).c_str(), size(ModbusTable::Coil), size(ModbusTable::DiscreteInput),
              size(ModbusTable::Holding), size(ModbusTable::Input));
  std::fflush(stdout);
  bool ok = server.run(error);
  if (!log.close() && ok) {
    error = log.error();
    ok = false;
  }
  const ServeStats& s = server.stats();
  std::printf("served: %llu cycles, %s simulated; %llu requests (%llu writes, %llu refused); %llu clients (%llu turned away)\n",
              static_cast<unsigned long long>(s.cycles), format_seconds(module.time_ns()).c_str(),
              static_cast<unsigned long long>(s.requests), static_cast<unsigned long long>(s.writes),
              static_cast<unsigned long long>(s.refused), static_cast<unsigned long long>(s.clients),
              static_cast<unsigned long long>(s.turned_away));
  if (!lock_step && s.lateness.samples)
    std::printf("cycle start lateness: median %.3f ms, 99th percentile %.3f ms, max %.3f ms; %llu overruns\n",
                static_cast<double>(s.lateness.percentile(0.5)) / 1e6, static_cast<double>(s.lateness.percentile(0.99)) / 1e6,
                static_cast<double>(s.lateness.max_ns) / 1e6, static_cast<unsigned long long>(s.overruns));
  if (!ok) {
    std::fprintf(stderr, "qvsim: %s\n", error.c_str());
    return static_cast<int>(ExitStatus::Failed);
  }
  return 0;
#endif
}

}  // namespace qvsim::cli
