// One question, one answer whichever door asks it: for each kind of study
// the files `tolvan sweep` and `tolvan optimise` write and the result of the
// server's job for the same request (its jobs run in process) hold the same
// rows, the same statistics and the same charts. (tests/python compares
// Python's tables with the same files.)
#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/companion_support.h"
#include "app/core/table.h"
#include "app/serve/jobs.h"

namespace fs = std::filesystem;
using nlohmann::json;
using tolvan::testing::Scratch;
using tolvan::testing::slurp;
using tolvan::testing::spit;

namespace {

// The fields of a CSV line as written, quotes and all.
std::vector<std::string> raw_fields(const std::string& line) {
  std::vector<std::string> v;
  std::string cell;
  bool quoted = false;
  for (char c : line) {
    // The quote is added to the cell as well as flipping the state, so the field keeps the
    // writer's quoting. A doubled quote inside a quoted field flips twice and leaves the state as
    // it was: "a""b,c" stays one field.
    if (c == '"') quoted = !quoted;
    // Only a comma outside quotes ends a field. std::exchange hands the cell over and leaves an
    // empty one for the next, so two commas in a row give an empty field.
    if (c == ',' && !quoted) v.push_back(std::exchange(cell, {}));
    else cell += c;
  }
  // No comma follows the last field, so it is added here. A line ending in a comma gets an empty
  // last field, and an empty line gives one empty field rather than none.
  v.push_back(cell);
  return v;
}

// A job's cell against the CSV field the command wrote for it: a text
// written as the command writes a text, a number that reads back to the
// same double, an empty cell as an empty field.
void expect_same_cell(const json& cell, const std::string& field, const std::string& where) {
  // A null must match nothing at all between the commas: a quoted empty text would arrive here as
  // two quote characters and fail.
  if (cell.is_null()) {
    EXPECT_EQ(field, "") << where;
  } else if (cell.is_string()) {
    // The field still has its quotes, so the job's text is put through the command's own quoting
    // instead of the field being unquoted. Wrong quoting therefore fails too, not only wrong text.
    EXPECT_EQ(tolvan::app::csv_field(cell.get<std::string>()), field) << where;
  } else {
    double v = 0;
    // from_chars takes no leading space or plus sign and ignores the locale. The pointer check
    // below demands that the whole field was read, so "12 mm" fails although 12 parses, and so
    // does an empty field where the job has a number.
    const auto r = std::from_chars(field.data(), field.data() + field.size(), v);
    ASSERT_TRUE(r.ec == std::errc() && r.ptr == field.data() + field.size()) << where << ": " << field;
    // Compared exactly, with no tolerance: a field written with too few digits to give the same
    // double back fails here.
    EXPECT_EQ(cell.get<double>(), v) << where << ": " << field;
  }
}

// Every line of a CSV file against the header and rows given.
void expect_same_table(const fs::path& csv, const json& columns, const json& rows, const std::string& what) {
  const std::vector<std::string> lines = tolvan::testing::lines_of(slurp(csv));
  // One line more than the rows, for the header. This and the two width checks are ASSERTs because
  // the loops after them index both sides by one side's size. They end only this helper: the
  // calling test goes on.
  ASSERT_EQ(lines.size(), rows.size() + 1) << what;
  const std::vector<std::string> header = raw_fields(lines[0]);
  ASSERT_EQ(header.size(), columns.size()) << what;
  // Header names go through the same quoting as text cells, since the header fields are kept raw
  // too.
  for (std::size_t c = 0; c < header.size(); ++c) EXPECT_EQ(tolvan::app::csv_field(columns[c]), header[c]) << what;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::vector<std::string> fields = raw_fields(lines[i + 1]);
    ASSERT_EQ(fields.size(), rows[i].size()) << what << " row " << i;
    for (std::size_t c = 0; c < fields.size(); ++c)
      expect_same_cell(rows[i][c], fields[c], what + " row " + std::to_string(i + 1) + " " + header[c]);
  }
}

// One study asked in both ways. The request must describe the same problem and options as the
// arguments, or the comparison means nothing. The test adds the output folder and -q to the
// arguments itself. `units` is what the job must report, whether the request names units or leaves
// them to the problem.
struct Door {
  std::string what;
  std::vector<std::string> args;  // of the command, in the folder, without -o
  json request;                   // of the job
  std::string table, chart;       // the files of the command
  std::string units = "customary";  // the job says it gave its result in them
};

