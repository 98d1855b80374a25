// tolvan sweep through the built program: grid variants against TOLVAN1A on
// the input file edited in those columns, values that do not fit refused
// before anything is solved, the Monte Carlo the same for every thread count
// and seed, alternatives with common draws, the distributions' quantiles and
// the columns of the files written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <random>
#include <regex>

#include "app/operations/grid.h"
#include "app/operations/montecarlo.h"
#include "app/core/table.h"
#include "app/xml_check.h"
#include "app/companion_support.h"
#include "support/run_program.h"

namespace tolvan::testing {
namespace {

namespace fs = std::filesystem;
using engine::NamedInput;

std::vector<std::string> tail(const std::vector<std::string>& v, std::size_t from) {
  return {v.begin() + static_cast<std::ptrdiff_t>(from), v.end()};
}

// A row of `tolvan run`'s table without the columns of its own after the
// results (the section's cost and the manifest), which a sweep's rows do
// not have.
std::vector<std::string> result_part(const std::vector<std::string>& run_row) {
  const std::size_t own = app::run_header(app::Units::Customary).size() - app::result_header().size();
  return {run_row.begin(), run_row.end() - static_cast<std::ptrdiff_t>(std::min(own, run_row.size()))};
}

// The text with `value` written into the input's columns the way a user
// edits the file: the field right-justified in its columns of its record.
std::string edited(const std::string& text, const engine::Problem& p, const NamedInput& n, double value) {
  const auto field = engine::field_text(n, value);
  EXPECT_TRUE(field) << n.name << " " << value;
  auto recs = split_records(text);
  const auto rec = static_cast<std::size_t>(p.record_of(n) - 1);
  std::string& r = recs.at(rec);
  const auto first = static_cast<std::size_t>(n.first_column - 1);
  if (r.size() < first + static_cast<std::size_t>(n.width)) r.resize(first + static_cast<std::size_t>(n.width), ' ');
  r.replace(first, static_cast<std::size_t>(n.width), *field);
  return join_records(recs);
}

// Whether the record holds the whole field (padding a short line with
// blanks would turn a number its end cuts short into another).
bool holds(const engine::Problem& p, const NamedInput& n) {
  const auto recs = split_records(p.text());
  const int rec = p.record_of(n);
  return rec > 0 && static_cast<int>(recs.at(static_cast<std::size_t>(rec - 1)).size()) >= n.first_column + n.width - 1;
}

// A sweep row's cells without the note that names a varied input the
// variant does not read (the edited file simply leaves that field be).
std::vector<std::string> without_skipped_note(std::vector<std::string> row) {
  static const std::regex note("(; )?not part of this variant, not read: [^;]*");
  for (std::string& c : row) {
    c = std::regex_replace(c, note, "");
    if (c.rfind("; ", 0) == 0) c.erase(0, 2);
  }
  return row;
}


// One grid case: the problem, the --vary options and, for every variant in
// grid order, the input file as a user would edit it.
struct Case {
  std::string name, text;
  std::vector<std::string> vary;
  std::vector<std::string> variants;
};

std::string list(const std::vector<double>& values) {
  std::string s;
  for (double v : values) {
    if (!s.empty()) s += ',';
    s += app::number_text(v);
  }
  return s;
}

double draw(const NamedInput& n, std::mt19937& rng) {
  double v = std::uniform_real_distribution<double>(n.typical_low, n.typical_high)(rng);
  if (n.kind == engine::Kind::Integer) return std::round(v);
  return rng() % 2 ? std::round(v * 100) / 100 : v;  // two decimals, else as many as fit
}

// Grid cases over random problems of every shape: one random field each
// (periods included, which change the shape), every fourth with a second
// field, every fifth with the RMOD factor.
std::vector<Case> grid_cases(std::size_t count, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Case> out;
  for (const auto& [name, text] : random_problems(count, seed)) {
    const engine::Problem p = engine::Problem::read(text, name);
    if (!p.ok()) continue;
    std::vector<const NamedInput*> open;
    for (const NamedInput& n : engine::named_inputs())
      if ((n.kind == engine::Kind::Real || n.kind == engine::Kind::Integer) && n.typical_high > n.typical_low &&
          holds(p, n) && std::string_view(n.name).substr(0, 4) != "RMOD")
        open.push_back(&n);
    Case c{name, text, {}, {}};
    const bool factor = out.size() % 5 == 4;
    const std::size_t fields = !factor && out.size() % 4 == 3 ? 2 : 1;
    std::vector<const NamedInput*> picked;
    std::vector<std::vector<double>> values;
    while (picked.size() < fields) {
      const NamedInput* n = open[rng() % open.size()];
      if (std::find(picked.begin(), picked.end(), n) != picked.end()) continue;
      picked.push_back(n);
      std::vector<double> v;
      for (int k = 0; k < (fields == 2 ? 2 : 3); ++k) v.push_back(draw(*n, rng));
      values.push_back(v);
      c.vary.push_back(std::string(n->name) + "=" + list(v));
    }
    std::vector<double> factors;
    if (factor) {
      factors = {0.5 + (rng() % 100) / 100.0, 1.25};
      c.vary.push_back("RMOD=" + list(factors));
    }
    // Every combination, the first option outermost.
    std::vector<std::size_t> sizes;
    for (const auto& v : values) sizes.push_back(v.size());
    if (factor) sizes.push_back(factors.size());
    std::size_t total = 1;
    for (std::size_t s : sizes) total *= s;
    for (std::size_t i = 0; i < total; ++i) {
      std::vector<std::size_t> idx(sizes.size());
      for (std::size_t k = sizes.size(), r = i; k-- > 0;) idx[k] = r % sizes[k], r /= sizes[k];
      engine::Problem q = p;
      std::string t = text;
      for (std::size_t k = 0; k < picked.size(); ++k) {
        // An input of a record the edited shape no longer reads is left as
        // it stands (an overlay's field after the period was lengthened).
        if (q.record_of(*picked[k]) == 0 || !holds(q, *picked[k])) continue;
        t = edited(t, q, *picked[k], values[k][idx[k]]);
        q = engine::Problem::read(t, name);
      }
      if (factor) {
        for (int s = 1; s <= 24; ++s) {
          const NamedInput& m = *engine::find_input("RMOD(" + std::to_string(s) + ")");
          const double base = p.value(m.name);
          if (base == 0) break;
          t = edited(t, q, m, factors[idx.back()] * base);
        }
      }
      c.variants.push_back(t);
    }
    out.push_back(std::move(c));
  }
  return out;
}

TEST(Sweep, GridVariantsAreWhatTolvan1aGivesOnTheEditedFile) {
  Scratch s;
  const auto cases = grid_cases(30, 2024);
  ASSERT_GE(cases.size(), 25u);
  // Every variant's edited file, run by `tolvan run` in one go; its files are
  // compared with TOLVAN1A's below, its rows with the sweep's.
  std::vector<std::string> run_args = {"run", "-o", "edited", "-j", "4"};
  for (std::size_t c = 0; c < cases.size(); ++c)
    for (std::size_t v = 0; v < cases[c].variants.size(); ++v) {
      const std::string f = "in/C" + std::to_string(c) + "V" + std::to_string(v) + ".DAT";
      spit(s / f, cases[c].variants[v]);
      run_args.push_back(f);
    }
  const Tolvan run = tolvan(s.dir(), run_args);
  ASSERT_TRUE(run.status == 0 || run.status == 2) << run.err;
  const auto run_rows = read_csv(s / "edited/results.csv");

  std::size_t row = 1, compared_with_tolvan1a = 0, failed = 0;
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const Case& k = cases[c];
    SCOPED_TRACE(k.name + " " + ::testing::PrintToString(k.vary));
    spit(s / k.name, k.text);
    std::vector<std::string> args = {"sweep", k.name, "-o", "sweep" + std::to_string(c), "-j", "3", "-q"};
    for (const std::string& v : k.vary) args.insert(args.end(), {"--vary", v});
    const Tolvan t = tolvan(s.dir(), args);
    ASSERT_TRUE(t.status == 0 || t.status == 2) << t.err;
    const auto rows = read_csv(s / ("sweep" + std::to_string(c)) / "sweep.csv");
    ASSERT_EQ(rows.size(), k.variants.size() + 1);
    for (std::size_t v = 0; v < k.variants.size(); ++v, ++row) {
      SCOPED_TRACE("variant " + std::to_string(v));
      // After the varied inputs and the input column, the row is the one
      // `tolvan run` writes for the edited file.
      EXPECT_EQ(without_skipped_note(tail(rows[v + 1], k.vary.size() + 1)), result_part(tail(run_rows.at(row), 1)));
      if (rows[v + 1][k.vary.size() + 3] != "ok") ++failed;
      if ((row + c) % 4 == 0) {
        const std::string name = "C" + std::to_string(c) + "V" + std::to_string(v);
        expect_same_as_tolvan1a(s / "edited" / name, tolvan1a(name + ".DAT", k.variants[v]));
        ++compared_with_tolvan1a;
      }
    }
  }
  EXPECT_EQ(row, run_rows.size());
  EXPECT_GE(compared_with_tolvan1a, 15u);
  EXPECT_LT(failed, row / 2);
}

TEST(Sweep, AFailedVariantKeepsItsRowAndIsMarkedOnTheChart) {
  Scratch s;
  const fs::path in = fs::path(TOLVAN_EXAMPLES) / "rigid-overlay/RIGIDOV.DAT";
  const Tolvan t = tolvan(s.dir(), {"sweep", in.string(), "--vary", "RELIAB=90,99,100", "-o", "out", "-q"});
  EXPECT_EQ(t.status, 2) << t.err;
  const auto rows = read_csv(s / "out/sweep.csv");
  ASSERT_EQ(rows.size(), 4u);
  std::vector<std::string> header = {"RELIAB (percent)"};
  for (const auto& h : app::result_header()) header.push_back(h);
  EXPECT_EQ(rows[0], header);
  EXPECT_EQ(rows[1][0], "90");
  EXPECT_EQ(rows[3][0], "100");
  EXPECT_EQ(rows[2][4], "ok");
  EXPECT_EQ(rows[3][4], "design failure");
  EXPECT_NE(rows[3][5].find("ZRCALC"), std::string::npos) << rows[3][5];
  EXPECT_NE(rows[3][5].find("RELIAB"), std::string::npos) << rows[3][5];
  const std::string svg = slurp(s / "out/sweep.svg");
  EXPECT_EQ(test::xml_problem(svg), "");
  EXPECT_NE(svg.find("Designed thicknesses against RELIAB"), std::string::npos);
  EXPECT_NE(svg.find("Total net present value against RELIAB"), std::string::npos);
  EXPECT_NE(svg.find("thickness (in.)"), std::string::npos);
  EXPECT_NE(svg.find("total net present value ($/SY)"), std::string::npos);
  EXPECT_NE(svg.find("failed"), std::string::npos);
}

TEST(Sweep, TwoInputsGiveTheFullGridAndAHeatMap) {
  Scratch s;
  const fs::path in = fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT";
  const Tolvan t =
      tolvan(s.dir(), {"sweep", in.string(), "--vary", "RELIAB=85:95:3", "--vary", "RMOD=0.5:1.5:5", "-o", "out"});
  ASSERT_EQ(t.status, 0) << t.err;
  const auto rows = read_csv(s / "out/sweep.csv");
  ASSERT_EQ(rows.size(), 16u);
  EXPECT_EQ(rows[0][0], "RELIAB (percent)");
  EXPECT_EQ(rows[0][1], "RMOD factor");
  // The first input outermost, the range's ends exactly as given.
  const std::vector<std::string> reliab = {"85", "90", "95"}, factor = {"0.5", "0.75", "1", "1.25", "1.5"};
  for (std::size_t i = 0; i < 15; ++i) {
    EXPECT_EQ(rows[i + 1][0], reliab[i / 5]);
    EXPECT_EQ(rows[i + 1][1], factor[i % 5]);
  }
  // A stronger roadbed, a thinner pavement at the same reliability.
  EXPECT_GT(std::stof(rows[1].back()), std::stof(rows[5].back()));
  const std::string svg = slurp(s / "out/sweep.svg");
  EXPECT_EQ(test::xml_problem(svg), "");
  EXPECT_NE(svg.find("layer 1 (ASPH CONC) thickness (in.)"), std::string::npos);
  EXPECT_NE(svg.find("total net present value ($/SY)"), std::string::npos);
}

TEST(Sweep, RefusesWhatCannotBeSweptBeforeSolvingAnything) {
  struct Bad {
    std::vector<std::string> args;
    std::vector<std::string> said;  // every one in the message
  };
  const std::string flex = (fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT").string();
  const std::vector<Bad> bad = {
      {{"--vary", "NLANES=1,2.5,3.5"}, {"NLANES = 2.5", "NLANES = 3.5", "columns 11-15", "whole number"}},
      {{"--vary", "NLANES=2,123456"}, {"NLANES = 123456", "does not fit"}},
      {{"--vary", "RELIAB=90,1e-100"}, {"RELIAB = 1e-100", "does not fit"}},
      {{"--vary", "RMOD=0:1:3"}, {"RMOD factor 0", "not positive"}},
      {{"--vary", "RMOD=1e-99,1"}, {"RMOD factor 1e-99", "RMOD(1)", "does not fit"}},
      {{"--vary", "SC=500:700:3"}, {"SC", "not part of this problem"}},
      {{"--vary", "LAYDES(1)=1,2"}, {"LAYDES(1)", "text or code"}},
      {{"--vary", "NOSUCH=1,2"}, {"no input named NOSUCH"}},
      {{"--vary", "RELIAB=90:99"}, {"FROM:TO:COUNT"}},
      {{"--vary", "RELIAB=90,x"}, {"\"x\" is not a number"}},
      {{"--vary", "RELIAB=1,2", "--vary", "reliab=3"}, {"RELIAB is given twice"}},
      {{"--vary", "RMOD=1,2", "--vary", "RMOD(3)=3"}, {"RMOD", "RMOD(3)"}},
      {{"--vary", "RELIAB=1", "--vary", "ESAL0=1", "--vary", "GROWTH=1"}, {"at most two --vary"}},
      {{"--samples", "10", "--dist", "RELIAB=normal(90,0)"}, {"standard deviation must be positive"}},
      {{"--samples", "10", "--dist", "RELIAB=triangular(90,80,95)"}, {"lo <= mode <= hi"}},
      {{"--samples", "10", "--dist", "RELIAB=weibull(1,2)"}, {"triangular(lo,mode,hi)"}},
      {{"--samples", "10", "--dist", "RELIAB=uniform(1,2,3)"}, {"uniform takes 2 numbers"}},
      {{"--samples", "10"}, {"at least one --dist"}},
      {{}, {"give --vary"}},
      {{"--vary", "RELIAB=80:90:3", "--samples", "10", "--dist", "ESAL0=uniform(1,2)"}, {"not both"}},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(::testing::PrintToString(b.args));
    Scratch s;
    std::vector<std::string> args = {"sweep", flex, "-o", "out"};
    args.insert(args.end(), b.args.begin(), b.args.end());
    const Tolvan t = tolvan(s.dir(), args);
    EXPECT_EQ(t.status, 1);
    for (const std::string& w : b.said) EXPECT_NE(t.err.find(w), std::string::npos) << w << " not in: " << t.err;
    EXPECT_FALSE(fs::exists(s / "out")) << "refused, yet something was written";
  }
}

// The files of a Monte Carlo run.
struct MonteCarlo {
  int status = -1;
  std::string err, samples, summary, histogram;
};

MonteCarlo monte_carlo(const Scratch& s, const std::vector<std::string>& inputs, const std::vector<std::string>& rest,
                       const std::string& dir) {
  std::vector<std::string> args = {"sweep"};
  args.insert(args.end(), inputs.begin(), inputs.end());
  args.insert(args.end(), rest.begin(), rest.end());
  args.insert(args.end(), {"-o", dir, "-q"});
  const Tolvan t = tolvan(s.dir(), args);
  return {t.status, t.err, slurp(s / dir / "samples.csv"), slurp(s / dir / "summary.csv"),
          slurp(s / dir / "histogram.svg")};
}

TEST(SweepMonteCarlo, TheSameForEveryThreadCountAndEveryRunWithOneSeed) {
  Scratch s;
  const std::string in = (fs::path(TOLVAN_EXAMPLES) / "flexible-overlay/FLEXOV.DAT").string();
  const std::vector<std::string> dists = {"--samples", "400",
                                          "--dist",    "RELIAB=normal(95,3)",  // some draws reach 100: failures
                                          "--dist",    "ESAL0=lognormal(500000,0.3)",
                                          "--dist",    "RMOD=triangular(0.7,1,1.2)",
                                          "--dist",    "DISRAT=uniform(2,6)"};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> v = dists;
    v.insert(v.end(), extra.begin(), extra.end());
    return v;
  };
  const MonteCarlo one = monte_carlo(s, {in}, with({"--seed", "7", "-j", "1"}), "one");
  const MonteCarlo four = monte_carlo(s, {in}, with({"--seed", "7", "-j", "4"}), "four");
  const MonteCarlo again = monte_carlo(s, {in}, with({"--seed", "7", "-j", "4"}), "again");
  const MonteCarlo other = monte_carlo(s, {in}, with({"--seed", "8", "-j", "4"}), "other");
  ASSERT_EQ(one.status, 2) << one.err;  // the failed draws
  EXPECT_EQ(four.status, 2);
  EXPECT_EQ(one.samples, four.samples);
  EXPECT_EQ(one.summary, four.summary);
  EXPECT_EQ(one.histogram, four.histogram);
  EXPECT_EQ(four.samples, again.samples);
  EXPECT_EQ(four.summary, again.summary);
  EXPECT_NE(four.samples, other.samples);
  EXPECT_EQ(lines_of(one.samples).size(), 401u);
}

TEST(SweepMonteCarlo, CtrlCStopsAndKeepsTheSamplesDone) {
  Scratch s;
  const std::string in = (fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT").string();
  const fs::path samples = s / "mc/samples.csv";
  const std::string args[] = {TOLVAN_APP_EXE, "sweep", in, "--samples", "5000000", "--dist",
                              "ESAL0=lognormal(1000000,0.3)", "-j", "2", "-q", "-o", (s / "mc").string()};
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // Once rows reach the file the handler is in place: then the interrupt.
  // The table grows under its temporary name until the end of the run.
  const fs::path growing = s / ("mc/.samples.csv." + std::to_string(pid) + ".part");
  for (int i = 0; i < 6000 && (!fs::exists(growing) || fs::file_size(growing) < (1u << 20)); ++i) ::usleep(10000);
  ::kill(pid, SIGINT);
  int raw = 0;
  ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
  ASSERT_TRUE(WIFEXITED(raw)) << "ended by a signal";
  EXPECT_EQ(WEXITSTATUS(raw), 130);
  // The rows done, whole and in order, and a summary of exactly those.
  const auto rows = lines_of(slurp(samples));
  ASSERT_GT(rows.size(), 1u);
  EXPECT_LT(rows.size(), 5000001u);
  for (std::size_t i = 1; i < rows.size(); ++i) ASSERT_EQ(csv_cells(rows[i])[0], std::to_string(i));
  const auto summary = read_csv(s / "mc/summary.csv");
  ASSERT_GT(summary.size(), 1u);
  EXPECT_EQ(summary[1][2], std::to_string(rows.size() - 1));
  EXPECT_EQ(test::xml_problem(slurp(s / "mc/histogram.svg")), "");
}

TEST(SweepMonteCarlo, SamplesAreTheDrawsRoundedToTheirColumnsAndSolvedAsTolvan1aWould) {
  Scratch s;
  const fs::path in = fs::path(TOLVAN_EXAMPLES) / "flexible-overlay/FLEXOV.DAT";
  const MonteCarlo mc = monte_carlo(
      s, {in.string()},
      {"--samples", "200", "--seed", "3", "--dist", "RELIAB=uniform(80,95)", "--dist", "GROWTH=normal(2,0.5)"}, "mc");
  ASSERT_EQ(mc.status, 0) << mc.err;
  const auto rows = read_csv(s / "mc/samples.csv");
  ASSERT_EQ(rows.size(), 201u);
  std::vector<std::string> header = {"sample", "RELIAB (percent)", "GROWTH (percent)"};
  for (const auto& h : app::result_header()) header.push_back(h);
  EXPECT_EQ(rows[0], header);

  const std::string text = slurp(in);
  const engine::Problem base = engine::Problem::read(text, "FLEXOV.DAT");
  std::vector<std::string> run_args = {"run", "-o", "edited"};
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][0], std::to_string(i));
    const double reliab = std::stod(rows[i][1]), growth = std::stod(rows[i][2]);
    EXPECT_TRUE(reliab >= 80 && reliab <= 95) << reliab;
    // RELIAB in F5.0 and GROWTH in F5.0: as the columns hold them, never
    // more digits than fit.
    EXPECT_EQ(static_cast<float>(reliab), static_cast<float>(std::round(reliab * 100) / 100)) << rows[i][1];
    if (i % 20 == 0) {
      std::string t = edited(text, base, *engine::find_input("RELIAB"), reliab);
      t = edited(t, base, *engine::find_input("GROWTH"), growth);
      const std::string f = "in/S" + std::to_string(i) + ".DAT";
      spit(s / f, t);
      run_args.push_back(f);
    }
  }
  const Tolvan run = tolvan(s.dir(), run_args);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto run_rows = read_csv(s / "edited/results.csv");
  for (std::size_t k = 1; k < run_rows.size(); ++k) {
    const std::size_t i = 20 * k;
    SCOPED_TRACE("sample " + std::to_string(i));
    EXPECT_EQ(tail(rows[i], 4), result_part(tail(run_rows[k], 1)));
    if (k % 3 == 1) {
      const std::string t = slurp(s / ("in/S" + std::to_string(i) + ".DAT"));
      expect_same_as_tolvan1a(s / ("edited/S" + std::to_string(i)), tolvan1a("S" + std::to_string(i) + ".DAT", t));
    }
  }
}

