// An interrupt (Ctrl-C) or SIGTERM handed to a handler of the program's, the
// platform's way; each defined once in posix/ and windows/.
#pragma once

namespace qvsim {

// From now on SIGINT and SIGTERM call the handler (on POSIX, system calls
// they interrupt are restarted).
void catch_stop_signals(void (*handler)(int));

}  // namespace qvsim