// Polls until the job leaves "running", at most 1200 times 25 ms, or 30 s of waiting, and returns
// that last state whatever it is: the caller must check for "done". An id the jobs don't know
// gives a null value at once, and a timeout gives one with a failure recorded.
json finished(tolvan::app::serve::Jobs& jobs, const std::string& id) {
  for (int i = 0; i < 1200; ++i) {
    const std::optional<json> s = jobs.state(id, 0, 0);
    if (!s) return {};
    if ((*s)["state"] != "running") return *s;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ADD_FAILURE() << "job " << id << " still running after 30 s";
  return {};
}

// Every row of a finished job, a few pages at a time.
json all_rows(tolvan::app::serve::Jobs& jobs, const std::string& id, std::size_t count) {
  json rows = json::array();
  // The offset moves by the page size and the last page may be short: 120 rows come as 37, 37, 37
  // and 9. A count of zero asks for no page and returns an empty array.
  for (std::size_t at = 0; at < count; at += 37) {
    // Held by value, because the state it is taken from is a temporary that ends with this
    // statement. The id must belong to a finished job, as neither the optional nor the result is
    // checked here.
    const json page = (*jobs.state(id, at, 37))["result"]["rows"];
    // EXPECT, since ASSERT can't be used in a function that returns a value. A short page makes
    // the table too short, which the caller's comparison also reports.
    EXPECT_EQ(page.size(), std::min<std::size_t>(37, count - at));
    for (const json& r : page) rows.push_back(r);
  }
  return rows;
}

// Prepares the input files first, then the list of studies, then runs each study through the
// command and through the job and compares what they give. The order matters: the requests carry
// the text of the files, read while the list is being built.
TEST(Doors, TheCommandAndTheJobGiveTheSameRowsStatisticsAndCharts) {
  Scratch dir;
  const fs::path ex(TOLVAN_EXAMPLES);
  for (const char* f : {"flexible/FLEX.DAT", "rigid/RIGID.DAT", "flexible-overlay/FLEXOV.DAT"})
    spit(dir / fs::path(f).filename().string(), slurp(ex / f));
  // Converted to TOML so that the traffic line can be found and replaced by its key below.
  ASSERT_EQ(tolvan::testing::tolvan(dir.dir(), {"convert", "FLEX.DAT", "-o", "flex.toml"}).status, 0);
  std::string counted = slurp(dir / "flex.toml");
  const std::size_t at = counted.find("esal0 = ");
  ASSERT_NE(at, std::string::npos);
  // Replaces from the key up to, but not including, the line's newline, so the three new lines
  // take its place and the following line stays separate.
  counted.replace(at, counted.find('\n', at) - at, "aadt = 8000\ntruck_percent = 15\ntruck_factor = 1.1");
  spit(dir / "count.toml", counted);
  ASSERT_EQ(tolvan::testing::tolvan(dir.dir(), {"convert", "FLEX.DAT", "-o", "si.toml", "--units", "si"}).status, 0);
  // Without "units": the job's results in those the problem is written in,
  // as the command's without --units.
  const json si = {{"name", "si.toml"}, {"problem", slurp(dir / "si.toml")}};
  // The flexible and the rigid example with axle groups in place of esal0.
  const std::string groups =
      "\n[[traffic.axles]]\ntype = \"single\"\nload = 12.0\nper_day = 800\n"
      "[[traffic.axles]]\ntype = \"single\"\nload = 18\nper_day = 300\n"
      "[[traffic.axles]]\ntype = \"tandem\"\nload = 34.0\nper_day = 600\n"
      "[[traffic.axles]]\ntype = \"tridem\"\nload = 45.0\nper_day = 50\n";
  ASSERT_EQ(tolvan::testing::tolvan(dir.dir(), {"convert", "RIGID.DAT", "-o", "rigid.toml"}).status, 0);
  json axle_problems = json::array();
  for (const char* f : {"flex.toml", "rigid.toml"}) {
    std::string text = slurp(dir / f);
    const std::size_t e = text.find("esal0 = ");
    ASSERT_NE(e, std::string::npos);
    // The daily trucks take the place of esal0 where it stood, while the axle groups go at the
    // very end of the text: in TOML, keys after a [[traffic.axles]] header belong to that group,
    // so anything following them would be read as part of the last one.
    text.replace(e, text.find('\n', e) - e, "trucks_per_day = 1000");
    const std::string name = std::string("axles-") + f;
    // The file for the command and the problem in the request are the same string, so both start
    // from identical input.
    spit(dir / name, text + groups);
    axle_problems.push_back({{"name", name}, {"problem", text + groups}});
  }

  // Requests for the fixed-format examples, each file's text under the name the command gets as
  // its argument. The files are read when this is called, so they must already be in the folder.
  auto fixed = [&](std::vector<std::string> names) {
    json problems = json::array();
    for (const std::string& n : names) problems.push_back({{"name", n}, {"problem", slurp(dir / n)}});
    return json{{"problems", problems}, {"format", "fixed"}};
  };
  // Takes the request by value, so `si` can serve many entries unchanged. A key in `more` replaces
  // the one of the same name.
  auto with = [](json j, const json& more) {
    j.update(more);
    return j;
  };
  // Entries without a last field expect customary units. "si" is expected where the request asks
  // for it, or where it names no units and all its problems are written in SI; one customary
  // alternative among them makes the result customary.
  const std::vector<Door> doors = {
      {"grid of one input", {"sweep", "FLEX.DAT", "--vary", "RELIAB=80:99:9"},
       with(fixed({"FLEX.DAT"}), {{"kind", "sweep"}, {"vary", {"RELIAB=80:99:9"}}}), "sweep.csv", "sweep.svg"},
      {"grid of two inputs, in SI",
       {"sweep", "FLEX.DAT", "--vary", "RELIAB=85:95:3", "--vary", "RMOD=0.5:1.5:4", "--units", "si"},
       with(fixed({"FLEX.DAT"}), {{"kind", "sweep"}, {"vary", {"RELIAB=85:95:3", "RMOD=0.5:1.5:4"}}, {"units", "si"}}),
       "sweep.csv", "sweep.svg", "si"},
      {"grid of a traffic count", {"sweep", "count.toml", "--vary", "aadt=10000:30000:3"},
       {{"kind", "sweep"}, {"name", "count.toml"}, {"problem", counted}, {"vary", {"aadt=10000:30000:3"}}},
       "sweep.csv", "sweep.svg"},
      {"grid over two alternatives", {"sweep", "FLEX.DAT", "RIGID.DAT", "--vary", "ESAL0=1e5:1e7:5"},
       with(fixed({"FLEX.DAT", "RIGID.DAT"}), {{"kind", "sweep"}, {"vary", {"ESAL0=1e5:1e7:5"}}}), "sweep.csv",
       "sweep.svg"},
      {"grid of axle traffic over two alternatives, one variant not settling",
       {"sweep", "axles-flex.toml", "axles-rigid.toml", "--vary", "RELIAB=50.17,90", "--vary", "SOFIP=0.4538,0.45"},
       {{"kind", "sweep"}, {"problems", axle_problems}, {"vary", {"RELIAB=50.17,90", "SOFIP=0.4538,0.45"}}},
       "sweep.csv", "sweep.svg"},
      {"Monte Carlo of a relative draw",
       {"sweep", "FLEX.DAT", "--samples", "50", "--dist", "ESAL0*=normal(1,0.05)"},
       with(fixed({"FLEX.DAT"}), {{"kind", "montecarlo"}, {"samples", 50}, {"dist", {"ESAL0*=normal(1,0.05)"}}}),
       "samples.csv", "histogram.svg"},
      {"Monte Carlo of absolute and relative draws over two alternatives",
       {"sweep", "FLEX.DAT", "RIGID.DAT", "--samples", "120", "--seed", "9", "--dist", "RELIAB=uniform(85,99)",
        "--dist", "ESAL0*=lognormal(1,0.3)", "--dist", "RMOD=triangular(0.7,1,1.2)"},
       with(fixed({"FLEX.DAT", "RIGID.DAT"}),
            {{"kind", "montecarlo"},
             {"samples", 120},
             {"seed", 9},
             {"dist", {"RELIAB=uniform(85,99)", "ESAL0*=lognormal(1,0.3)", "RMOD=triangular(0.7,1,1.2)"}}}),
       "samples.csv", "histogram.svg"},
      {"Monte Carlo in SI", {"sweep", "RIGID.DAT", "--samples", "40", "--dist", "SC=normal(650,20)", "--units", "si"},
       with(fixed({"RIGID.DAT"}),
            {{"kind", "montecarlo"}, {"samples", 40}, {"dist", {"SC=normal(650,20)"}}, {"units", "si"}}),
       "samples.csv", "histogram.svg", "si"},
      // A problem typed in SI: its varied values and thicknesses as typed.
      {"grid of a thickness and a lane width typed in SI",
       {"sweep", "si.toml", "--vary", "THSPEC(1)=100:200:3", "--vary", "lanew=3.5,3.651"},
       with(si, {{"kind", "sweep"}, {"vary", {"THSPEC(1)=100:200:3", "lanew=3.5,3.651"}}}), "sweep.csv", "sweep.svg",
       "si"},
      {"Monte Carlo of a thickness and a lane width typed in SI",
       {"sweep", "si.toml", "--samples", "30", "--dist", "THSPEC(1)=normal(150,5)", "--dist", "lanew=uniform(3.4,3.7)"},
       with(si, {{"kind", "montecarlo"}, {"samples", 30}, {"dist", {"THSPEC(1)=normal(150,5)", "lanew=uniform(3.4,3.7)"}}}),
       "samples.csv", "histogram.svg", "si"},
      {"least cost of a thickness typed in SI", {"optimise", "si.toml", "--vary", "THSPEC(1)=100:250:4"},
       with(si, {{"kind", "optimise"}, {"vary", {"THSPEC(1)=100:250:4"}}}), "candidates.csv", "optimise.svg", "si"},
      {"least cost of a problem in SI, with a bound in mm",
       {"optimise", "si.toml", "--vary", "THSPEC(1)=100:250:4", "--min", "TH(2)=150"},
       with(si, {{"kind", "optimise"}, {"vary", {"THSPEC(1)=100:250:4"}}, {"min", {"TH(2)=150"}}}), "candidates.csv",
       "optimise.svg", "si"},
      {"a problem in SI asked for in SI", {"sweep", "si.toml", "--vary", "RELIAB=85:95:3", "--units", "si"},
       with(si, {{"kind", "sweep"}, {"vary", {"RELIAB=85:95:3"}}, {"units", "si"}}), "sweep.csv", "sweep.svg", "si"},
      {"a problem in SI asked for in customary units",
       {"sweep", "si.toml", "--samples", "20", "--dist", "lanew=uniform(3.4,3.7)", "--units", "customary"},
       with(si, {{"kind", "montecarlo"}, {"samples", 20}, {"dist", {"lanew=uniform(3.4,3.7)"}}, {"units", "customary"}}),
       "samples.csv", "histogram.svg"},
      {"alternatives in SI and in customary units: customary",
       {"sweep", "si.toml", "flex.toml", "--vary", "RELIAB=85:95:3"},
       {{"kind", "sweep"},
        {"problems", {si, {{"name", "flex.toml"}, {"problem", slurp(dir / "flex.toml")}}}},
        {"vary", {"RELIAB=85:95:3"}}},
       "sweep.csv", "sweep.svg"},
      {"alternatives all in SI", {"sweep", "si.toml", "si2.toml", "--vary", "RELIAB=85:95:3"},
       {{"kind", "sweep"},
        {"problems", {si, {{"name", "si2.toml"}, {"problem", slurp(dir / "si.toml")}}}},
        {"vary", {"RELIAB=85:95:3"}}},
       "sweep.csv", "sweep.svg", "si"},
      {"least cost of a grid", {"optimise", "FLEX.DAT", "--vary", "RELIAB=85:99:8", "--vary", "RMOD=0.6:1.4:3"},
       with(fixed({"FLEX.DAT"}), {{"kind", "optimise"}, {"vary", {"RELIAB=85:99:8", "RMOD=0.6:1.4:3"}}}),
       "candidates.csv", "optimise.svg"},
      {"least cost of the strategy, in SI", {"optimise", "FLEXOV.DAT", "--units", "si"},
       with(fixed({"FLEXOV.DAT"}), {{"kind", "optimise"}, {"units", "si"}}), "candidates.csv", "optimise.svg",
       "si"},
      {"least cost with a bound and the initial cost",
       {"optimise", "FLEX.DAT", "--vary", "THSPEC(1)=0:6:7", "--min", "TH(2)=3", "--objective", "initial"},
       with(fixed({"FLEX.DAT"}),
            {{"kind", "optimise"}, {"vary", {"THSPEC(1)=0:6:7"}}, {"min", {"TH(2)=3"}}, {"objective", "initial"}}),
       "candidates.csv", "optimise.svg"},
  };
  // The command for "alternatives all in SI" reads this copy, so it must exist before the loop.
  // Its request was built from the text of si.toml, which is the same.
  fs::copy_file(dir / "si.toml", dir / "si2.toml");
  tolvan::app::serve::Jobs jobs(2, 16);
  for (std::size_t k = 0; k < doors.size(); ++k) {
    const Door& d = doors[k];
    SCOPED_TRACE(d.what);
    // A folder for each study, so that a file left by an earlier one, often of the same name,
    // can't be compared by mistake.
    const std::string out = "out" + std::to_string(k);
    std::vector<std::string> args = d.args;
    args.insert(args.end(), {"-o", out, "-q"});
    const auto t = tolvan::testing::tolvan(dir.dir(), args);
    // Exit status 2 is accepted beside 0: the files are still compared in full below.
    ASSERT_TRUE(t.status == 0 || t.status == 2) << t.err;
    const auto started = jobs.start(d.request);
    ASSERT_EQ(started.status, 202) << started.message;
    // The units are checked twice: here as settled when the job is accepted, and below as reported
    // with its finished state.
    EXPECT_EQ(tolvan::app::units_word(started.units), d.units);
    const json state = finished(jobs, started.id);
    ASSERT_EQ(state["state"], "done") << state.dump().substr(0, 400);
    EXPECT_EQ(state["units"], d.units);
    const json& result = state["result"];
    const std::size_t count = result["row_count"];
    // The job must have kept all its rows, or paging through them could not rebuild the command's
    // whole table.
    EXPECT_EQ(result["rows_kept"], count);
    const json rows = all_rows(jobs, started.id, count);
    expect_same_table(dir / out / d.table, result["columns"], rows, d.table);
    // The whole table as the page downloads it: the command's file, byte for
    // byte; and a page of the rows alone, as the page's table fetches it.
    const tolvan::app::serve::Jobs::Table csv = jobs.table_csv(started.id);
    EXPECT_EQ(csv.status, 200);
    EXPECT_EQ(csv.name, d.table);
    EXPECT_EQ(csv.body, slurp(dir / out / d.table));
    // Starts four rows from the end and asks for three, so a longer table is tested with an offset
    // and with a row left over: of 9 rows, those at 5, 6 and 7 come back. With four rows or fewer
    // it starts at 0, which also keeps the unsigned subtraction from wrapping.
    const std::size_t from = count > 4 ? count - 4 : 0;
    const tolvan::app::serve::Jobs::Table page = jobs.rows_page(started.id, from, 3);
    ASSERT_EQ(page.status, 200);
    const json p = json::parse(page.body);
    EXPECT_EQ(p["columns"], result["columns"]);
    EXPECT_EQ(p["row_count"], count);
    EXPECT_EQ(p["offset"], from);
    // Must hold before the loop, which uses this size to index the rows gathered earlier.
    ASSERT_EQ(p["rows"].size(), std::min<std::size_t>(3, count - from));
    for (std::size_t i = 0; i < p["rows"].size(); ++i) EXPECT_EQ(p["rows"][i], rows[from + i]);
    // The chart is compared as text, byte for byte, so a different label, rounding or order of
    // drawing fails as much as a different figure.
    EXPECT_EQ(result["chart"].get<std::string>(), slurp(dir / out / d.chart)) << d.chart;
    // The samples table marks the Monte Carlo studies, whose statistics lie in a second file and
    // in their own part of the result.
    if (d.table == "samples.csv")
      expect_same_table(dir / out / "summary.csv", result["summary"]["columns"], result["summary"]["rows"],
                        "summary.csv");
  }
}

}  // namespace
