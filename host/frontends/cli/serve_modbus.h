// qvsim serve's server: the loaded program served over Modbus TCP until an
// interrupt, on POSIX hosts (posix/serve_modbus.cpp); Windows has no server
// and says so (windows/serve_modbus.cpp).
#pragma once

#include <string>

#include "loaded_module.h"
#include "register_map.h"

namespace qvsim::cli {

// The server's options as given on the command line, checked when it starts.
struct ServeRequest {
  std::string listen = "127.0.0.1:1502", period = "100ms", max_clients = "8", stall = "5s";
  std::string log_path;  // empty: no log
  bool lock_step = false;
};

// Serves the freshly initialised module until stopped; the exit status.
int serve_modbus(const ServeRequest& request, LoadedModule& module, const RegisterMap& registers);

}  // namespace qvsim::cli
