// The run's life in the debug adapter: launch loads the module, its map
// and the scenario (or writes a free run) and makes the runner ready; run
// runs it to its end, saves the state if asked, and says the run has
// exited.
#include <algorithm>
#include <filesystem>

#include "console_report.h"
#include "dap_arguments.h"
#include "dap_session.h"
#include "exit_status.h"
#include "state.h"
#include "text.h"
#include "values.h"
#include "whole_file.h"

namespace qvsim {

namespace {

using json = nlohmann::json;

// What the run says of itself, as output events.
class ResultOutput : public Listener {
 public:
  explicit ResultOutput(std::function<void(const std::string&, const std::string&)> out) : out_(std::move(out)) {}
  // Only a failed check is told as it happens; a passed one shows up nowhere but in the scenario's
  // end line. An event without a command gives a line that starts at the colon.
  void on_check(const CheckEvent& e) override {
    if (!e.passed)
      out_((e.command ? e.command->where() : std::string()) + ": " + e.message + " (t = " + format_seconds(e.where.time_ns) +
               ", cycle " + std::to_string(e.where.cycle) + ")\n",
           "stderr");
  }
  void on_echo(const Where&, const std::string& text) override { out_(text + "\n", "stdout"); }
  void on_note(const Where&, const std::string& text) override { out_(text + "\n", "console"); }
  void on_scenario_end(const ScenarioResult& r) override {
    // Any outcome but Passed goes to stderr, even when no expectation failed, so a client that
    // colours by category marks it.
    out_(std::string(outcome_word(r.outcome)) + " " + r.path + ": " + std::to_string(r.expectations) + " expectations, " +
             std::to_string(r.failures) + " failed, " + std::to_string(r.cycles) + " cycles, " +
             format_seconds(r.time_ns) + " simulated" + (r.note.empty() ? "" : "; " + r.note) + "\n",
         r.outcome == Outcome::Passed ? "stdout" : "stderr");
  }

 private:
  std::function<void(const std::string&, const std::string&)> out_;
};

// A host input's name or value, written into the free run's scenario text:
// one word, so that it cannot end its line or start a comment.
bool one_word(const std::string& s) {
  // A '#' is refused only in first place, so 16#1F passes and #1F does not. The cast matters where
  // char is signed: bytes of a UTF-8 letter would be negative there and count as blanks.
  return !s.empty() && s[0] != '#' &&
         std::none_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7f; });
}

}  // namespace

