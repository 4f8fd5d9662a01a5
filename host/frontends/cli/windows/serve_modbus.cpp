/*
 * Refuses the serve command with one line on standard error and the bad-input status.
 */
#include "serve_modbus.h"

#include <cstdio>

#include "exit_status.h"

namespace qvsim::cli {

int serve_modbus(const ServeRequest&, LoadedModule&, const RegisterMap&) {
  std::fprintf(stderr, "qvsim: serve is not available on Windows\n");
  return static_cast<int>(ExitStatus::BadInput);
}

}  // namespace qvsim::cli
