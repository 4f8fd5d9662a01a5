// qvsim session: one simulation driven by JSON lines on standard input,
// answered line by line on standard output, for test programs in other
// languages (the Python package and its pytest plugin).
#include <cstdio>
#include <string>

#include "cli.h"
#include "cli_common.h"
#include "exit_status.h"
#include "platform_streams.h"
#include "session.h"

namespace qvsim::cli {

namespace {

const char* kSessionUsage =
    "usage: qvsim session [--module PATH] [--map PATH]\n"
    "\n"
    "One simulation driven by requests on standard input, one JSON object per line,\n"
    "each answered by one JSON line on standard output (its \"id\" echoed):\n"
    "  {\"id\": 1, \"request\": \"set\", \"name\": \"RAW_06\", \"value\": 2234}\n"
    "  {\"id\": 2, \"request\": \"run\", \"duration\": \"8s\"}\n"
    "  {\"id\": 3, \"request\": \"read\", \"names\": [\"OO2_1.VALUE\"]}\n"
    "The requests are in the README. A bad request is answered with\n"
    "{\"ok\": false, \"error\": \"session:LINE: ...\"} and the session goes on; it ends\n"
    "at \"close\" or at the end of the input.\n"
    "\n"
    "options:\n"
    "  --module PATH   the code module (default: qv32code.so beside qvsim)\n"
    "  --map PATH      the variable map (default: the module's .vars file)\n";

constexpr size_t kMaxLine = 1 << 20;

// One line of input, of which at most kMaxLine bytes are kept (too_long says
// there was more); false at the end of the input.
bool read_line(std::string& line, bool& too_long) {
  line.clear();
  too_long = false;
  int c = 0;
  while ((c = std::getchar()) != EOF && c != '\n') {
    if (line.size() < kMaxLine) line.push_back(static_cast<char>(c));
    else too_long = true;
  }
  return c != EOF || !line.empty();
}

}  // namespace

int session(int argc, char** argv) {
  constexpr int kBad = static_cast<int>(ExitStatus::BadInput);
  session::SessionOptions options{default_module_path(), "", nullptr, nullptr};
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kSessionUsage, stdout);
      return 0;
    }
    if ((a == "--module" || a == "--map") && i + 1 < argc) {
      (a == "--module" ? options.module_path : options.map_path) = argv[++i];
      continue;
    }
    std::fprintf(stderr, "qvsim: session: %s\n\n%s", (a == "--module" || a == "--map") ? (a + " needs a value").c_str()
                                                                                           : ("unknown option " + a).c_str(),
                 kSessionUsage);
    return kBad;
  }
  ignore_broken_pipes();
  session::Session s(options);
  std::string line;
  bool too_long = false;
  while (!s.closed() && read_line(line, too_long)) {
    const std::string answer = too_long ? s.refuse("the request is longer than 1 MiB; it was not read") : s.answer(line);
    if (answer.empty()) continue;
    std::fputs(answer.c_str(), stdout);
    std::fputc('\n', stdout);
    if (std::fflush(stdout) != 0) return 1;  // the client has gone
  }
  return 0;
}

}  // namespace qvsim::cli
