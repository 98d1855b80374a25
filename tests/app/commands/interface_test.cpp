// What every subcommand has in common, through the built program: the
// options of the ones that solve on the workers, the messages for a missing
// input and for an output folder that a file is in the way of, the thread
// count they report, and a report page stopped by Ctrl-C.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <regex>

#include "app/companion_support.h"

namespace tolvan::testing {
namespace {

namespace fs = std::filesystem;

// The path is joined to the TOLVAN_EXAMPLES folder and handed back as a string, since the callers
// put it straight into argument lists or read the file by it.
std::string example(const std::string& path) { return (fs::path(TOLVAN_EXAMPLES) / path).string(); }

// Five command lines times two spellings of the same options make ten runs. The long form asks for
// two jobs and the short for one, so both spellings and both job counts are covered.
TEST(Interface, EverySubcommandThatSolvesOnTheWorkersTakesJobsAndQuiet) {
  const std::string flex = example("flexible/FLEX.DAT"), flexov = example("flexible-overlay/FLEXOV.DAT");
  const std::vector<std::vector<std::string>> commands = {
      {"run", flex, "-o", "out"},
      {"report", flex, "-o", "page.html"},
      {"sweep", flex, "--vary", "RELIAB=80:90:3", "-o", "out"},
      {"sweep", flex, "--samples", "20", "--dist", "RELIAB=uniform(80,90)", "-o", "out"},
      {"optimise", flexov, "--vary", "PPFIP=8:12:3", "-o", "out"},
  };
  for (const auto& cmd : commands)
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{"--jobs", "2", "--quiet"}, std::vector<std::string>{"-j", "1", "-q"}}) {
      // Made inside the inner loop because the command lines reuse the names out and page.html;
      // one Scratch for all the runs would let a run find what the one before it wrote.
      Scratch s;
      std::vector<std::string> args = cmd;
      args.insert(args.end(), extra.begin(), extra.end());
      const Tolvan t = tolvan(s.dir(), args);
      EXPECT_EQ(t.status, 0) << cmd[0] << " " << extra[0] << ": " << t.err;
      // A progress line that redraws itself in place does so with a carriage return, so one such
      // character anywhere in the error text is enough to fail.
      EXPECT_EQ(t.err.find('\r'), std::string::npos) << cmd[0] << ": a progress line on a standard error that is a file";
    }
}

// Every subcommand with --units takes customary and si in any case, and
// refuses other units before it writes anything.
TEST(Interface, EverySubcommandWithUnitsTakesCustomaryOrSi) {
  const std::string flex = example("flexible/FLEX.DAT"), flexov = example("flexible-overlay/FLEXOV.DAT");
  const std::vector<std::vector<std::string>> commands = {
      {"run", flex, "-o", "out", "-q"},
      {"report", flex, "-o", "page.html"},
      {"draw", flex, "-o", "out"},
      {"sweep", flex, "--vary", "RELIAB=80:90:3", "-o", "out", "-q"},
      {"optimise", flexov, "--vary", "PPFIP=8:12:3", "-o", "out", "-q"},
      {"convert", flex, "-o", "out.toml"},
      {"new", "flexible", "-o", "out.toml"},
  };
  for (const auto& cmd : commands)
    for (const char* units : {"si", "SI", "Customary", "metric"}) {
      // The expectations below do not say which of the 28 combinations they belong to; the trace
      // adds it to a failure, as in "run --units metric".
      SCOPED_TRACE(cmd[0] + " --units " + units);
      Scratch s;
      std::vector<std::string> args = cmd;
      args.insert(args.end(), {"--units", units});
      const Tolvan t = tolvan(s.dir(), args);
      // units is a plain character pointer, so it is made a string first; comparing it with the
      // literal directly would compare addresses.
      if (std::string(units) != "metric") {
        EXPECT_EQ(t.status, 0) << t.err;
        continue;
      }
      EXPECT_EQ(t.status, 1);
      EXPECT_NE(t.err.find("--units: customary or si, not metric"), std::string::npos) << t.err;
      // This holds only while the test itself puts nothing in the scratch folder before the run,
      // which is why the input is read from the examples folder by its full path.
      EXPECT_TRUE(fs::is_empty(s.dir())) << "wrote something";
    }
}

