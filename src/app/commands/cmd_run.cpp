// tolvan run: many problems in one go. Each problem is solved in process on
// the workers, and the worker that solved it writes its three files, exactly
// as TOLVAN1A writes them for that input, into DIR/<input name without
// extension>/ (no two problems share a folder). The pool's consumer, on the
// main thread, takes the results in input order and adds each problem's row
// to the results table and the JSON, which are written last.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/commands/commands.h"
#include "app/core/json_text.h"
#include "app/core/visible.h"
#include "app/operations/load.h"
#include "app/files/output.h"
#include "app/operations/pool.h"
#include "app/core/si_results.h"
#include "app/core/table.h"
#include "app/render/axle_tables.h"

namespace tolvan::app {

namespace {

namespace fs = std::filesystem;

struct RunOptions {
  std::vector<std::string> inputs;
  std::string out_dir = ".";
  unsigned threads = 0;
  bool quiet = false;
  std::string table;  // empty: DIR/results.csv
  std::string json;   // empty: none
  std::string units = "customary";
  bool units_given = false;  // otherwise the units the problems are written in
  bool strict = false;  // an unacceptable finding fails the run
};

// The problems solved whose review asks for a look or rejects the design.
struct Reviewed {
  std::size_t review = 0, unacceptable = 0;
  void count(const engine::Result& r) {
    if (r.status != engine::Status::Ok) return;
    if (r.unacceptable()) ++unacceptable;
    else if (!r.findings.empty()) ++review;
  }
  std::string text() const {
    if (review == 0 && unacceptable == 0) return "";
    return "; " + std::to_string(unacceptable) + " unacceptable, " + std::to_string(review) + " to review";
  }
};

// A results file, or standard output for "-", written whole at the end,
// after everything else the run wrote is on disk.
class Sink {
 public:
  Sink(const InputFiles& inputs, const std::string& path) : inputs_(inputs), path_(path) {}
  void add(const std::string& s) { text_ += s; }
  void finish(const OutputFolder& run) { write_last_result(inputs_, run, path_, text_, "the results"); }

 private:
  const InputFiles& inputs_;
  std::string path_;
  std::string text_;
};

// Each problem's output folder, within DIR: its input's name without the
// extension, with as many of its folders as tell it apart from another input
// of that name (a/FLEX.DAT and b/FLEX.DAT write to a/FLEX/ and b/FLEX/). One
// file given twice, or FLEX.DAT beside FLEX.toml, would write into one folder
// and is refused.
std::vector<std::string> result_folders(const std::vector<fs::path>& files) {
  std::vector<fs::path> stems;
  for (const fs::path& f : files) stems.push_back(fs::path(f).replace_extension());
  const std::vector<std::string> labels = input_labels(stems);
  std::map<std::string, fs::path> seen;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const fs::path& f = files[i];
    const fs::path folder = labels[i];
    // "..DAT" would write into DIR itself, "...DAT" above it, and a folder
    // told apart only by "..", or by the root, would lead out of DIR.
    bool inside = !folder.empty() && !folder.has_root_path();
    for (const fs::path& part : folder) inside = inside && part != "." && part != "..";
    if (!inside)
      throw std::runtime_error(f.string() + ": its name without the extension (\"" + labels[i] +
                               "\") cannot name its folder of results: rename it");
    auto [it, fresh] = seen.emplace(labels[i], f);
    if (!fresh)
      throw std::runtime_error(it->second.string() + " and " + f.string() + " would both write to the folder " +
                               labels[i] + "/: rename one of them or run them apart");
  }
  return labels;
}

// The table and the JSON are files of their own: not one another, nor one
// of the files the run writes for a problem.
void refuse_own_outputs(const std::string& dir, const std::vector<fs::path>& files,
                        const std::vector<std::string>& folders, const std::string& table, const std::string& json) {
  auto normal = [](const fs::path& p) { return fs::absolute(p).lexically_normal(); };
  if (!json.empty() && json != "-" && table != "-" && normal(table) == normal(json))
    throw std::runtime_error("--json " + json + ": the same file as the results table");
  const fs::path folder = normal(dir);
  for (const std::string& p : {table, json}) {
    if (p.empty() || p == "-") continue;
    const fs::path t = normal(p);
    const std::string name = t.filename().string();
    if (name != "TOLVAN1P.DAT" && name != "TOLVAN1S.DAT" && name != "TOLVAN1X.DAT")
      continue;
    for (std::size_t i = 0; i < files.size(); ++i)
      if ((folder / folders[i]).lexically_normal() == t.parent_path())
        throw std::runtime_error(p + ": a file this run writes for " + files[i].string() +
                                 "; the table and the JSON go elsewhere");
  }
}

struct Done {
  Row row;
  std::optional<engine::Texts> texts;  // until the worker has written them
  std::optional<nlohmann::json> traffic;  // the axle traffic its ESAL0 settled on
  std::string unsettled;  // why the ESAL0 of its axle traffic did not settle, when it did not
  bool loaded = true;  // false: the file could not be read as a problem at all
  Units typed = Units::Customary;  // the units the problem was typed in
};

// The table and the JSON are written at the end: a folder missing for them
// is said before anything is solved, not after.
void refuse_missing_folders(const RunOptions& o) {
  for (const auto& [option, path] : {std::pair{"--table", o.table}, std::pair{"--json", o.json}}) {
    if (path.empty() || path == "-") continue;
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty() && !fs::is_directory(parent))
      throw std::runtime_error(std::string(option) + " " + path + ": the folder " + parent.string() +
                               " does not exist");
  }
}