TEST(SweepMonteCarlo, SummaryColumnsFailuresAndAlternativesWithCommonDraws) {
  Scratch s;
  const std::string flex = (fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT").string();
  const std::string rigid = (fs::path(TOLVAN_EXAMPLES) / "rigid/RIGID.DAT").string();
  const std::vector<std::string> rest = {"--samples", "300", "--dist", "ESAL0=lognormal(1000000,0.4)", "--dist",
                                         "SC=normal(650,50)",  // the rigid design's alone
                                         "--dist", "RELIAB=normal(98,1.5)", "-j", "3"};
  const MonteCarlo mc = monte_carlo(s, {flex, rigid}, rest, "alt");
  ASSERT_EQ(mc.status, 2) << mc.err;  // RELIAB drawn at 100 and above fails
  const auto samples = read_csv(s / "alt/samples.csv");
  ASSERT_EQ(samples.size(), 601u);  // one row a sample and alternative
  for (std::size_t i = 1; i + 1 < samples.size(); i += 2) {
    EXPECT_EQ(samples[i][0], samples[i + 1][0]);
    EXPECT_EQ(samples[i][1], samples[i + 1][1]);  // the same ESAL0
    EXPECT_EQ(samples[i][2], "");                 // no SC for the flexible design
    EXPECT_NE(samples[i + 1][2], "");
    EXPECT_EQ(samples[i][3], samples[i + 1][3]);  // the same RELIAB
    EXPECT_EQ(samples[i][4], flex);
    EXPECT_EQ(samples[i + 1][4], rigid);
  }

  const auto summary = read_csv(s / "alt/summary.csv");
  const std::vector<std::string> header = {"input",
                                           "output",
                                           "samples with a value",
                                           "mean",
                                           "standard deviation",
                                           "5th percentile",
                                           "50th percentile",
                                           "95th percentile",
                                           "failed (share)",
                                           "read failure (share)",
                                           "design failure (share)",
                                           "value does not fit (share)",
                                           "lowest total net present value (probability)",
                                           "acceptable (share)",
                                           "unacceptable (share)"};
  ASSERT_EQ(summary.at(0), header);
  std::map<std::string, std::map<std::string, std::vector<std::string>>> by;
  for (std::size_t i = 1; i < summary.size(); ++i) by[summary[i][0]][summary[i][1]] = summary[i];
  ASSERT_EQ(by.size(), 3u);  // the two and the samples where neither is acceptable
  double probability = std::stod(by["(no alternative acceptable)"]["total net present value ($/SY)"][12]);
  for (const std::string& alt : {flex, rigid}) {
    SCOPED_TRACE(alt);
    const auto& rows = by[alt];
    ASSERT_TRUE(rows.count("total net present value ($/SY)"));
    const auto& tnpv = rows.at("total net present value ($/SY)");
    const double mean = std::stod(tnpv[3]), p5 = std::stod(tnpv[5]), p50 = std::stod(tnpv[6]), p95 = std::stod(tnpv[7]);
    EXPECT_TRUE(p5 < p50 && p50 < p95 && p5 < mean && mean < p95);
    // The failures are the draws of RELIAB at 100 or above, the same for both.
    const double failed = std::stod(tnpv[8]);
    EXPECT_GT(failed, 0.01);
    EXPECT_EQ(tnpv[8], tnpv[10]);
    EXPECT_EQ(tnpv[9], "0");
    EXPECT_EQ(std::stoul(tnpv[2]), static_cast<unsigned long>(std::lround(300 * (1 - failed))));
    probability += std::stod(tnpv[12]);
    EXPECT_EQ(rows.count("first overlay construction ($/SY)"), 0u);  // neither has an overlay
  }
  EXPECT_EQ(by[flex].count("SC (psi) as drawn and stored"), 0u);
  EXPECT_EQ(by[rigid].count("SC (psi) as drawn and stored"), 1u);
  EXPECT_EQ(by[flex].count("layer1 thickness (in.)"), 1u);
  EXPECT_EQ(by[rigid].count("slab thickness (in.)"), 1u);
  // Every sample where either design is acceptable names one lowest; a
  // draw that fails both names none, and the shares add to one.
  EXPECT_NEAR(probability, 1.0, 1e-9);
  EXPECT_NEAR(std::stod(by["(no alternative acceptable)"]["total net present value ($/SY)"][12]),
              std::stod(by[flex]["total net present value ($/SY)"][8]), 1e-9);
  EXPECT_EQ(test::xml_problem(mc.histogram), "");
  // The document, two charts an alternative and the difference of the second from the first.
  EXPECT_EQ(test::count_of(mc.histogram, "<svg"), 6u);
  EXPECT_NE(mc.histogram.find("the thickness that varies most"), std::string::npos);
  EXPECT_NE(mc.histogram.find("; the lowest cost in "), std::string::npos);
}

TEST(SweepMonteCarlo, DistributionsHaveTheirMeansAndPercentilesOnALargeDraw) {
  struct Expected {
    std::string option;
    double mean, sd, p5, p50, p95;
  };
  // Means, standard deviations and quantiles from the distributions'
  // formulas (lognormal: median e^(s^2/2), median sqrt((e^(s^2)-1)
  // e^(s^2)), median e^(+-1.6449 s); triangular: (a+b+c)/3 and the inverse
  // of its piecewise-quadratic distribution function).
  const std::vector<Expected> cases = {
      {"RELIAB=normal(90,3)", 90, 3, 90 - 3 * 1.6448536, 90, 90 + 3 * 1.6448536},
      {"ESAL0=lognormal(500000,0.3)", 500000 * std::exp(0.045), 500000 * std::sqrt((std::exp(0.09) - 1) * std::exp(0.09)),
       500000 * std::exp(-0.3 * 1.6448536), 500000, 500000 * std::exp(0.3 * 1.6448536)},
      {"DISRAT=uniform(2,6)", 4, 4 / std::sqrt(12.0), 2.2, 4, 5.8},
      {"GROWTH=triangular(0,1,4)", 5.0 / 3, std::sqrt((0 + 1 + 16 - 0 - 0 - 4) / 18.0), std::sqrt(0.05 * 4),
       4 - std::sqrt(0.5 * 4 * 3), 4 - std::sqrt(0.05 * 4 * 3)},
  };
  const std::size_t n = 200000;
  for (std::size_t j = 0; j < cases.size(); ++j) {
    const Expected& e = cases[j];
    SCOPED_TRACE(e.option);
    const app::Dist d = app::parse_dist(e.option);
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<float>(d.quantile(app::uniforms(11, i, cases.size())[j]));
    const app::Stats st = app::statistics(v);
    EXPECT_EQ(st.count, n);
    const double tol = 0.01 * e.sd;
    EXPECT_NEAR(st.mean, e.mean, 3 * e.sd / std::sqrt(double(n)) + tol);
    EXPECT_NEAR(st.sd, e.sd, 0.01 * e.sd);
    EXPECT_NEAR(st.p5, e.p5, 3 * tol);
    EXPECT_NEAR(st.p50, e.p50, 3 * tol);
    EXPECT_NEAR(st.p95, e.p95, 3 * tol);
  }
}

TEST(SweepMonteCarlo, DrawsDependOnTheSeedAndSampleAloneAndQuantilesAreExact) {
  // The uniform numbers of a sample do not depend on which samples were
  // drawn before it, lie strictly inside (0, 1) and differ between samples
  // and seeds.
  const auto a = app::uniforms(5, 12345, 4);
  EXPECT_EQ(a, app::uniforms(5, 12345, 4));
  EXPECT_EQ(std::vector<double>(a.begin(), a.begin() + 2), app::uniforms(5, 12345, 2));
  EXPECT_NE(a, app::uniforms(5, 12346, 4));
  EXPECT_NE(a, app::uniforms(6, 12345, 4));
  for (std::uint64_t i = 0; i < 10000; ++i)
    for (double u : app::uniforms(1, i, 3)) ASSERT_TRUE(u > 0 && u < 1) << u;
  // The standard normal quantile against tabled values.
  const std::pair<double, double> table[] = {{0.5, 0},
                                            {0.975, 1.959963984540054},
                                            {0.95, 1.6448536269514722},
                                            {0.001, -3.090232306167813},
                                            {1e-10, -6.361340902404056}};
  for (const auto& [p, z] : table) EXPECT_NEAR(app::normal_quantile(p), z, 1e-12 * std::max(1.0, std::fabs(z))) << p;
  // Percentiles interpolate between the order statistics.
  const app::Stats st = app::statistics({4, 1, NAN, 3, 2, 5});
  EXPECT_EQ(st.count, 5u);
  EXPECT_DOUBLE_EQ(st.mean, 3);
  EXPECT_DOUBLE_EQ(st.sd, std::sqrt(2.5));
  EXPECT_DOUBLE_EQ(st.p5, 1.2);
  EXPECT_DOUBLE_EQ(st.p50, 3);
  EXPECT_DOUBLE_EQ(st.p95, 4.8);
}

// The width and height of a PNG image from its header (0, 0 when it is none).
std::pair<unsigned, unsigned> png_size(const std::string& png) {
  if (png.size() < 24 || png.compare(1, 3, "PNG") != 0) return {0, 0};
  auto be = [&](std::size_t at) {
    unsigned v = 0;
    for (std::size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(png[at + k]);
    return v;
  };
  return {be(16), be(20)};
}

TEST(SweepPictures, TheChartsRenderInAHeadlessBrowser) {
  if (std::system("command -v chromium > /dev/null 2>&1") != 0) GTEST_SKIP() << "no chromium";
  Scratch s;
  const std::string flexov = (fs::path(TOLVAN_EXAMPLES) / "flexible-overlay/FLEXOV.DAT").string();
  ASSERT_EQ(tolvan(s.dir(), {"sweep", flexov, "--vary", "RELIAB=80:99:8", "-o", "line", "-q"}).status, 0);
  ASSERT_EQ(tolvan(s.dir(), {"sweep", flexov, "--vary", "RELIAB=80:99:4", "--vary", "RMOD=0.6:1.4:5", "-o", "heat",
                             "-q"})
                .status,
            0);
  ASSERT_EQ(tolvan(s.dir(), {"sweep", flexov, "--samples", "500", "--dist", "ESAL0=lognormal(500000,0.3)", "-o",
                             "mc", "-q"})
                .status,
            0);
  for (const char* svg : {"line/sweep.svg", "heat/sweep.svg", "mc/histogram.svg"}) {
    SCOPED_TRACE(svg);
    const std::string text = slurp(s / svg);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"re(<svg[^>]* width="(\d+)" height="(\d+)")re")));
    const std::string png = (s / (std::string(svg) + ".png")).string();
    const std::string cmd = "cd " + shell_quote(s.dir().string()) +
                            " && timeout 120 chromium --headless=new --no-sandbox --disable-gpu --hide-scrollbars "
                            "--user-data-dir=" + shell_quote((s / "profile").string()) + " --window-size=" +
                            m[1].str() + "," + m[2].str() + " --screenshot=" + shell_quote(png) + " " +
                            shell_quote("file://" + (s / svg).string()) + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string bytes = slurp(png);
    EXPECT_EQ(png_size(bytes), std::make_pair(static_cast<unsigned>(std::stoul(m[1].str())),
                                              static_cast<unsigned>(std::stoul(m[2].str()))));
    // A blank page of that size compresses to a few kilobytes; a drawn chart
    // with its text, lines and cells to far more.
    EXPECT_GT(bytes.size(), 20000u);
  }
}

}  // namespace
}  // namespace tolvan::testing
