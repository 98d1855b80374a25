#include "app/commands/commands.h"

#include <exception>
#include <string>

#include "app/operations/pool.h"
#include "app/text/visible.h"

namespace tolvan::app {

void on_run(CLI::App* cmd, Status& status, std::function<int()> body) {
  cmd->callback([cmd, &status, body = std::move(body)] {
    try {
      status.code = body();
    } catch (const std::exception& e) {
      say_error(("tolvan " + cmd->get_name()).c_str(), e.what());
      status.code = 1;
    }
  });
}

void add_pool_options(CLI::App* cmd, unsigned& threads, bool& quiet) {
  cmd->add_option("-j,--jobs", threads, "Threads (0: every processor this process may run on)")->check(whole_number(kMostThreads))->capture_default_str();
  cmd->add_flag("-q,--quiet", quiet, "No progress line (it is only drawn when standard error is a terminal)");
}

}  // namespace tolvan::app