const char* table_what(const RunOptions& o, const std::string& path) {
  return path == o.json ? "the JSON results" : "the results table";
}

// One problem file read and solved with its texts; a file that does not
// read as a problem is a row of its own, a read failure; a fault of the
// program while reading it a row of a program fault.
Done solve_file(const fs::path& file) {
  Done d;
  d.row.input = file.string();
  try {
    Loaded l = load_problem(file);
    d.row.note = std::move(l.note);
    d.row.sha256 = std::move(l.sha256);
    d.typed = typed_units(l.problem);
    if (l.axles) d.traffic = axle_json(*l.axles, l.problem.shape().pavement, l.problem.value("PTDES"));
    // Designed for the last round's ESAL0, which its own design does not
    // give: said beside the row and on standard error, never silently.
    if (l.axles && !l.axles->settling.settled) {
      d.unsettled = "the ESAL0 of its axle traffic " + settling_text(l.problem.shape().pavement, l.axles->settling);
      d.row.note += (d.row.note.empty() ? "" : "; ") + d.unsettled;
    }
    engine::Result r = engine::solve(l.problem, {.texts = true});
    if (l.section) d.row.section = section_cost(*l.section, l.problem, r);
    d.texts = std::move(r.texts);
    r.texts.reset();
    d.row.result = std::move(r);
  } catch (...) {
    d.loaded = false;
    d.row = unread_row(file.string(), failure_of(std::current_exception()));
  }
  return d;
}

// A problem's three files in its folder within DIR: all three checked
// before the first is replaced; a file that cannot be written stops the run
// (the pool ends, the message names it).
void write_problem_files(const InputFiles& inputs, const OutputFolder& run, const std::string& within,
                         const engine::Texts& texts) {
  // The folders that tell it apart made and opened one by one, none a link
  // out of DIR; the files written by the last one's descriptor.
  const OutputFolder folder = run.within(within);
  write_outputs(inputs, folder,
                {{"TOLVAN1P.DAT", texts.report}, {"TOLVAN1S.DAT", texts.summary}, {"TOLVAN1X.DAT", texts.trace}},
                "the problem's output file");
}

// The units the problems are written in: SI when every one is a TOML
// problem written in SI; customary otherwise, said when some are in SI.
Units units_of_problems(const std::vector<fs::path>& files) {
  std::vector<std::string> names;
  for (const fs::path& f : files) names.push_back(f.string());
  return units_of_inputs(names, "run", "the table and JSON are");
}

