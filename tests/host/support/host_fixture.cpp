/*
 * Turns a scenario text into a HostRun: the text goes to a file in the case's folder, is parsed
 * against the shared map and, if it parses, runs on the shared module while a console report
 * prints into a capture file.
 */
#include "host_fixture.h"

namespace qvtest {

std::string HostRun::errors_text() const {
  std::string out;
  for (const std::string& e : errors) out += e + "\n";
  return out;
}

HostRun Host::parse(const std::string& text, int64_t period_ns) const {
  HostRun r;
  const std::string path = file("scenario.qvs", text);
  qvsim::ParseOptions options{period_ns};
  auto s = qvsim::parse_scenario(path, map(), options, r.errors);
  r.parsed = s.has_value();
  return r;
}

HostRun Host::run(const std::string& text, int64_t period_ns, std::vector<qvsim::Listener*> extra) const {
  HostRun r;
  const std::string path = file("scenario.qvs", text);
  qvsim::ParseOptions options{period_ns};
  auto s = qvsim::parse_scenario(path, map(), options, r.errors);
  r.parsed = s.has_value();
  // Without a parsed scenario nothing is run: result and output keep their defaults, and errors
  // holds what the parser reported.
  if (!s) return r;
  Captured out(dir_ / "output.txt");
  {
    qvsim::Dispatcher dispatcher(module());
    qvsim::Runner runner(module(), map(), dispatcher, {period_ns, 0, false});
    qvsim::ConsoleReport console(out.file());
    for (qvsim::Listener* l : extra) dispatcher.subscribe(l);
    dispatcher.subscribe(&console);
    r.result = runner.run(*s);
  }
  r.output = out.text();
  return r;
}

}  // namespace qvtest