TEST(Interface, AMissingInputIsNamedAfterTheSubcommand) {
  const std::vector<std::vector<std::string>> commands = {
      {"run", "nosuch.DAT"},
      {"check", "nosuch.DAT"},
      {"convert", "nosuch.DAT"},
      {"sweep", "nosuch.DAT", "--vary", "RELIAB=80:90:3"},
      {"optimise", "nosuch.DAT"},
      {"report", "nosuch.DAT"},
      {"draw", "nosuch.DAT"},
  };
  for (const auto& cmd : commands) {
    Scratch s;
    const Tolvan t = tolvan(s.dir(), cmd);
    EXPECT_EQ(t.status, 1) << cmd[0];
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the error begins with, for instance, "tolvan run: nosuch.DAT: ".
    EXPECT_EQ(t.err.rfind("tolvan " + cmd[0] + ": nosuch.DAT: ", 0), 0u) << t.err;
    // Both capitalisations pass, because the system's own wording starts with a capital and a
    // message written by the program need not.
    EXPECT_TRUE(t.err.find("no such file") != std::string::npos || t.err.find("No such file") != std::string::npos)
        << t.err;
    EXPECT_EQ(t.out, "") << cmd[0];
  }
  // A folder where one problem file is needed.
  for (const std::string cmd : {"optimise", "sweep"}) {
    Scratch s;
    fs::create_directories(s / "folder");
    // Both commands get a well-formed --vary, so that the folder is what they have to complain of
    // and not a missing option.
    const Tolvan t = tolvan(s.dir(), {cmd, "folder", "--vary", "RELIAB=80:90:3"});
    EXPECT_EQ(t.status, 1) << cmd;
    EXPECT_EQ(t.err, "tolvan " + cmd + ": folder: is a folder, not a problem file\n");
  }
}

TEST(Interface, AnOutputFolderThatAFileIsInTheWayOfIsSaidSo) {
  const std::string flex = example("flexible/FLEX.DAT");
  const std::vector<std::vector<std::string>> commands = {
      {"run", flex},
      {"sweep", flex, "--vary", "RELIAB=80:90:3"},
      {"sweep", flex, "--samples", "5", "--dist", "RELIAB=uniform(80,90)"},
      {"optimise", flex, "--vary", "RELIAB=80:90:3"},
      {"draw", flex},
  };
  for (const auto& cmd : commands) {
    Scratch s;
    // The file must exist before the run, under the very name that is then given as the output
    // folder.
    spit(s / "taken", "a file\n");
    std::vector<std::string> args = cmd;
    args.insert(args.end(), {"-o", "taken"});
    const Tolvan t = tolvan(s.dir(), args);
    EXPECT_EQ(t.status, 1) << cmd[0];
    EXPECT_EQ(t.err, "tolvan " + cmd[0] + ": taken: cannot be made a folder (a file of that name is in the way)\n");
    // The refusal must also leave the file in the way as it was, neither emptied nor replaced by a
    // folder.
    EXPECT_EQ(slurp(s / "taken"), "a file\n");
  }
}

TEST(Interface, AnOutputThatIsAnInputIsRefusedAndTheInputKept) {
  const std::string text = slurp(example("flexible/FLEX.DAT"));
  // The input and the output are often spelled differently, as in FLEX.DAT against ./FLEX.DAT, or
  // the folder in against in/../in/FLEX.DAT. Comparing the arguments as typed would miss these.
  const std::vector<std::vector<std::string>> commands = {
      {"check", "FLEX.DAT", "-o", "FLEX.DAT"},
      {"check", "in", "-q", "-o", "in/FLEX.DAT"},
      {"report", "FLEX.DAT", "-o", "./FLEX.DAT"},
      {"run", "FLEX.DAT", "-o", "out", "--table", "FLEX.DAT"},
      {"run", "in", "-o", "out", "--json", "in/../in/FLEX.DAT"},
  };
  for (const auto& cmd : commands) {
    Scratch s;
    spit(s / "FLEX.DAT", text);
    // Both copies are written for all the cases, whichever the command reads, so the two checks at
    // the end can be the same for each.
    spit(s / "in/FLEX.DAT", text);
    const Tolvan t = tolvan(s.dir(), cmd);
    EXPECT_EQ(t.status, 1) << cmd[0] << " " << cmd.back();
    EXPECT_NE(t.err.find("would replace an input of this run"), std::string::npos) << t.err;
    EXPECT_EQ(slurp(s / "FLEX.DAT"), text);
    EXPECT_EQ(slurp(s / "in/FLEX.DAT"), text);
  }
}

