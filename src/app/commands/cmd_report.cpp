// tolvan report: the pictures of one or more problems in one HTML page. Each
// problem is solved on the workers; the page is written whole at the end.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/commands/commands.h"
#include "app/files/output.h"
#include "app/core/visible.h"
#include "app/operations/load.h"
#include "app/render/page.h"
#include "app/render/print.h"
#include "app/operations/pool.h"

namespace tolvan::app {

namespace {

// Values from the command line, bound to the options in add_report() and read by report(). The
// three *_given flags are no options themselves: a value typed equal to its default looks the same
// as one left out, so they are set from the option counts after parsing.
struct ReportOptions {
  std::vector<std::string> inputs;
  std::string output = "report.html";
  unsigned threads = 0;
  bool quiet = false;
  double step = 0.5;
  std::string pdf;
  std::string browser;
  bool html_given = false;
  bool step_given = false;  // otherwise the step is 0.5 in., or 10 mm in SI
  std::string paper = "letter";
  std::string units = "customary";
  bool units_given = false;  // otherwise the units of the problems: SI when every one is written in SI
  bool appendix = false;
};

// Today in UTC, as the page's header shows it.
std::string today() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm t{};
  gmtime_r(&now, &t);
  // Ten characters and the closing NUL fit in the 16 bytes.
  char b[16];
  std::strftime(b, sizeof b, "%Y-%m-%d", &t);
  return b;
}

// Checks the browser and output paths first, solves through run_pool(), then settles units and
// step, builds one HTML string and writes it out. What stops the whole report is thrown; a problem
// that fails alone is counted and shows in the exit status.
Exit report(const ReportOptions& o) {
  const auto files = expand_inputs(o.inputs);
  if (files.empty()) throw std::runtime_error("no problem files among the inputs");
  const Units asked = *units_named(o.units);
  std::optional<std::string> browser;
  if (!o.pdf.empty()) {
    // Looked up before any solving, so a missing browser costs no work. From here on a set browser
    // also means that a PDF is wanted.
    browser = find_browser(o.browser);
    if (!browser)
      throw std::runtime_error(
          "--pdf needs a headless Chromium: none found " +
          (o.browser.empty() ? std::string("on PATH (chromium, chromium-browser) nor in TOLVAN_BROWSER")
                             : "at " + o.browser) +
          "; install it (Debian: chromium) or name it with --browser");
  }
  const InputFiles inputs(files);
  if (browser) check_output_unless_stdout(inputs, o.pdf, "the PDF");
  // Without --pdf the HTML is written; with --pdf alone only the PDF; with --pdf and -o both.
  const bool html_out = o.pdf.empty() || o.html_given;
  if (html_out) check_output_unless_stdout(inputs, o.output, "the page");
  const std::vector<std::string> labels = input_labels(files);
  // One slot for each input, sized before the workers start: each call of work touches only its
  // own index and the vectors never grow, so the slots need no lock.
  std::vector<std::optional<Alternative>> all(files.size());
  std::vector<std::string> errors(files.size());
  std::vector<Units> written_in(files.size(), Units::Customary);
  // Runs on a worker and returns true when the problem failed. An exception ends here as text in
  // errors[i], so one unreadable file does not stop the others.
  auto work = [&](std::size_t i) -> bool {
    try {
      Loaded l = load_problem(files[i]);
      // The problem and the note are moved out of l here; the lines below take only its other
      // fields.
      all[i] = evaluate(files[i].string(), std::move(l.problem), std::move(l.note));
      all[i]->label = labels[i];
      all[i]->count = l.count;
      all[i]->sha256 = std::move(l.sha256);
      all[i]->section = l.section;
      written_in[i] = l.units;
      all[i]->axles = std::move(l.axles);
      return all[i]->result.status != engine::Status::Ok;
    } catch (const std::exception& e) {
      errors[i] = e.what();
      return true;
    }
  };
  std::vector<Alternative> page;
  std::size_t failed = 0;
  bool unreadable = false;
  // Takes finished problems one at a time from the pool, so page, failed and unreadable are
  // changed here and not in work.
  auto consume = [&](std::size_t i) {
    // Has to come before all[i] is used: when loading threw, that slot holds nothing.
    if (!errors[i].empty()) {
      say_error("tolvan report", errors[i]);
      unreadable = true;
      return;
    }
    // A problem that was read but not solved is reported and counted, yet still goes on the page
    // with its result.
    if (all[i]->result.status != engine::Status::Ok) {
      ++failed;
      say_error("tolvan report", files[i].string() + ": " +
                                     (all[i]->result.status == engine::Status::ReadFailure ? "read failure"
                                                                                            : "design failure"));
    }
    page.push_back(std::move(*all[i]));
    // Moving from the value leaves the optional engaged; the reset destroys what remains of it.
    all[i].reset();
  };
  PoolOptions po;
  po.threads = o.threads;
  po.progress = !o.quiet;
  const PoolSummary s = run_pool(files.size(), po, work, consume);
  // Problems with a read or design failure are in page too, so it is empty only when none was
  // consumed as a readable problem.
  if (page.empty())
    throw std::runtime_error(s.interrupted ? "stopped by Ctrl-C before a problem was done: no page written"
                                           : "no input could be read as a problem: no page written");
  // The page in the units the problems are written in, unless asked for.
  std::vector<Units> read_in;  // of the problems that read (a page leaves the others out)
  for (std::size_t i = 0; i < files.size(); ++i)
    if (errors[i].empty()) read_in.push_back(written_in[i]);
  const Units units = o.units_given ? asked : units_of_results(read_in);
  // The step can be settled only now, as its default and its limit depend on the units of the
  // page.
  const double step = o.step_given ? o.step : default_step(units);
  // A step of 20 passes in SI, where the limit is 300, and is refused in customary units, where it
  // is 12. Written as !(step > 0), the test also refuses NaN, which step <= 0 would let through.
  if (units == Units::SI ? !(step > 0) || step > 300 : !(step > 0) || step > 12)
    throw std::runtime_error(units == Units::SI ? "--round takes a step over 0 and up to 300 mm in SI"
                                                : "--round takes a step over 0 and up to 12 in.");
  const std::string html =
      page_html(page, {.step = step, .date = today(), .units = units, .appendix = o.appendix});
  if (html_out) write_result(inputs, o.output, html, "the page");
  if (browser) {
    // The paper goes into the printed copy's page style alone; the HTML page keeps the reader's.
    std::string printed = html;
    // Put at the end of the first style block, the rule comes after the page's own @page rules
    // there and so wins over an equal one. With no style block the copy is printed unchanged.
    const std::size_t style_end = printed.find("</style>");
    if (style_end != std::string::npos)
      printed.insert(style_end, "@page { size: " + std::string(o.paper == "a4" || o.paper == "A4" ? "A4" : "letter") +
                                    " portrait; }\n");
    // Printed after the HTML is written, so a failure in printing leaves the HTML page in place.
    write_result(inputs, o.pdf, print_pdf(*browser, printed), "the PDF");
  }
  // The gravest outcome decides the status: an interruption comes before an unreadable input, and
  // that before a failed problem. One unreadable file and one design failure together give
  // Failure, not ProblemFailed.
  if (s.interrupted) {
    std::fprintf(stderr, "tolvan report: stopped by Ctrl-C: the page holds the %zu of %zu problems done\n",
                 s.done, files.size());
    return Exit::Interrupted;
  }
  if (unreadable) return Exit::Failure;
  return failed > 0 ? Exit::ProblemFailed : Exit::Ok;
}

}  // namespace

