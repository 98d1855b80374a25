#pragma once
// The long computations `tolvan serve` runs for the page: a sweep over a
// grid of inputs, a Monte Carlo, a least-cost design. Each job runs on a
// thread of its own, counts its progress, can be cancelled and keeps its
// result (a JSON object with the charts as SVG) until it is among the
// oldest of more than `kept` jobs. At most `running` jobs run at once; a job
// is counted (its variants) before it starts, and one of more than the most
// variants a job solves is refused.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

namespace tolvan::app::serve {

// The most variants (samples, grid points, candidates) one job solves.
inline constexpr std::size_t kMostJobVariants = 200000;

class Jobs {
 public:
  Jobs(std::size_t running = 2, std::size_t kept = 16);
  ~Jobs();  // cancels every job and waits for them
  Jobs(const Jobs&) = delete;
  Jobs& operator=(const Jobs&) = delete;

  // Starts the job a request describes: {"kind": "sweep", "problem": TOML,
  // "vary": [...]}, {"kind": "montecarlo", "problem", "dist": [...],
  // "samples", "seed"}, {"kind": "optimise", "problem", "vary" (none: the
  // strategy), "objective"}. Gives the job's id, or the HTTP status and the
  // message of a refusal (400 a request that cannot run, 429 too many jobs).
  struct Started {
    std::string id;
    int status = 202;
    std::string message;
  };
  Started start(const nlohmann::json& request);

  // The job's state, progress and (when done) result; nullopt: no such job.
  std::optional<nlohmann::json> state(const std::string& id) const;
  // Cancels the job (it stops after the variant under way); false: no such job.
  bool cancel(const std::string& id);
  // Cancels every job and waits until none runs.
  void stop_all();

  struct Job;

 private:
  void forget_old();  // with the lock held
  std::size_t running_, kept_;
  mutable std::mutex m_;
  std::map<std::string, std::shared_ptr<Job>> jobs_;
  std::uint64_t next_ = 1;
  bool stopped_ = false;
};

}  // namespace tolvan::app::serve
