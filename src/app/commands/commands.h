#pragma once
// The subcommands of the companion command `tolvan`, one file each. Each
// adds itself to the application; its callback returns the exit status.
#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/core/error.h"
#include "app/core/si_units.h"

namespace tolvan::app {

// The exit statuses of `tolvan`, the same for every subcommand.
enum class Exit : int {
  Ok = 0,             // all well
  Failure = 1,        // a usage or file error
  ProblemFailed = 2,  // some problem had a read or design failure
  Flagged = 3,        // check: warnings only; run --strict: a design the review finds unacceptable
  ProgramFault = 4,   // a fault of the program itself, not of what it was given
  Interrupted = 130,  // stopped by Ctrl-C after the work under way
};

constexpr int code_of(Exit e) { return static_cast<int>(e); }

// The exit status of a failure of each kind, the one place the commands
// map kinds to statuses: a program fault 4, a design failure 2 (nothing
// could be designed), anything else 1 (a usage or file error; an input that
// cannot be read as a problem at all; a folder locked by another run).
Exit exit_of(ErrorKind kind);

// "Exit status: 0 written, 1 a usage or file error." for the statuses a
// subcommand gives, each with what it means there, for its help.
std::string exit_statuses(std::initializer_list<std::pair<Exit, std::string_view>> meanings);

// Where a subcommand leaves its exit status.
struct ExitStatus {
  Exit code = Exit::Ok;
};

// Makes `body` the subcommand's callback: its return is the exit status; an
// exception is a failure (failure_of), its message given on standard error
// after "tolvan NAME: ", and the exit status of its kind.
void on_run(CLI::App* cmd, ExitStatus& status, std::function<Exit()> body);

// The options of every subcommand that solves on the workers: -j,--jobs N
// and -q,--quiet.
void add_pool_options(CLI::App* cmd, unsigned& threads, bool& quiet);

// --units customary|si (any case), the units the subcommand shows or writes;
// `help` says what they apply to.
CLI::Option* add_units_option(CLI::App* cmd, std::string& units, const std::string& help);
// SI when every input is a TOML problem written in SI, else customary:
// the units a command shows its results in unless --units is given. Some
// but not all in SI is said on standard error, naming the command and what
// it then writes in customary units (`outputs`: "the table and JSON are").
Units units_of_inputs(const std::vector<std::string>& inputs, const char* command, const char* outputs);

// A check of an option that takes a whole number from 0 to `most`, in
// digits alone: no sign (-1 would wrap around to the largest count), no
// exponent, nothing beyond the largest.
inline CLI::Validator whole_number(std::uint64_t most = std::numeric_limits<std::uint64_t>::max()) {
  return CLI::Validator(
      [most](std::string& s) -> std::string {
        std::uint64_t v = 0;
        const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || v > most)
          return "\"" + s + "\" is not a whole number from 0 to " + std::to_string(most);
        return {};
      },
      "WHOLE");
}

void add_run(CLI::App& app, ExitStatus& status);
void add_check(CLI::App& app, ExitStatus& status);
void add_convert(CLI::App& app, ExitStatus& status);
void add_new(CLI::App& app, ExitStatus& status);
void add_sweep(CLI::App& app, ExitStatus& status);
void add_optimise(CLI::App& app, ExitStatus& status);
void add_report(CLI::App& app, ExitStatus& status);
void add_draw(CLI::App& app, ExitStatus& status);
void add_inputs(CLI::App& app, ExitStatus& status);
void add_network(CLI::App& app, ExitStatus& status);
#ifdef TOLVAN_SERVE
void add_serve(CLI::App& app, ExitStatus& status);
#endif

}  // namespace tolvan::app
