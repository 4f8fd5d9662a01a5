/*
 * Registers one handler for both signals through the C library.
 */
#include "stop_signals.h"

#include <csignal>

namespace qvsim {

void catch_stop_signals(void (*handler)(int)) {
  std::signal(SIGINT, handler);
  std::signal(SIGTERM, handler);
}

}  // namespace qvsim
