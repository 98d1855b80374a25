#pragma once
// The subcommands of the companion command `tolvan`, one file each. Each
// adds itself to the application; its callback returns the exit status:
// 0 all well, 1 a usage or file error, 2 some problem had a read or design
// failure (check: 3 warnings only).
#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace tolvan::app {

// Where a subcommand leaves its exit status.
struct Status {
  int code = 0;
};

// Makes `body` the subcommand's callback: its return is the exit status; an
// exception is a usage or file error, its message given on standard error
// after "tolvan NAME: ", and the status 1.
void on_run(CLI::App* cmd, Status& status, std::function<int()> body);

// The options of every subcommand that solves on the workers: -j,--jobs N
// and -q,--quiet.
void add_pool_options(CLI::App* cmd, unsigned& threads, bool& quiet);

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

void add_run(CLI::App& app, Status& status);
void add_check(CLI::App& app, Status& status);
void add_convert(CLI::App& app, Status& status);
void add_new(CLI::App& app, Status& status);
void add_sweep(CLI::App& app, Status& status);
void add_optimise(CLI::App& app, Status& status);
void add_report(CLI::App& app, Status& status);
void add_draw(CLI::App& app, Status& status);
void add_inputs(CLI::App& app, Status& status);
#ifdef TOLVAN_SERVE
void add_serve(CLI::App& app, Status& status);
#endif

}  // namespace tolvan::app