TEST(Interface, AnInputWithLfLineEndsIsSaidSoInEveryRowOfItsTable) {
  std::string lf = slurp(example("flexible-overlay/FLEXOV.DAT"));
  // Dropping the carriage returns turns CR LF into LF and leaves the rest of the text alone.
  lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
  struct Case {
    std::vector<std::string> args;
    std::string table;
    std::size_t first_result_column;  // where the results table's columns begin
  };
  const std::vector<Case> cases = {
      {{"run", "LF.DAT", "-o", "out"}, "out/results.csv", 0},
      {{"sweep", "LF.DAT", "--vary", "RELIAB=80,90", "-o", "out"}, "out/sweep.csv", 1},
      {{"sweep", "LF.DAT", "--samples", "4", "--dist", "RELIAB=uniform(80,90)", "-o", "out"}, "out/samples.csv", 2},
      {{"optimise", "LF.DAT", "--vary", "PPFIP=8,10", "-o", "out"}, "out/candidates.csv", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    Scratch s;
    spit(s / "LF.DAT", lf);
    const Tolvan t = tolvan(s.dir(), c.args);
    // A fatal failure here leaves the whole test, so the cases after it are not run.
    ASSERT_EQ(t.status, 0) << t.err;
    const auto rows = read_csv(s / c.table);
    ASSERT_GE(rows.size(), 2u);
    // The message is the fifth of the results columns, after whatever columns the command puts in
    // front: 0 + 4 = 4 for run, 3 + 4 = 7 for optimise. The header check below catches a column
    // added or moved.
    const std::size_t message = c.first_result_column + 4;
    ASSERT_EQ(rows[0][message], "message");
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i][message], "LF line ends read as CR LF");
  }
}

TEST(Interface, RunSaysAMissingFolderOfItsTableBeforeSolvingAnything) {
  for (const std::string option : {"--table", "--json"}) {
    Scratch s;
    const Tolvan t = tolvan(s.dir(), {"run", example("flexible/FLEX.DAT"), "-o", "out", option, "nodir/x"});
    EXPECT_EQ(t.status, 1);
    EXPECT_EQ(t.err, "tolvan run: " + option + " nodir/x: the folder nodir does not exist\n");
    // The output folder of the problem is the evidence of order: had the run solved first and
    // looked at the table's folder afterwards, out/FLEX would be there.
    EXPECT_FALSE(fs::exists(s / "out/FLEX")) << "solved and written before the table was refused";
  }
}

TEST(Interface, VariedValuesAreWrittenInDigitsNotWithAnExponent) {
  Scratch s;
  const std::string flexov = example("flexible-overlay/FLEXOV.DAT");
  // With the six significant digits a stream gives by default, 100000 still prints in full but
  // 2000000 becomes 2e+06, so the second value is the one that shows the difference.
  const Tolvan sweep = tolvan(s.dir(), {"sweep", flexov, "--vary", "ESAL0=100000,2000000", "-o", "sw"});
  ASSERT_EQ(sweep.status, 0) << sweep.err;
  const auto rows = read_csv(s / "sw/sweep.csv");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1][0], "100000");
  EXPECT_EQ(rows[2][0], "2000000");
  const Tolvan opt = tolvan(s.dir(), {"optimise", flexov, "--vary", "ESAL0=100000,2000000", "-o", "op"});
  ASSERT_EQ(opt.status, 0) << opt.err;
  EXPECT_NE(opt.out.find("(ESAL0 100000 to 2000000 (2 values))"), std::string::npos) << opt.out;
  EXPECT_NE(opt.out.find("least total net present value: ESAL0 = 100000 (candidate 1)"), std::string::npos);
  // The example's own 500000 is neither of the two values tried, so it must be reported apart from
  // the candidates.
  EXPECT_NE(opt.out.find("input as given: ESAL0 = 500000 (not a candidate)"), std::string::npos);
  EXPECT_EQ(opt.out.find("e+0"), std::string::npos) << opt.out;
}

TEST(Interface, TheThreadsReportedAreTheWorkersThatRan) {
  Scratch s;
  const std::string flexov = example("flexible-overlay/FLEXOV.DAT");
  const Tolvan grid = tolvan(s.dir(), {"sweep", flexov, "--vary", "RELIAB=80:90:3", "-j", "1", "-o", "g"});
  EXPECT_NE(grid.out.find(" on 1 thread; wrote"), std::string::npos) << grid.out;
  const Tolvan mc = tolvan(s.dir(), {"sweep", flexov, "--samples", "10", "--dist", "RELIAB=uniform(80,90)", "-j", "1",
                                     "-o", "m"});
  EXPECT_NE(mc.out.find(" on 1 thread; wrote"), std::string::npos) << mc.out;
  // Three candidates keep three of eight threads busy.
  const Tolvan opt = tolvan(s.dir(), {"optimise", flexov, "--vary", "PPFIP=8:12:3", "-j", "8", "-o", "o"});
  // The count is the smaller of the threads asked for and the work there is: 8 asked, 3
  // candidates, so 3.
  EXPECT_NE(opt.out.find(" on 3 threads\n"), std::string::npos) << opt.out;
}

