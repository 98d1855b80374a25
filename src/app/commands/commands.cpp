/*
 * Gives the subcommands their shared plumbing: failures become exit statuses, common options are
 * registered and the units of results are chosen. A subcommand's body runs inside the callback
 * that on_run installs. What it returns goes straight into the caller's ExitStatus; what it throws
 * goes through failure_of and exit_of first. The option helpers bind to variables the caller owns,
 * which CLI11 fills while parsing, before that callback runs.
 */
#include "app/commands/commands.h"
#include "app/files/inputs.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

#include "app/operations/pool.h"
#include "app/core/si_units.h"
#include "app/core/visible.h"

namespace tolvan::app {

std::string exit_statuses(std::initializer_list<std::pair<Exit, std::string_view>> meanings) {
  std::string s = "Exit status:";
  for (const auto& [e, meaning] : meanings) {
    // The bare heading is 12 characters long, so the first item follows a space and later ones a
    // comma.
    s += s.size() > 12 ? ", " : " ";
    s += std::to_string(code_of(e)) + " " + std::string(meaning);
  }
  return s + ".";
}

Exit exit_of(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Program: return Exit::ProgramFault;
    case ErrorKind::Design: return Exit::ProblemFailed;
    case ErrorKind::Usage:
    case ErrorKind::File:
    case ErrorKind::NotFound:
    case ErrorKind::Read:
    case ErrorKind::Locked:
    case ErrorKind::TooLarge:
    case ErrorKind::Refused:
    case ErrorKind::Busy:
    case ErrorKind::Stopping: return Exit::Failure;
  }
  // Reached only by a value outside the enumeration, which counts as a program fault.
  return Exit::ProgramFault;
}

void on_run(CLI::App* cmd, ExitStatus& status, std::function<Exit()> body) {
  // The callback owns body but holds status by reference, so status must outlive the parse.
  cmd->callback([cmd, &status, body = std::move(body)] {
    try {
      status.code = body();
    } catch (...) {
      const Failure f = failure_of(std::current_exception());
      say_error(("tolvan " + cmd->get_name()).c_str(), f.message);
      status.code = exit_of(f.kind);
    }
  });
}

void add_pool_options(CLI::App* cmd, unsigned& threads, bool& quiet) {
  cmd->add_option("-j,--jobs", threads, "Threads (0: every processor this process may run on)")->check(whole_number(kMostThreads))->capture_default_str();
  cmd->add_flag("-q,--quiet", quiet, "No progress line (it is only drawn when standard error is a terminal)");
}

CLI::Option* add_units_option(CLI::App* cmd, std::string& units, const std::string& help) {
  // A CLI11 validator accepts by returning an empty string; any other text is the error shown.
  return cmd->add_option("--units", units, help)
      ->type_name("customary|si")
      ->check(CLI::Validator(
          [](const std::string& v) { return units_named(v) ? std::string() : "customary or si, not " + v; },
          ""));
}

Units units_of_inputs(const std::vector<std::string>& inputs, const char* command, const char* outputs) {
  std::vector<Units> written_in;
  for (const std::string& in : inputs) written_in.push_back(units_of_file(in));
  const Units units = units_of_results(written_in);
  const auto si = static_cast<std::size_t>(std::count(written_in.begin(), written_in.end(), Units::SI));
  // With one SI problem among three, the note reads "1 of the 3"; with none in SI there is no
  // note.
  if (si > 0 && units != Units::SI)
    std::fprintf(stderr, "tolvan %s: %zu of the %zu problems are written in SI, the others in customary units: %s "
                         "in customary units (--units si for SI)\n",
                 command, si, inputs.size(), outputs);
  return units;
}

}  // namespace tolvan::app
