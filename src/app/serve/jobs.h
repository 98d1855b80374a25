#pragma once
// The long computations `tolvan serve` runs for the page: a sweep over a
// grid of inputs, a Monte Carlo, a least-cost design, each the study of
// operations/study.h that `tolvan sweep` and `tolvan optimise` run, on the
// workers of a job of its own. A job counts its progress, can be cancelled
// and keeps its result until it is among the oldest of more than `kept`
// jobs. At most `running` jobs run at once; a job is counted (its variants,
// with the same counting as the commands) and checked before it starts, and
// one that cannot run is refused.
//
// A job's result holds what the command's files hold: every row of its
// table (sweep.csv, samples.csv, candidates.csv in the order of the ranking),
// given a page at a time; every statistic of summary.csv; the charts the
// command draws. Its memory is bounded: its rows are kept compactly up to
// kMostJobBytes, and the rows of all the jobs kept up to kMostJobsBytes (the
// oldest finished jobs are forgotten first); past that a job keeps its
// statistics and charts but no more rows, and says so.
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
#include <vector>

#include "app/core/si_units.h"

namespace tolvan::app::serve {

// The most variants (samples, grid points times alternatives, candidates)
// one job solves.
inline constexpr std::size_t kMostJobVariants = 200000;
// The most bytes one job's result keeps (its rows, charts and summary).
inline constexpr std::size_t kMostJobBytes = std::size_t{96} << 20;
// The most bytes the results of all jobs keep together.
inline constexpr std::size_t kMostJobsBytes = std::size_t{192} << 20;
// The rows of a page, unless the request asks for fewer or more (at most
// kLargestJobPage).
inline constexpr std::size_t kJobPage = 100;
inline constexpr std::size_t kLargestJobPage = 10000;

// A reply given in pieces that are sent one after another without being
// joined: a large result (a chart of 200,000 candidates) is shared by every
// poll, not copied for each, and a text sent as a JSON string is escaped as
// it is sent.
struct JobReply {
  struct Piece {
    std::shared_ptr<const std::string> text;
    std::size_t from = 0, size = 0;  // of the text; with json_string, the whole text
    bool json_string = false;        // sent in quotes, escaped
    std::size_t sent = 0;            // the bytes it sends
  };
  std::vector<Piece> pieces;
  std::size_t size() const;
  std::string joined() const;

  // Reads the reply in order, a chunk at a time.
  class Reader {
   public:
    explicit Reader(std::shared_ptr<const JobReply> reply) : reply_(std::move(reply)) {}
    // Appends the bytes from `offset`, at most `most` of them (fewer rather
    // than an escape cut in two), to `out`; false past the end. Quick when
    // each offset is where the last read ended.
    bool read(std::size_t offset, std::size_t most, std::string& out);

   private:
    std::shared_ptr<const JobReply> reply_;
    std::size_t offset_ = 0, piece_ = 0, at_ = 0;  // at_: within the piece's text (escaped: its raw byte)
    std::size_t within_ = 0;                       // bytes of the piece sent
  };
};

// The bytes a text takes as a JSON string, quotes and all.
std::size_t json_string_size(const std::string& text);

class Jobs {
 public:
  Jobs(std::size_t running = 2, std::size_t kept = 16, std::size_t most_bytes = kMostJobsBytes);
  ~Jobs();  // cancels every job and waits for them
  Jobs(const Jobs&) = delete;
  Jobs& operator=(const Jobs&) = delete;

  // Starts the job a request describes, once its study has been checked:
  // {"kind": "sweep", "problem": TOML, "vary": [...]}, {"kind": "montecarlo",
  // "problem", "dist": [...], "samples", "seed"}, {"kind": "optimise",
  // "problem", "vary" (none: the strategy), "objective", "min", "max"}.
  // "problems": [TOML or {"name", "problem"}, ...] in place of "problem"
  // gives alternatives (a sweep's or a Monte Carlo's); "format": "fixed"
  // reads the texts in fixed columns; "units": "si" or "customary" gives the
  // rows, statistics and charts in those units (without it, in those the
  // problems are written in: SI when every one is written in SI). Gives the
  // job's id and units, or the HTTP status and the message of a refusal (400
  // a request that cannot run, 429 too many jobs).
  struct Started {
    std::string id;
    int status = 202;
    std::string message;
    Units units = Units::Customary;  // of the job's result
  };
  Started start(const nlohmann::json& request);

  // The job's state, progress and (when it has ended) result with the rows
  // from `offset`, at most `limit` of them; nullopt: no such job.
  std::optional<JobReply> reply(const std::string& id, std::size_t offset = 0, std::size_t limit = kJobPage) const;
  // The same as one JSON value.
  std::optional<nlohmann::json> state(const std::string& id, std::size_t offset = 0,
                                      std::size_t limit = kJobPage) const;
  // A finished job's table alone, for the page's table and the download:
  // `rows_page` {"id", "columns", "row_count", "rows_kept", "offset",
  // "limit", "rows"} (the rows as the result gives them); `table_csv` the
  // whole table as the command writes it (sweep.csv, samples.csv,
  // candidates.csv: the header, then every row kept, byte for byte the
  // command's file when every row is kept). Status 404 for no such job, 409
  // for one still running or that kept no table.
  struct Table {
    int status = 200;
    std::string body;     // JSON, or the CSV
    std::string name;     // of the command's file: "sweep.csv", ...
    std::string message;  // why not, or a note: the rows not kept
  };
  Table rows_page(const std::string& id, std::size_t offset, std::size_t limit) const;
  Table table_csv(const std::string& id) const;
  // Cancels the job (it stops after the variants under way); false: no such job.
  bool cancel(const std::string& id);
  // Cancels every job and waits until none runs.
  void stop_all();
  // The bytes the kept results hold now.
  std::size_t bytes() const { return bytes_.load(); }

  struct Job;
  // Takes `n` bytes of the server's budget for a job's result; false when
  // they would pass it, once the oldest finished jobs are forgotten.
  bool take(std::size_t n);
  void give_back(std::size_t n) { bytes_.fetch_sub(n); }

 private:
  // With the lock held: forgets the oldest finished jobs while more than
  // `kept` are kept or `room` bytes more would pass the budget.
  void forget_old(std::size_t kept, std::size_t room);
  // The job of that id once it has ended with a table; nullptr, with why
  // in `refused`, otherwise.
  std::shared_ptr<Job> finished_job(const std::string& id, Table& refused) const;
  std::size_t running_, kept_, most_bytes_;
  std::atomic<std::size_t> bytes_{0};  // before the jobs: they give theirs back as they go
  mutable std::mutex m_;
  std::map<std::string, std::shared_ptr<Job>> jobs_;
  std::uint64_t next_ = 1;
  bool stopped_ = false;
};

}  // namespace tolvan::app::serve