TEST(Interface, EveryHelpSaysTheExitStatusAndWhereTheOutputGoes) {
  Scratch s;
  struct Help {
    std::string command;
    std::vector<std::string> says;
  };
  // The spaces around the numbers are part of the search, so that " 2 " is not found inside a
  // longer number such as 12.
  const std::vector<Help> helps = {
      {"run", {"Exit status:", " 2 ", " 130 ", "standard output", "-j,--jobs", "-q,--quiet"}},
      {"check", {"Exit status:", " 3 ", "standard output", "standard error"}},
      {"convert", {"Exit status:", "standard output"}},
      {"new", {"Exit status:", "standard output"}},
      {"sweep", {"Exit status:", " 2 ", " 130 ", "standard output", "-j,--jobs", "-q,--quiet"}},
      {"optimise", {"Exit status:", " 2 ", " 130 ", "standard output", "-j,--jobs", "-q,--quiet"}},
      {"report", {"Exit status:", " 2 ", " 130 ", "standard output", "-j,--jobs", "-q,--quiet"}},
      {"draw", {"Exit status:", " 2 ", "standard output"}},
      {"inputs", {"Exit status:", "standard output", "--shape", "--json"}},
  };
  for (const Help& h : helps) {
    const Tolvan t = tolvan(s.dir(), {h.command, "--help"});
    EXPECT_EQ(t.status, 0) << h.command;
    for (const std::string& w : h.says) EXPECT_NE(t.out.find(w), std::string::npos) << h.command << ": " << w;
  }
  const Tolvan top = tolvan(s.dir(), {"--help"});
  for (const Help& h : helps) EXPECT_NE(top.out.find("  " + h.command + " "), std::string::npos) << h.command;
  // 130 is 128 plus 2, the number of SIGINT, the shell's usual status for a command ended by
  // Ctrl-C.
  EXPECT_NE(top.out.find("130"), std::string::npos);
}

// Whether the process has a handler for SIGINT in place (its caught signals
// as /proc shows them).
bool catches_interrupt(pid_t pid) {
  std::istringstream in(slurp("/proc/" + std::to_string(pid) + "/status"));
  // The mask is in hexadecimal with signal 1 in the lowest bit. SIGINT is 2, so a mask ending in 2
  // shifted right by one leaves 1. The number starts after the seven characters of "SigCgt:", and
  // the conversion skips the blank before it.
  for (std::string line; std::getline(in, line);)
    if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGINT - 1)) & 1;
  // Without such a line the answer is no, and the caller goes on polling until its limit.
  return false;
}

TEST(Interface, ReportStoppedByCtrlCWritesThePageOfTheProblemsDone) {
  Scratch s;
  const std::string text = slurp(example("flexible-overlay/FLEXOV.DAT"));
  // There must be enough problems that one worker is still busy when the signal comes. The pattern
  // matched against the message further down spells out 3000 too, so change both together.
  constexpr int n = 3000;
  // Starting at 10000 keeps the names equally long, P10000 to P12999, so their alphabetical order
  // is also their numerical order. The last checks on the page depend on that.
  for (int i = 0; i < n; ++i) spit(s / ("in/P" + std::to_string(10000 + i) + ".DAT"), text);
  const std::string page = (s / "page.html").string();
  const std::string args[] = {TOLVAN_APP_EXE, "report", (s / "in").string(), "-j", "1", "-o", page};
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must stay alive and unchanged until the
  // child has called execv. The null pointer added next ends the list, as execv requires.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const fs::path err = s / "err.txt";
  // The process is started by hand here because the test needs its pid while it runs, to watch for
  // the handler and to send the signal.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child's standard error goes to a file that the parent reads after the exit. If execv
    // fails, _exit ends the child with 127 without running the exit handlers copied from the test
    // program.
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(e, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // Before the handler is in place SIGINT would simply kill the process, so the test polls for it,
  // at most 3000 times 2 ms, or about 6 s. The further 50 ms give the worker time to finish some
  // problems, which the check for more than zero done needs.
  for (int i = 0; i < 3000 && !catches_interrupt(pid); ++i) ::usleep(2000);
  ::usleep(50000);
  ::kill(pid, SIGINT);
  int raw = 0;
  ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
  // The exit status means something only for a process that ended by itself, so this comes before
  // it is read.
  ASSERT_TRUE(WIFEXITED(raw)) << "ended by a signal";
  EXPECT_EQ(WEXITSTATUS(raw), 130);
  const std::string message = slurp(err);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(message, m, std::regex("the page holds the (\\d+) of 3000 problems done"))) << message;
  const int done = std::stoi(m[1]);
  EXPECT_GT(done, 0);
  EXPECT_LT(done, n);
  const std::string html = slurp(page);
  EXPECT_NE(html.find("P10000.DAT"), std::string::npos);
  // With one worker taking the problems in order of name, done = 5 means P10000 to P10004 are on
  // the page and P10005 is the first that must not be.
  EXPECT_EQ(html.find("P" + std::to_string(10000 + done) + ".DAT"), std::string::npos);
  // The closing tag shows that the page was written to its end and not cut off by the signal.
  EXPECT_NE(html.rfind("</html>"), std::string::npos);
}

}  // namespace
}  // namespace tolvan::testing
