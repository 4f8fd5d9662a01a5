// qvsim serve on POSIX: the request's options checked, the module started
// at t = 0, the server and its log set up, and what it served printed when
// it stops.
#include "serve_modbus.h"

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

#include "dispatcher.h"
#include "exit_status.h"
#include "modbus_server.h"
#include "platform_streams.h"
#include "serve_log.h"
#include "values.h"

namespace qvsim::cli {

namespace {

// The only state the signal handler touches. server_options hands its address to the server as
// options.stop, so a signal asks for a stop and the ending is done outside the handler.
volatile int g_stop = 0;
extern "C" void on_stop(int) { g_stop = 1; }

// The server's options from the request, each bad one said on standard
// error; nullopt if any was bad.
std::optional<ServeOptions> server_options(const ServeRequest& r, int64_t& period_ns) {
  bool bad = false;
  ServeOptions options;
  options.lock_step = r.lock_step;
  // The last colon parts the port from the address, so an IPv6 address keeps its own colons:
  // "::1:1502" gives "::1" and port 1502.
  const size_t colon = r.listen.rfind(':');
  // Port 0 is within the range. The line printed later takes its port from the server, not from
  // these options.
  const auto port = colon == std::string::npos ? std::nullopt : parse_digits(r.listen.substr(colon + 1), 0, 65535);
  if (!port) {
    std::fprintf(stderr, "qvsim: --listen '%s' is not ADDRESS:PORT (e.g. 127.0.0.1:1502)\n", r.listen.c_str());
    bad = true;
  } else {
    options.address = r.listen.substr(0, colon);
    options.port = static_cast<uint16_t>(*port);
  }
  const auto period = parse_duration_ns(r.period);
  if (!period || *period < 1'000'000) {
    std::fprintf(stderr, "qvsim: --period '%s' is not a duration of at least 1ms\n", r.period.c_str());
    bad = true;
  }
  const auto clients = parse_digits(r.max_clients, 1, 1000);
  if (!clients) {
    std::fprintf(stderr, "qvsim: --max-clients '%s' is not a number from 1 to 1000\n", r.max_clients.c_str());
    bad = true;
  }
  const auto stall_ns = parse_duration_ns(r.stall);
  // 3'600'000'000'000 ns is 1h. The bound also keeps the division below within an int: at most
  // 3'600'000 ms. A part of a millisecond is dropped, so 1.5ms becomes 1.
  if (!stall_ns || *stall_ns < 1'000'000 || *stall_ns > 3'600'000'000'000) {
    std::fprintf(stderr, "qvsim: --stall-timeout '%s' is not a duration from 1ms to 1h\n", r.stall.c_str());
    bad = true;
  }
  // Checked only here, so that one start names all the bad options. Past this line port, period,
  // clients and stall_ns each hold a value.
  if (bad) return std::nullopt;
  period_ns = *period;
  options.max_clients = static_cast<unsigned>(*clients);
  options.stall_ms = static_cast<int>(*stall_ns / 1'000'000);
  options.stop = &g_stop;
  return options;
}

// The line a client's operator looks for: where it listens and what it serves.
void print_listening(const ModbusServer& server, const ServeOptions& options, const RegisterMap& registers,
                     int64_t period_ns) {
  // An address with a colon in it is IPv6 and gets brackets, so that the port after it can be told
  // apart: "::1" is printed as "[::1]:1502".
  const std::string bound = server.bound_address().find(':') == std::string::npos ? server.bound_address()
                                                                                   : "[" + server.bound_address() + "]";
  if (!server.loopback())
    std::fprintf(stderr, "qvsim: listening on %s: any host that reaches it can write the program's inputs\n",
                 bound.c_str());
  const auto size = [&](ModbusTable t) { return registers.size[static_cast<int>(t)]; };
  const std::string named = bound == options.address ? "" : options.address + ", ";  // the name it resolved
  std::printf("qvsim serve: listening on %s:%u (%s%s, period %s): %u coils, %u discrete inputs, %u holding registers, "
              "%u input registers\n",
              bound.c_str(), server.port(), named.c_str(), options.lock_step ? "lock-step" : "real time",
              format_duration(period_ns).c_str(), size(ModbusTable::Coil), size(ModbusTable::DiscreteInput),
              size(ModbusTable::Holding), size(ModbusTable::Input));
  // Standard output to a pipe or file is buffered in blocks: without the flush, a program waiting
  // for this line would not see it while the server runs.
  std::fflush(stdout);
}

// What the server served, once it has stopped.
void print_served(const ServeStats& s, const LoadedModule& module, bool lock_step) {
  std::printf("served: %llu cycles, %s simulated; %llu requests (%llu writes, %llu refused); %llu clients (%llu turned away)\n",
              static_cast<unsigned long long>(s.cycles), format_seconds(module.time_ns()).c_str(),
              static_cast<unsigned long long>(s.requests), static_cast<unsigned long long>(s.writes),
              static_cast<unsigned long long>(s.refused), static_cast<unsigned long long>(s.clients),
              static_cast<unsigned long long>(s.turned_away));
  // Lateness is against the wall clock, so lock-step has none to show, and without samples there
  // is no percentile to take. The values are nanoseconds, shown as milliseconds.
  if (!lock_step && s.lateness.samples)
    std::printf("cycle start lateness: median %.3f ms, 99th percentile %.3f ms, max %.3f ms; %llu overruns\n",
                static_cast<double>(s.lateness.percentile(0.5)) / 1e6, static_cast<double>(s.lateness.percentile(0.99)) / 1e6,
                static_cast<double>(s.lateness.max_ns) / 1e6, static_cast<unsigned long long>(s.overruns));
}

}  // namespace

int serve_modbus(const ServeRequest& request, LoadedModule& module, const RegisterMap& registers) {
  constexpr int kBad = static_cast<int>(ExitStatus::BadInput);
  int64_t period_ns = 0;
  auto options = server_options(request, period_ns);
  if (!options) return kBad;

  Dispatcher dispatcher(module);  // the module's reports go to a sink of the host's
  module.set_period_ns(period_ns);
  module.reset_time(0);
  module.initialise(0);

  ServeLog log;
  std::string error;
  if (!request.log_path.empty()) {
    // The log is itself a scenario: a comment line, then the period, so that a replay runs its
    // cycles at the same spacing as this server.
    const std::string header = "# Writes of Modbus clients to qvsim serve (" +
                               std::string(request.lock_step ? "lock-step" : "real time") +
                               "), as a scenario that repeats them.\n" + "period " + format_duration(period_ns) + "\n";
    if (!log.open(request.log_path, header, error)) {
      std::fprintf(stderr, "qvsim: %s\n", error.c_str());
      return kBad;
    }
    // Set only once the log is open. The log is declared before the server, so it is destroyed
    // after it.
    options->log = &log;
  }
  options->identity = serve_identity(module);
  ModbusServer server(module, registers, *options);
  if (!server.listen(error)) {
    std::fprintf(stderr, "qvsim: %s\n", error.c_str());
    return kBad;
  }
  // Caught only once the server listens: until then a Ctrl-C ends the process in the usual way, as
  // nothing would look at the flag yet.
  std::signal(SIGINT, on_stop);
  std::signal(SIGTERM, on_stop);
  ignore_broken_pipes();
  print_listening(server, *options, registers, period_ns);
  bool ok = server.run(error);
  // close stands first in the condition so that the log is closed after a failed run too. The
  // log's error is taken only if the run went well; otherwise the run's own error is kept.
  if (!log.close() && ok) {
    error = log.error();
    ok = false;
  }
  // Printed before the result is looked at, so a server that failed still says what it served
  // until then.
  print_served(server.stats(), module, request.lock_step);
  if (!ok) {
    std::fprintf(stderr, "qvsim: %s\n", error.c_str());
    return static_cast<int>(ExitStatus::Failed);
  }
  return 0;
}

}  // namespace qvsim::cli