// The options write into opts during parsing, and the callback runs after this function has
// returned; the shared pointer copied into the callback keeps the struct alive until then.
void add_report(CLI::App& app, ExitStatus& status) {
  auto opts = std::make_shared<ReportOptions>();
  auto* cmd = app.add_subcommand(
      "report", "The page an engineer signs, for one or more problems, in HTML or printed to PDF: every input, the "
                "results, the findings, the cross-section to scale, the serviceability and costs over time and a "
                "signature block; several problems are compared first");
  cmd->add_option("INPUT", opts->inputs,
                  "Input data files (fixed columns) or .toml problems; a folder stands for its *.DAT, *.dat and "
                  "*.toml files and those of the folders inside it")
      ->required();
  auto* out = cmd->add_option("-o,--output", opts->output, "The page (- for standard output)")->capture_default_str();
  cmd->add_option("--pdf", opts->pdf,
                  "Also print the page to this PDF file (one page a problem, on the paper of --paper), through a "
                  "headless Chromium; with --pdf the HTML page is written only when -o is given");
  cmd->add_option("--browser", opts->browser,
                  "The Chromium to print with (a path or a name on PATH); otherwise TOLVAN_BROWSER, then chromium "
                  "or chromium-browser on PATH");
  // Case is ignored in the match, and report() tests for both a4 and A4; any other accepted
  // spelling is letter.
  cmd->add_option("--paper", opts->paper, "The paper of --pdf: a4 or letter (portrait)")
      ->check(CLI::IsMember({"a4", "letter"}, CLI::ignore_case))
      ->capture_default_str();
  // No default is captured for the help, since it depends on the units; the text gives both.
  auto* round = cmd->add_option("--round", opts->step,
                                "The step the thicknesses to build are rounded up to in the results table, a "
                                "suggestion: 0.5 in. by default, 10 mm in SI (given in mm then)");
  auto* units = add_units_option(
      cmd, opts->units,
      "The units of the page (its inputs, pictures and results): customary or si (mm, MPa, $/m²; each figure the "
      "customary one converted, never a separate design); by default SI when every problem is a TOML problem "
      "written in SI (units = \"SI\"), else customary");
  cmd->add_flag("--appendix", opts->appendix,
                "Print the report of TOLVAN1A (TOLVAN1P.DAT) of each problem after its page, as an appendix");
  add_pool_options(cmd, opts->threads, opts->quiet);
  cmd->footer(
      "The page holds everything it shows (inline SVG and CSS, no script, nothing fetched) and prints on A4 or "
      "Letter, one page a problem and one more for the comparison, each page naming the program, the input file "
      "and its SHA-256 and the units. A problem that fails is on the page with its failure message.\n" +
      exit_statuses({{Exit::Ok, "every problem solved"},
                     {Exit::ProblemFailed, "some problem had a read or design failure (the page is written)"},
                     {Exit::Failure, "a usage or file error (an input that cannot be read at all is left off the page)"},
                     {Exit::Interrupted, "stopped by Ctrl-C after the problems under way (the page holds those done)"}}));
  // The counts are known only once the command line is parsed, so the flags are set here, just
  // before report() reads them.
  on_run(cmd, status, [opts, out, round, units] {
    opts->html_given = out->count() > 0;
    opts->step_given = round->count() > 0;
    opts->units_given = units->count() > 0;
    return report(*opts);
  });
}

}  // namespace tolvan::app
