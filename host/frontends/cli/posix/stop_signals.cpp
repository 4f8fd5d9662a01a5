/*
 * Installs one handler for SIGINT and SIGTERM, with SA_RESTART so that restartable system calls
 * resume.
 */
#include "stop_signals.h"

#include <csignal>

namespace qvsim {

void catch_stop_signals(void (*handler)(int)) {
  struct sigaction sa{};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace qvsim