// Until state_ becomes Launched near the end, a failure leaves the session at Initialized, so the
// client may send launch again; what the failed try had already loaded is then replaced.
void DapSession::launch(const Request& r) {
  const json& request = r.message;
  const json& args = r.args;
  if (state_ != State::Initialized) return fail(request, "launch: already launched");
  // Every argument is read (and its type checked) before anything is loaded.
  const std::string module_path = dap::text(args, "module", default_module_);
  std::string map_path = dap::text(args, "map");
  const std::string period_text = dap::text(args, "period", "100ms"), save_state = dap::text(args, "saveState");
  const std::string program = dap::text(args, "program");
  const bool stop_on_entry = dap::flag(args, "stopOnEntry", false);
  // Refused here, before anything is loaded, rather than after a whole run whose state could not
  // be kept.
  if (!save_state.empty() && !may_write_files_) return fail(request, "launch: this session writes no files (saveState)");
  // hostInputs and cycles are type-checked even when a program is given, but only a free run uses
  // them.
  const json& inputs = dap::object(args, "hostInputs");
  const int64_t cycles = dap::whole(args, "cycles", 100, 1, 1'000'000'000'000'000);
  std::string free_run;  // a free run: the host inputs given, then cycles
  if (program.empty()) {
    for (const auto& [name, value] : inputs.items()) {
      // A number or boolean is taken as its JSON text (5 gives 5, true gives true). Null, a list
      // or an object becomes the empty string, which one_word refuses below.
      const std::string text = value.is_string() ? value.get<std::string>()
                             : value.is_number() || value.is_boolean() ? value.dump() : std::string();
      if (!one_word(name)) return fail(request, "launch: hostInputs: " + quoted(name) + " is not a variable's name");
      if (!one_word(text)) return fail(request, "launch: hostInputs: the value of " + name + " is not one word (a number, TRUE or FALSE, 16#..)");
      free_run += "set " + name + " = " + text + "\n";
    }
    // With hostInputs {"X": 5} and no cycles, the text is "set X = 5" and then "run 100 cycles",
    // each on its own line.
    free_run += "run " + std::to_string(cycles) + " cycles\n";
  }
  // The default map goes only with the default module; another module gets the map beside it, so
  // dir/plant.bin looks for dir/plant.vars.
  if (map_path.empty())
    map_path = module_path == default_module_ && !default_map_.empty()
                   ? default_map_
                   : std::filesystem::path(module_path).replace_extension(".vars").string();
  std::string error;
  // The map comes first because the listings, the module and the scenario are all built against
  // it.
  map_ = VariableMap::load(map_path, error);
  if (!map_) return fail(request, "launch: " + error);
  // The map file is read again as plain text for the element reads; if that fails, the listings
  // are made without them and the launch goes on.
  const auto map_text = read_whole_file(map_path);
  listings_ = program_listings(*map_, map_text ? element_reads(*map_text) : ElementReads{});
  // Both caches belong to the listings just replaced. write_listing_source rebuilds its cache only
  // when the counts differ, so a second launch with as many listings would otherwise show the old
  // names.
  listing_texts_.clear();
  element_names_.clear();
  module_ = LoadedModule::open(module_path, *map_, error);
  if (!module_) return fail(request, "launch: " + error);
  const auto period = parse_duration_ns(period_text);
  // The limit is in nanoseconds: 0.5 ms is 500'000 and fails, 1 ms is 1'000'000 and passes.
  if (!period || *period < 1'000'000) return fail(request, "launch: period " + quoted(period_text) + " is not a duration of at least 1ms");
  period_ns_ = *period;
  save_state_ = save_state;
  std::vector<std::string> errors;
  ParseOptions options{period_ns_, 0};
  if (!program.empty()) scenario_ = parse_scenario(program, *map_, options, errors);
  else scenario_ = parse_scenario_text("free run", &free_run, *map_, options, errors);
  if (!scenario_) {
    std::string all;
    for (const std::string& e : errors) all += (all.empty() ? "" : "\n") + e;
    return fail(request, "launch: " + all);
  }
  dispatcher_ = std::make_unique<Dispatcher>(*module_);
  // The debugger and the runner share the address of terminate_, which on_disconnect and poll set
  // to end the run.
  debugger_ = std::make_unique<Debugger>(*module_, *map_, *this, &terminate_);
  if (stop_on_entry) debugger_->stop_on_entry();
  results_ = std::make_unique<ResultOutput>([this](const std::string& t, const std::string& c) { output(t, c); });
  dispatcher_->subscribe(debugger_.get());
  dispatcher_->subscribe(results_.get());
  runner_ = std::make_unique<Runner>(*module_, *map_, *dispatcher_,
                                     RunnerOptions{period_ns_, 0, false, &terminate_, nullptr});
  state_ = State::Launched;
  respond(request);
  // Sent only now because the client answers it with its breakpoints, and those need the map, the
  // listings and the debugger made above.
  event("initialized");
}

// Does not return until the run is over; requests that arrive meanwhile are served from inside it,
// by poll and stopped.
void DapSession::run() {
  state_ = State::Running;
  event("process", {{"name", scenario_->path}, {"startMethod", "launch"}});
  const ScenarioResult r = runner_->run(*scenario_);
  exit_status_ = static_cast<int>(exit_status(r.outcome));
  if (changes_ > 0)
    output("note: " + std::to_string(changes_) + (changes_ == 1 ? " value was" : " values were") +
               " changed from the debugger: these results are not those of the scenario as written\n",
           "stderr");
  // A run cut short by the client saves nothing. A save that fails is reported, but the exit
  // status stays that of the scenario.
  if (!save_state_.empty() && !terminate_) {
    std::string why;
    const auto state = runner_->capture(why);
    if (!state || !write_state(save_state_, *state, module_identity(*module_, *map_), why)) output("cannot save the state: " + why + "\n", "stderr");
  }
  state_ = State::Ended;
  // on_disconnect leaves the closing events to this place while the run is going; the flag keeps
  // them from being sent twice.
  if (!sent_exit_) {
    sent_exit_ = true;
    event("exited", {{"exitCode", exit_status_}});
    event("terminated");
  }
}

}  // namespace qvsim