Exit run(const RunOptions& o) {
  if (o.table == "-" && o.json == "-")
    throw std::runtime_error("--table - and --json - cannot both go to standard output");
  const std::vector<fs::path> files = expand_inputs(o.inputs);
  if (files.empty()) throw std::runtime_error("no problem files among the inputs");
  const std::vector<std::string> folders = result_folders(files);
  const std::string dir = o.out_dir;
  make_folder(dir);
  refuse_missing_folders(o);

  const InputFiles inputs(files);
  const std::string table_path = o.table.empty() ? (fs::path(dir) / "results.csv").string() : o.table;
  refuse_own_outputs(dir, files, folders, table_path, o.json);
  // The folder locked for the run; the table and JSON of an earlier run
  // removed before the first problem's files are replaced, and written anew
  // only at the end.
  const FolderLock lock = begin_run(dir, inputs, {});
  for (const std::string& p : {table_path, o.json})
    if (!p.empty() && p != "-") check_output(inputs, p, table_what(o, p));
  for (const std::string& p : {table_path, o.json})
    if (!p.empty() && p != "-") remove_output(inputs, p, table_what(o, p));

  Sink table(inputs, table_path);
  std::optional<Sink> json_sink;
  if (!o.json.empty()) json_sink.emplace(inputs, o.json);
  nlohmann::json json_rows = nlohmann::json::array();

  const Units units = o.units_given ? *units_named(o.units) : units_of_problems(files);
  table.add(csv_line(run_header(units)));

  std::vector<std::optional<Done>> results(files.size());
  auto work = [&](std::size_t i) -> bool {
    Done d = solve_file(files[i]);
    if (d.texts) {
      write_problem_files(inputs, lock.folder(), folders[i], *d.texts);
      d.texts.reset();
    }
    const bool failed = d.row.result.status != engine::Status::Ok;
    results[i] = std::move(d);
    return failed;
  };

  std::size_t failed = 0, unloadable = 0, faults = 0;
  Reviewed reviewed;
  auto consume = [&](std::size_t i) {
    Done& d = *results[i];
    if (d.row.result.status != engine::Status::Ok) ++failed;
    if (d.row.result.status == engine::Status::ProgramFault) ++faults;
    reviewed.count(d.row.result);
    if (!d.loaded) {
      ++unloadable;
      say_error("tolvan run", d.row.result.message);
    }
    if (!d.unsettled.empty()) say_error("tolvan run", d.row.input + ": " + d.unsettled);
    table.add(csv_line(run_cells(d.row, units, d.typed)));
    if (json_sink) {
      nlohmann::json j = result_json(d.row);
      if (d.traffic) j["traffic"] = std::move(*d.traffic);
      json_rows.push_back(json_in(j, units, d.typed));
    }
    results[i].reset();
  };

  PoolOptions po;
  po.threads = o.threads;
  po.progress = !o.quiet;
  const PoolSummary s = run_pool(files.size(), po, work, consume);

  // The JSON, then the table: the last file of the run.
  if (json_sink) {
    json_sink->add(json_text(json_rows, 2) + "\n");
    json_sink->finish(lock.folder());
  }
  table.finish(lock.folder());
  std::fprintf(stderr, "%zu problem%s, %zu failed, in %.3f s%s%s\n", s.done, s.done == 1 ? "" : "s", failed,
               s.seconds, reviewed.text().c_str(),
               s.interrupted ? " (interrupted: the table holds the problems done)" : "");
  if (s.interrupted) return Exit::Interrupted;
  if (faults > 0) return Exit::ProgramFault;
  if (unloadable > 0) return Exit::Failure;
  if (failed > 0) return Exit::ProblemFailed;
  return o.strict && reviewed.unacceptable > 0 ? Exit::Flagged : Exit::Ok;
}

}  // namespace

void add_run(CLI::App& app, ExitStatus& status) {
  auto opts = std::make_shared<RunOptions>();
  auto* cmd = app.add_subcommand("run", "Solve many problems at once: each problem's three files, as TOLVAN1A "
                                        "writes them, and one results table for all");
  cmd->add_option("INPUT", opts->inputs,
                  "Input data files (fixed columns) or .toml problems; a folder stands for its *.DAT, *.dat and "
                  "*.toml files and those of the folders inside it")
      ->required();
  cmd->add_option("-o,--output", opts->out_dir,
                  "Folder of the results: each problem's TOLVAN1P.DAT, TOLVAN1S.DAT and TOLVAN1X.DAT go to "
                  "DIR/<input name without extension>/ (inputs of one name in different folders: "
                  "DIR/<the folders that tell them apart>/<name>/)")
      ->capture_default_str();
  add_pool_options(cmd, opts->threads, opts->quiet);
  cmd->add_option("--table", opts->table, "The results table (CSV; default DIR/results.csv; - for standard output)");
  cmd->add_option("--json", opts->json, "The results also as JSON, one object a problem (- for standard output)");
  CLI::Option* units = add_units_option(
      cmd, opts->units,
      "The units of the table and the JSON: customary or si (each figure the customary result converted; "
      "TOLVAN1A's files stay as they are); by default those the problems are written in: SI when every one is a "
      "TOML problem written in SI, else customary (a run of both says so)");
  cmd->add_flag("--strict", opts->strict,
                "Exit 3 when the engineering review finds some problem's design unacceptable");
  cmd->footer(
      "A file whose lines all end in LF alone is read as if each LF were CR LF, and its row says so. Inputs of the same "
      "name in different folders write to the folders that tell them apart (a/FLEX/ and b/FLEX/); one file "
      "given twice, or FLEX.DAT beside FLEX.toml, is refused (their folders would be one).\n"
      "The status column reads ok, review (findings to look at), unacceptable (a finding rejects the design: it "
      "cannot be built or does not serve the analysis period), read failure or design failure; the findings "
      "column names the findings' codes (see the README, Engineering review).\n" +
      exit_statuses({{Exit::Ok, "every problem solved"},
                     {Exit::ProblemFailed, "some problem had a read or design failure"},
                     {Exit::Flagged, "with --strict some problem solved to an unacceptable design (none failed)"},
                     {Exit::ProgramFault, "a fault of the program itself while reading or solving some problem (its row says so)"},
                     {Exit::Failure, "a usage or file error (also an input that cannot be read as a problem at all, and a file that cannot be written: the run stops there, naming it)"},
                     {Exit::Interrupted, "stopped by Ctrl-C after the problems under way (their files and the table of those done are written)"}}));
  on_run(cmd, status, [opts, units] {
    opts->units_given = units->count() > 0;
    return run(*opts);
  });
}

}  // namespace tolvan::app
