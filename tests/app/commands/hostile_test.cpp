// The companion command against hostile inputs and surroundings: files that
// are no problem files (FIFOs, devices, loops of links, files far too large),
// names that hold terminal escapes or climb out of the output folder,
// outputs that would replace an input, a full or closed standard output, a
// file-size limit, options that would allocate without bound, TOML built to
// break a reader, and Ctrl-C sent to the running program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "app/operations/toml_problem.h"
#include "app/core/visible.h"
#include "app/companion_support.h"

namespace tolvan::testing {
namespace {

namespace fs = std::filesystem;

// The well-formed example that the tests below copy or read, so that a refusal comes from what a
// case adds to it.
const fs::path kFlex = fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT";

// A control byte is shown as a caret and the character 64 above it: ESC is 0x1B, plus 0x40 is
// 0x5B, '[', hence "^[" before the "[31m" that follows. Each byte of a broken UTF-8 sequence
// becomes its own \xHH, while well-formed letters pass unchanged. The C1 case splits its literal
// because a hex escape in C++ runs on over every hex digit, and "31m" begins with two.
TEST(Visible, ControlCharactersAndBrokenUtf8AreShownNeverSent) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain text, \xC3\xA9t\xC3\xA9 \xE2\x82\xAC", "plain text, \xC3\xA9t\xC3\xA9 \xE2\x82\xAC"},
      {"a\x1b[31mred", "a^[[31mred"},
      {"bell\x07 del\x7f tab\t", "bell^G del^? tab^I"},
      {"two\nlines", "two\nlines"},
      {"\xff\xfe", "\\xFF\\xFE"},
      {"C1 \xC2\x9B" "31m", "C1 \\xC2\\x9B31m"},        // the one-byte CSI of 8-bit terminals, as UTF-8
      {"cut \xE2\x82", "cut \\xE2\\x82"},                // a sequence cut short
      {"overlong \xC0\xAF", "overlong \\xC0\\xAF"},
      {"surrogate \xED\xA0\x80", "surrogate \\xED\\xA0\\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(app::visible(c.in), c.out) << c.in;
  // With false a line feed is shown too, as a backslash and an n and not as ^J, so text meant for
  // one line stays on one.
  EXPECT_EQ(app::visible("a\nb", false), "a\\nb");
}

TEST(HostileInputs, WhatIsNoProblemFileIsRefusedAtOnceNamingIt) {
  Scratch s;
  // Opening a FIFO for reading blocks until somebody opens it for writing, and nobody does here:
  // the program has to look at the kind of file before it reads.
  ASSERT_EQ(::mkfifo((s / "WAITS.DAT").c_str(), 0600), 0);
  // A link's target is resolved from the link's own folder, so these two point at each other and
  // following either ends in ELOOP, whose text the message must quote.
  fs::create_symlink("LOOP2.DAT", s / "LOOP1.DAT");
  fs::create_symlink("LOOP1.DAT", s / "LOOP2.DAT");
  {
    std::ofstream big(s / "BIG.DAT", std::ios::binary);
    // 17 << 20 is 17825792. Seeking to one byte less and writing a single byte gives exactly that
    // size, the number the message must name, 1 MiB over the limit of 16777216.
    big.seekp((std::streamoff{17} << 20) - 1);  // sparse: no time or disk spent
    big.put('x');
  }
  const struct {
    std::string input, says;
  } cases[] = {
      {"WAITS.DAT", "WAITS.DAT: is not a regular file"},
      {"/dev/zero", "/dev/zero: is not a regular file"},
      {"LOOP1.DAT", "LOOP1.DAT: cannot be read (Too many levels of symbolic links)"},
      {"BIG.DAT", "BIG.DAT: is 17825792 bytes; a problem file is at most 16777216 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    for (const std::string cmd : {"run", "check", "convert"}) {
      if (cmd == "convert" && !c.input.ends_with(".DAT")) continue;  // converts by its extension
      SCOPED_TRACE(cmd);
      // Through the shell's time limit: a FIFO could keep the program waiting.
      const Tolvan t = shell(s.dir(), "$TOLVAN " + cmd + " " + shell_quote(c.input) + " -o " + (cmd == "convert" ? "-" : "out"));
      EXPECT_EQ(t.status, 1);
      EXPECT_NE(t.err.find(c.says), std::string::npos) << t.err;
    }
  }
}

TEST(HostileInputs, NamesReachTheTerminalVisiblyAndTheTablesAsTheyAre) {
  Scratch s;
  // The name holds the sequence that clears a terminal's screen and a lone 0xFF, which no UTF-8
  // text contains, so both ways of showing a byte are needed in one message.
  const std::string name = "ESC\x1b[2Jx\xff.DAT";
  spit(s / name, "");  // an empty file: a read failure of that name
  const Tolvan t = tolvan(s.dir(), {"check", name});
  EXPECT_EQ(t.status, 1);
  // No raw ESC may be left anywhere on standard error, not just in the message looked for next.
  EXPECT_EQ(t.err.find('\x1b'), std::string::npos) << t.err;
  EXPECT_NE(t.err.find("ESC^[[2Jx\\xFF.DAT: TOLVAN1A stops reading it"), std::string::npos) << t.err;
  const Tolvan table = tolvan(s.dir(), {"run", name, "-o", "out", "--table", "-"});
  // The same file that ends `check` with 1 ends `run` with 2, and the run still writes its table.
  EXPECT_EQ(table.status, 2);
  // The row starts after the header's line feed. Taking one character more than the name checks
  // that the cell ends there, without quotes or escapes.
  const std::size_t row = table.out.find('\n') + 1;
  EXPECT_EQ(table.out.substr(row, name.size() + 1), name + ",");  // the table holds the name itself

  // ESC ] 0 ; starts the sequence that sets a terminal's title and BEL ends it. This file does not
  // exist, so the name passes through a different failure message than the one above.
  const Tolvan missing = tolvan(s.dir(), {"check", "NO\x1b]0;title\x07.DAT"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err.find_first_of("\x1b\x07"), std::string::npos) << missing.err;
}

// Without its extension "..DAT" is "." and "...DAT" is "..". As a folder below out the first would
// be out itself and the second out's parent, a/b, so results would land outside a folder of their
// own.
TEST(HostileInputs, ANameOfDotsCannotWriteIntoOrAboveTheOutputFolder) {
  for (const char* name : {"..DAT", "...DAT"}) {
    SCOPED_TRACE(name);
    Scratch s;
    fs::copy_file(kFlex, s / name);
    fs::create_directories(s / "a/b");
    // The run starts two folders down, so that a result which climbed out would still lie inside
    // the scratch folder, where the paths below look for it.
    const Tolvan t = tolvan(s / "a/b", {"run", "../../" + std::string(name), "-o", "out"});
    EXPECT_EQ(t.status, 1);
    EXPECT_NE(t.err.find("cannot name its folder of results"), std::string::npos) << t.err;
    for (const fs::path& p : {s / "a/b/TOLVAN1P.DAT", s / "a/b/out/TOLVAN1P.DAT", s / "a/TOLVAN1P.DAT"})
      EXPECT_FALSE(fs::exists(p)) << p;
  }
}

// Three ways lead to the input: its own name, a hard link to it, and a symbolic link waiting where
// the run puts a result. Comparing path texts would catch the first alone.
TEST(HostileOutputs, NoOutputReplacesAnInputWhateverLeadsToIt) {
  Scratch s;
  fs::copy_file(kFlex, s / "FLEX.DAT");
  const std::string original = slurp(s / "FLEX.DAT");
  fs::create_directories(s / "out/FLEX");
  // Seen from out/FLEX, ../../FLEX.DAT is the input in the scratch folder. The run into out writes
  // its TOLVAN1X.DAT at this place and would write through the link.
  fs::create_symlink("../../FLEX.DAT", s / "out/FLEX/TOLVAN1X.DAT");
  // A hard link is the same file under a second name with nothing to resolve, so only the file's
  // identity gives it away.
  fs::create_hard_link(s / "FLEX.DAT", s / "linked.csv");
  const std::vector<std::vector<std::string>> runs = {
      {"run", "FLEX.DAT", "-o", "other", "--table", "FLEX.DAT"},
      {"run", "FLEX.DAT", "-o", "other", "--json", "linked.csv"},
      {"run", "FLEX.DAT", "-o", "out"},
  };
  for (const auto& args : runs) {
    SCOPED_TRACE(args.back());
    const Tolvan t = tolvan(s.dir(), args);
    EXPECT_EQ(t.status, 1);
    EXPECT_NE(t.err.find("would replace an input of this run"), std::string::npos) << t.err;
    // The message alone would not show that the input had not been emptied before the refusal, so
    // its bytes are compared after each run.
    EXPECT_EQ(slurp(s / "FLEX.DAT"), original);
  }
}

// /dev/full fails writes with ENOSPC, >&- starts the program without a standard output, and ulimit
// -f sets a size past which a write raises SIGXFSZ, or fails with EFBIG if that signal is ignored.
// Buffered output may meet its error only at the flush, so even a short --help has to check that.
TEST(HostileOutputs, AFullOrClosedStandardOutputOrAFileSizeLimitIsAFailure) {
  Scratch s;
  fs::copy_file(kFlex, s / "FLEX.DAT");
  fs::create_directories(s / "many");
  // Many problems make the run's output large enough to pass the small limit that ulimit -f sets
  // below.
  for (int i = 0; i < 40; ++i) {
    std::string name = std::to_string(i);
    name += ".DAT";
    fs::copy_file(kFlex, s / "many" / name);
  }
  const struct {
    std::string line, says;
  } cases[] = {
      {"$TOLVAN run FLEX.DAT -o o1 --table - > /dev/full", "standard output: cannot be written (No space left"},
      {"$TOLVAN run FLEX.DAT -o o2 --json - >&-", "standard output: cannot be written"},
      {"$TOLVAN convert FLEX.DAT -o - > /dev/full", "standard output: cannot be written (No space left"},
      {"$TOLVAN check FLEX.DAT >&-", "standard output: cannot be written"},
      {"$TOLVAN new flexible -o - > /dev/full", "standard output: cannot be written"},
      {"$TOLVAN --help > /dev/full", "standard output: cannot be written (No space left"},
      {"$TOLVAN sweep --help > /dev/full", "standard output: cannot be written (No space left"},
      {"ulimit -f 4; $TOLVAN run many -o o3", "cannot be written (File too large)"},
      {"ulimit -f 4; $TOLVAN sweep FLEX.DAT -q --vary RELIAB=50:99:300 -o o4", "(File too large)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const Tolvan t = shell(s.dir(), c.line);
    EXPECT_EQ(t.status, 1) << t.err;  // not 0, nor the signal of the size limit
    EXPECT_NE(t.err.find(c.says), std::string::npos) << t.err;
  }
}

// taskset binds the program to processor 0, so -j 0 has to count the processors in the process's
// affinity mask. Counting those of the machine would give more than one thread wherever there are
// more.
TEST(HostileOptions, JobsZeroUsesTheProcessorsTheProcessMayRunOn) {
  if (std::system("command -v taskset > /dev/null 2>&1") != 0) GTEST_SKIP() << "no taskset";
  Scratch s;
  fs::copy_file(kFlex, s / "FLEX.DAT");
  const Tolvan t = shell(s.dir(), "taskset -c 0 $TOLVAN sweep FLEX.DAT --vary RELIAB=80:95:50 -j 0 -q -o o");
  EXPECT_EQ(t.status, 0) << t.err;
  EXPECT_NE(t.out.find(" on 1 thread;"), std::string::npos) << t.out;
}

TEST(HostileOptions, CountsBeyondReasonAreRefusedBeforeAnythingIsAllocated) {
  Scratch s;
  fs::copy_file(kFlex, s / "FLEX.DAT");
  // A valid distribution shared by the cases, so that the refusal is about the count or option
  // beside it.
  const std::string dist = "--dist=RELIAB=normal(90,2)";
  // Several values sit on an edge: 10000001 is one over the limit on samples, 18446744073709551616
  // is 2^64, one more than 64 bits hold, and 4294967295 is 2^32 - 1, which would turn into -1 in a
  // signed 32-bit integer.
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"sweep", "FLEX.DAT", dist, "--samples", "-1"}, "\"-1\" is not a whole number"},
      {{"sweep", "FLEX.DAT", dist, "--samples", "1000000000000"}, "--samples 1000000000000: at most 10000000"},
      {{"sweep", "FLEX.DAT", dist, "--samples", "10000001"}, "at most 10000000"},
      {{"sweep", "FLEX.DAT", dist, "--samples", "1e6"}, "\"1e6\" is not a whole number"},
      {{"sweep", "FLEX.DAT", dist, "--samples", "5", "--seed", "18446744073709551616"}, "is not a whole number"},
      {{"sweep", "FLEX.DAT", dist, "--samples", "5", "--seed", "-3"}, "is not a whole number"},
      {{"sweep", "FLEX.DAT", dist, "--samples", "5", "-j", "-1"}, "is not a whole number from 0 to 1024"},
      {{"run", "FLEX.DAT", "-j", "4294967295"}, "is not a whole number from 0 to 1024"},
      {{"optimise", "FLEX.DAT", "-j", "99999"}, "is not a whole number from 0 to 1024"},
      {{"sweep", "FLEX.DAT", "--vary", "RELIAB=1:2:1e300"}, "COUNT must be a whole number"},
      {{"sweep", "FLEX.DAT", "--vary", "RELIAB=nan:2:3"}, "\"nan\" is not a number"},
      {{"sweep", "FLEX.DAT", "--samples", "5", "--dist", "RELIAB=normal(90,-1)"}, "must be positive"},
      {{"sweep", "FLEX.DAT", "--samples", "5", "--dist", "RELIAB=uniform(95,90)"}, "lo must be below hi"},
      {{"sweep", "FLEX.DAT", "--samples", "5", "--dist", "RELIAB=normal(90,2)", "--dist", "RELIAB=normal(95,1)"},
       "--dist RELIAB is given twice"},
      {{"sweep", "FLEX.DAT", "--samples", "5", "--dist", "RMOD=uniform(0.9,1.1)", "--dist", "RMOD(2)=uniform(0.9,1.1)"},
       "--dist RMOD and RMOD(2) both set a season's roadbed modulus"},
      {{"sweep", "FLEX.DAT", "./FLEX.DAT", "--samples", "5", dist},
       "./FLEX.DAT: the same file as FLEX.DAT; each alternative is given once"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", "out"});
    const Tolvan t = tolvan(s.dir(), args);
    EXPECT_EQ(t.status, 1);
    EXPECT_NE(t.err.find(c.says), std::string::npos) << t.err;
    // The refusal has to come before any output is begun: not even the folder named by -o may
    // exist, which also keeps the next case's check meaningful.
    EXPECT_FALSE(fs::exists(s / "out"));
  }
  // A range between ends whose difference is beyond every number: its
  // values are finite, each refused for its columns by name.
  const Tolvan wide = tolvan(s.dir(), {"sweep", "FLEX.DAT", "--vary", "RELIAB=-1e308:1e308:3", "-o", "out"});
  EXPECT_EQ(wide.status, 1);
  // The ends lie 2e308 apart, which is infinite in a double, and infinity times the first step's 0
  // would be nan. The values must be reached without forming that difference.
  EXPECT_EQ(wide.err.find("nan"), std::string::npos) << wide.err;
  EXPECT_NE(wide.err.find("RELIAB = -1e+308 does not fit"), std::string::npos) << wide.err;
}

TEST(HostileToml, EveryFailureNamesTheFileAndLine) {
  const std::string flex = app::toml_of(engine::Problem::read(slurp(kFlex), "FLEX.DAT"));
  // Returns a copy of the good text with the first place that reads `from` replaced, so each case
  // differs from a readable problem in one spot. The check tells when the written TOML no longer
  // holds that spot.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string t = flex;
    const auto at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return t.replace(at, from.size(), to);
  };
  const struct {
    std::string text, says;
  } cases[] = {
      {with("[costs]", "deep = " + std::string(3000, '[') + std::string(3000, ']') + "\n[costs]"), "nested"},
      {with("reliab = 95.0", "reliab = 1e400"), "could not be interpreted"},
      {with("reliab = 95.0", "reliab = 99999999999999999999"), "not representable in 64 bits"},
      {with("reliab = 95.0", "reliab = nan"), "[design] reliab: nan does not fit"},
      {with("reliab = 95.0", "reliab = -inf"), "[design] reliab: -inf does not fit"},
      {with("reliab = 95.0", "reliab = 95.0\nreliab = 90.0"), "cannot redefine"},
      {with("reliab = 95.0", "reliab = 1979-05-27"), "[design] reliab: a number is needed, not a date or time"},
      {with("[costs]", "[roadway]\n[costs]"), "cannot redefine existing table"},
      {with("probno = \"EX-F1\"", "probno = \"\xff\""), ""},
  };
  for (const auto& c : cases) {
    try {
      app::problem_from_toml_text(c.text, "H.toml");
      // Reached only if the text was accepted. A recorded failure is not thrown, so the catch
      // below does not swallow it.
      ADD_FAILURE() << "read: " << c.says;
    } catch (const std::runtime_error& e) {
      const std::string m = e.what();
      // rfind from position 0 can match only at the start. "H.toml:" is seven characters long, so
      // m[7] is the first digit of the line number in a message such as "H.toml:12".
      EXPECT_EQ(m.rfind("H.toml:", 0), 0u) << m;
      EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(m[7]))) << m;  // the line
      EXPECT_NE(m.find(c.says), std::string::npos) << m;
    }
  }
}

