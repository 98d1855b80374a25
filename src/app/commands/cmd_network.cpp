// tolvan network: a programme of sections from a spreadsheet or a map, each
// designed as each alternative with the section's values, the alternative
// of lowest annual cost chosen among the acceptable ones.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/commands/commands.h"
#include "app/core/visible.h"
#include "app/files/output.h"
#include "app/files/sweep_output.h"
#include "app/operations/network.h"
#include "app/render/network_page.h"

namespace tolvan::app {

namespace {

namespace fs = std::filesystem;

// Holds the command line as typed. Only units has a meaningful empty state, so it must not be
// given a default of "customary" here: run_network_command would then stop following the
// alternatives' own units.
struct NetworkOptions {
  std::string sections;
  std::vector<std::string> alternatives;
  std::string dir = "network";
  std::string units;  // "" follows the alternatives
  std::vector<std::string> ignored;
  unsigned threads = 0;
  bool quiet = false;
};

// Loads the alternatives, settles the result units, opens the sections and binds their columns,
// and only then takes the output folder. That order lets a bad file or column stop the run with
// earlier results untouched.
Exit run_network_command(const NetworkOptions& o) {
  // Gathers the sections file and every alternative, so that begin_run knows all the files this
  // run reads when it prepares the folder it writes to.
  std::vector<fs::path> inputs = {fs::path(o.sections)};
  NetworkRequest req;
  for (const std::string& a : o.alternatives) {
    inputs.emplace_back(a);
    Loaded l = load_problem(a);
    // An alternative is known in the results by its file name without folder or extension:
    // designs/thick.toml becomes "thick".
    req.alternatives.push_back({fs::path(a).stem().string(), std::move(l)});
  }
  // The results in the alternatives' units when they agree, unless --units
  // says otherwise.
  if (!o.units.empty()) {
    // The result is dereferenced without a test, so o.units must already hold a name units_named
    // knows.
    req.units = *units_named(o.units);
  } else {
    req.units = units_of_results(req.alternatives);
    // units_of_results has picked one system for all. An alternative written in another one means
    // they disagree, which is said once, however many differ.
    for (const NetworkAlternative& a : req.alternatives)
      if (a.loaded.units != req.units) {
        std::printf("the alternatives are written in different units: the results are in customary units "
                    "(--units si for SI)\n");
        break;
      }
  }
  const std::unique_ptr<SectionSource> sections = open_sections(o.sections);
  // The request holds only a raw pointer. The source is declared before network and so destroyed
  // after it; keep that order, as the columns and features are still read from it during the run.
  req.sections = sections.get();
  req.pool.threads = o.threads;
  req.pool.what = "sections";
  req.pool.progress = !o.quiet;
  req.ignored = o.ignored;
  const Network network(req);  // every column bound before anything is written

  const bool geo = sections->has_geometry();
  std::vector<std::string> files = {"sections.csv", "network.html"};
  // Inserted at index 1, giving sections.csv, sections.geojson, network.html. The list handed to
  // begin_run has to name the files actually written below, so the GeoJSON is added only when the
  // sections have geometry.
  if (geo) files.insert(files.begin() + 1, "sections.geojson");
  // Kept until the function returns, because every writer below opens its file through
  // lock.folder().
  const FolderLock lock = begin_run(o.dir, InputFiles(inputs), files);
  // The feature collection and the page first, the table last: a folder
  // whose sections.csv is there holds a whole run.
  std::unique_ptr<OutputFile> geojson;
  if (geo) {
    geojson = std::make_unique<OutputFile>(lock.folder(), "sections.geojson");
    // The collection's opening is written by hand and its closing after the run, so features go
    // out one at a time and the whole collection need not be held in memory.
    geojson->write("{\"type\":\"FeatureCollection\",\"features\":[\n");
  }
  CsvWriter csv(lock.folder(), "sections.csv");
  std::vector<std::string> header;
  for (const Column& c : network.columns()) header.push_back(c.name);
  csv.write(csv_line(header));
  NetworkPage page;
  bool first = true;
  // Each outcome goes to the table, the feature collection and the page. The callback changes csv,
  // geojson, first and page without a mutex, so run_network must deliver outcomes one at a time,
  // not from several workers at once.
  const NetworkSummary summary = run_network(network, [&](const SectionOutcome& s) {
    csv.write(csv_line(network.cells(s)));
    if (geojson) {
      // The separator goes before each feature except the first, since JSON allows no comma after
      // the last one and the last is not known in advance.
      geojson->write(first ? "" : ",\n");
      // s.index finds the section's own feature in the source, to which the computed properties
      // are added.
      geojson->write(*sections->feature_with(s.index, network.properties(s)));
      first = false;
    }
    page.add(network, s);
  });
  if (geojson) {
    // Reached after an interrupted run too, so the file is closed as valid JSON holding the
    // sections done so far.
    geojson->write("\n]}\n");
    geojson->commit();
  }
  write_output(lock.folder(), "network.html",
               network_page(network, summary, page, fs::path(o.sections).filename().string(), summary.pool.interrupted));
  csv.commit_last(lock.folder());
  const NetworkTotals& t = summary.totals;
  std::printf("%zu sections in %.2f s on %s: %zu failed, %zu with no acceptable alternative", t.sections,
              summary.pool.seconds, threads_text(summary.pool.threads).c_str(), t.failed, t.none);
  // t.chosen is indexed like req.alternatives, so the order of the --alternative options fixes
  // which count belongs to which name.
  for (std::size_t a = 0; a < req.alternatives.size(); ++a)
    std::printf("; %s chosen for %zu", visible(req.alternatives[a].name).c_str(), t.chosen[a].sections);
  std::printf("\nwrote %s\n", visible((fs::path(o.dir) / "sections.csv").string()).c_str());
  // Tested before the failures: a run that was both interrupted and had failed sections reports
  // Interrupted.
  if (summary.pool.interrupted) {
    std::printf("interrupted: the files hold the %zu sections done\n", t.sections);
    return Exit::Interrupted;
  }
  return t.failed ? Exit::ProblemFailed : Exit::Ok;
}

}  // namespace

void add_network(CLI::App& app, ExitStatus& status) {
  auto o = std::make_shared<NetworkOptions>();
  auto* cmd = app.add_subcommand(
      "network", "A programme of sections: each section designed as each alternative with its own values, the "
                 "alternative of lowest annual cost chosen among the acceptable ones");
  cmd->add_option("SECTIONS", o->sections,
                  "a CSV file (a header row; a column id, the others named by any name an input has: aadt, "
                  "truck_percent, RELIAB, RMOD(3), layer[2].e, section_length, directions) or a GeoJSON "
                  "FeatureCollection (.geojson or .json) whose features' properties hold the same")
      ->required();
  // expected(1) makes each option take a single value while TakeAll gathers the repeats. With "-a
  // thin.toml -a thick.toml roads.csv", roads.csv is therefore left for SECTIONS instead of being
  // read as a third alternative.
  cmd->add_option("--alternative,-a", o->alternatives,
                  "a problem each section is designed as (its values in this problem's own units); one or more")
      ->required()
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  cmd->add_option("--ignore", o->ignored,
                  "a column that is no input (a county, a road's name): left as it is; one or more")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  add_units_option(cmd, o->units,
                   "The units of the results: customary or si (by default those the alternatives are written in, "
                   "customary when they differ)");
  cmd->add_option("-o,--output", o->dir, "the folder of the files written")->capture_default_str();
  add_pool_options(cmd, o->threads, o->quiet);
  cmd->footer(
      "Writes DIR/sections.csv (one row a section: for each alternative its status, findings, thicknesses, lives, "
      "total net present value, equivalent uniform annual cost and, with a section_length, the section's cost; then "
      "the alternative chosen and why), for a GeoJSON file DIR/sections.geojson (the same features in the same "
      "order, every member and property as it stood, the results added to the properties) and DIR/network.html "
      "(the totals, maps of the sections, a histogram of their costs and the sections to review). A blank cell "
      "keeps the alternative's own value. A section whose values do not read or fit fails in its row; a column "
      "that names no input, or an alternative that does not read, stops the run before anything is written. "
      "section_length is in miles (km in an SI alternative), directions 1 or 2 (1 when not given); the cost of a "
      "section is the total net present value times the lanes, the lane width, the length and the directions. "
      "sections.csv is written last: a folder without it holds no finished run.\n" +
      exit_statuses({{Exit::Ok, "every section solved for every alternative"},
                     {Exit::ProblemFailed, "some section failed (its row says why)"},
                     {Exit::Failure, "a usage or file error; nothing solved"},
                     {Exit::Interrupted, "stopped by Ctrl-C after the sections under way (the files hold those done)"}}));
  // The lambda holds its own copy of the shared_ptr, so the option fields outlive this function
  // and are read only after parsing.
  on_run(cmd, status, [o] { return run_network_command(*o); });
}

}  // namespace tolvan::app