// Ctrl-C to the real program in the middle of a Monte Carlo: it stops after
// the samples under way, and every file holds whole rows of those done.
TEST(Interrupt, SweepLeavesCompleteTablesOfTheSamplesDone) {
  Scratch s;
  fs::copy_file(kFlex, s / "FLEX.DAT");
  // The test starts the program itself because it needs the process number, both to send the
  // signal and to find the temporary table.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // The child turns into the program. _exit is reached only when execl fails, and it leaves
  // without running the exit handlers and flushing the buffers inherited from the test.
  if (pid == 0) {
    ::chdir(s.dir().c_str());
    ::freopen("/dev/null", "w", stdout);
    ::execl(TOLVAN_APP_EXE, "tolvan", "sweep", "FLEX.DAT", "--samples", "10000000", "--dist",
            "RELIAB=normal(90,2)", "-q", "-j", "2", "-o", "mc", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Until the samples table has grown past its first flush of rows.
  const auto start = std::chrono::steady_clock::now();
  std::error_code ec;
  // The overload with an error code gives 0 while the file does not exist yet, where the other one
  // would throw.
  auto size = [&] {
    // The table grows under its temporary name until the end of the run.
    const auto n = fs::file_size(s / ("mc/.samples.csv." + std::to_string(pid) + ".part"), ec);
    return ec ? 0 : n;
  };
  // 2u << 20 is 2 MiB of rows. The 60 seconds bound the wait if the table never grows that far;
  // the signal is then sent all the same and the checks below decide.
  while (size() < (2u << 20) &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ::kill(pid, SIGINT);
  int raw = 0;
  ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
  // The program must catch SIGINT and exit by itself; a process ended by the signal would fail
  // here. 130 is the shell's custom of 128 plus the signal's number, 2.
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 130);

  const auto rows = lines_of(slurp(s / "mc/samples.csv"));
  // A header and at least two samples, yet fewer than the 10000001 lines of a full run, which
  // shows that the signal really cut it short.
  ASSERT_GT(rows.size(), 2u);
  ASSERT_LT(rows.size(), 10000001u);
  // The header sets the number of commas. A row cut off in the middle would have fewer.
  const auto fields = std::count(rows[0].begin(), rows[0].end(), ',');
  for (std::size_t i = 1; i < rows.size(); ++i) {
    ASSERT_EQ(std::count(rows[i].begin(), rows[i].end(), ','), fields) << "row " << i;
    // The first cell numbers the samples from 1, so with the header at index 0 row i must say i.
    // That rules out gaps, repeats and rows out of order, although two threads compute them.
    ASSERT_EQ(rows[i].substr(0, rows[i].find(',')), std::to_string(i)) << "row " << i;
  }
  // The summary counts exactly the rows written.
  const std::string summary = slurp(s / "mc/summary.csv");
  // The commas on both sides keep the count from matching inside a longer number, as 1234 would in
  // 12345.
  std::string count = ",";
  count += std::to_string(rows.size() - 1);
  count += ',';
  EXPECT_NE(summary.find(count), std::string::npos);
  // The closing tag shows that the drawing was written to its end.
  EXPECT_NE(slurp(s / "mc/histogram.svg").find("</svg>"), std::string::npos);
}

}  // namespace
}  // namespace tolvan::testing
