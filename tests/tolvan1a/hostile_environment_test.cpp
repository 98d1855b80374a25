// The real program in the environments a user or another program can give
// it: output files the user may not write, folders without write
// permission, two runs at once in one folder, a console that is closed or
// full, a file-size limit, and the command-line options --help and
// --version.
#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace tolvan::testing {
namespace {
namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

// The user that runs the program when the tests run as root, who may write
// any file: the customary unprivileged user.
constexpr uid_t kOtherUser = 65534;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The files of a directory, by name (one level down for folders).
Files files_of(const fs::path& dir) {
  Files files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = slurp(e.path());
  return files;
}

// A scratch folder, removed with the object.
class Scratch {
 public:
  Scratch() {
    std::string templ = (fs::temp_directory_path() / "tolvan-env-XXXXXX").string();
    if (!::mkdtemp(templ.data())) throw std::runtime_error("cannot make a scratch directory");
    dir_ = templ;
  }
  ~Scratch() {
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }
  const fs::path& dir() const { return dir_; }
  void put(const Files& files) const {
    for (const auto& [name, bytes] : files) {
      fs::create_directories((dir_ / name).parent_path());
      std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
  }

 private:
  fs::path dir_;
};

// How the program's process is set up.
struct Environment {
  // The console: a file, closed, the full device, or a pipe whose reader
  // has gone.
  enum class Console { File, Closed, Full, BrokenPipe } console = Console::File;
  bool close_standard_error = false;
  rlim_t file_size_limit = RLIM_INFINITY;
  bool as_other_user = false;  // when the tests run as root: as kOtherUser
};

struct Outcome {
  int status = -1;  // exit status, or -1 when the process did not exit
  int signal = 0;   // the signal that ended it, if one did
  std::string console, errors;
  Files files;
};

// Starts the program in `dir` with `args`; it waits for the pipe `go` (its
// reading and writing ends) to close before it begins, so that several
// start at the same moment. The console
// and standard error go to files in `side`.
pid_t start(const fs::path& dir, const fs::path& side, const std::vector<std::string>& args,
            const Environment& env, const int* go = nullptr) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  // In the child: only async-signal-safe calls from here on.
  const int in = ::open("/dev/null", O_RDONLY);
  ::dup2(in, 0);
  const std::string out_path = (side / "console").string(), err_path = (side / "errors").string();
  // Every stream is opened before any is closed: a closed one would be the
  // next one's number.
  int out = -1;
  if (env.console == Environment::Console::Full) {
    out = ::open("/dev/full", O_WRONLY);
  } else if (env.console == Environment::Console::BrokenPipe) {
    int p[2];
    if (::pipe(p) != 0) ::_exit(126);
    ::close(p[0]);
    out = p[1];
  } else {
    out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  }
  const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  ::dup2(out, 1);
  ::dup2(err, 2);
  ::close(out);
  ::close(err);
  if (env.console == Environment::Console::Closed) ::close(1);
  if (env.close_standard_error) ::close(2);
  if (env.file_size_limit != RLIM_INFINITY) {
    const rlimit lim{env.file_size_limit, env.file_size_limit};
    ::setrlimit(RLIMIT_FSIZE, &lim);
  }
  // The program itself must keep the signals of the limit and of the pipe
  // from ending it.
  ::signal(SIGXFSZ, SIG_DFL);
  ::signal(SIGPIPE, SIG_DFL);
  if (env.as_other_user && ::geteuid() == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0) ::_exit(126);
  }
  if (::chdir(dir.c_str()) != 0) ::_exit(126);
  if (go) {
    ::close(go[1]);
    char c;
    while (::read(go[0], &c, 1) < 0 && errno == EINTR) {
    }
    ::close(go[0]);
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(TOLVAN_EXE));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(TOLVAN_EXE, argv.data());
  ::_exit(127);
}

Outcome finish(pid_t pid, const fs::path& side) {
  int raw = 0;
  while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  Outcome r;
  if (WIFEXITED(raw)) r.status = WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) r.signal = WTERMSIG(raw);
  r.console = slurp(side / "console");
  r.errors = slurp(side / "errors");
  return r;
}

// Gives the folder and its files to the user that runs the program, the
// owner who then takes the write permission from some of them.
void hand_over(const fs::path& dir) {
  if (::geteuid() != 0) return;
  ASSERT_EQ(::chown(dir.c_str(), kOtherUser, kOtherUser), 0);
  for (const auto& e : fs::recursive_directory_iterator(dir))
    ASSERT_EQ(::lchown(e.path().c_str(), kOtherUser, kOtherUser), 0);
}

// Runs the program once in a scratch folder holding `files`.
Outcome run_in(const Files& files, const std::vector<std::string>& args, const Environment& env,
           const std::function<void(const fs::path&)>& prepare = nullptr) {
  Scratch work, side;
  work.put(files);
  if (env.as_other_user) hand_over(work.dir());
  if (prepare) prepare(work.dir());
  Outcome r = finish(start(work.dir(), side.dir(), args, env), side.dir());
  ::chmod(work.dir().c_str(), 0700);
  r.files = files_of(work.dir());
  return r;
}

// The files of an example problem and the files it is expected to write.
struct Problem {
  Files inputs;   // the name file and the input data file
  Files outputs;  // the report, the summary and the trace
  std::string console;
};

Problem problem(const std::string& dir, const std::string& input) {
  const std::string base = "e2e/" + dir + "/";
  Problem p;
  p.inputs = {{"TOLVAN1N.DAT", read_fixture(base + "TOLVAN1N.DAT")}, {input, read_fixture(base + input)}};
  for (const char* name : {"TOLVAN1P.DAT", "TOLVAN1S.DAT", "TOLVAN1X.DAT"})
    p.outputs[name] = read_fixture(base + name);
  p.console = read_fixture(base + "console.txt");
  return p;
}

Files operator+(Files a, const Files& b) {
  for (const auto& [k, v] : b) a[k] = v;
  return a;
}

const Files kOlderOutputs = {{"TOLVAN1P.DAT", "AN OLDER REPORT\r\n"},
                             {"TOLVAN1S.DAT", "AN OLDER SUMMARY\r\n"},
                             {"TOLVAN1X.DAT", "AN OLDER TRACE\r\n"}};

// ------------------------------------------------------------ protection

// Whether files can be protected from the program: not when it runs as root
// and cannot be run as another user.
bool protection_can_be_tested(std::string& why) {
  if (::geteuid() != 0) return true;
  // In an empty folder the program stops at once, the name file missing;
  // 126 says the user could not be taken, 127 that the program could not be
  // started as that user.
  const Outcome probe = run_in({}, {}, Environment{.as_other_user = true});
  if (probe.status == 1) return true;
  why = "the tests run as root and the program cannot be run as user 65534 (exit status " +
        std::to_string(probe.status) + "): root may write any file";
  return false;
}

struct Protected {
  const char* file;
  const char* message;  // the first two failure lines, then the locating line
};

void PrintTo(const Protected& c, std::ostream* os) { *os << c.file; }

class ProtectedOutput : public ::testing::TestWithParam<Protected> {};

// A read-only older output file stops the run before any output file is
// touched: every older file keeps its bytes, the protected one its mode.
TEST_P(ProtectedOutput, StopsTheRunBeforeAnyFileIsTouched) {
  std::string why;
  if (!protection_can_be_tested(why)) GTEST_SKIP() << why;
  const Protected& c = GetParam();
  const Problem p = problem("flexible_two_overlays", "FX22.DAT");
  const Files files = p.inputs + kOlderOutputs;
  const Outcome r = run_in(files, {}, Environment{.as_other_user = true}, [&](const fs::path& dir) {
    ASSERT_EQ(::chmod((dir / c.file).c_str(), 0444), 0);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, crlf({"", "Analysis Program Running ...", ""}) + c.message) << r.console;
  EXPECT_EQ(r.files, files);
}

INSTANTIATE_TEST_SUITE_P(
    EachOutputFile, ProtectedOutput,
    ::testing::Values(
        Protected{"TOLVAN1P.DAT",
                  "? Error: Protected file error in file TOLVAN1P.DAT\r\n  Error Code 1043, Status 000B\r\n"
                  "  Stopped while creating unit 6, the report\r\n"},
        Protected{"TOLVAN1S.DAT",
                  "? Error: Protected file error in file TOLVAN1S.DAT\r\n  Error Code 1043, Status 000B\r\n"
                  "  Stopped while creating unit 7, the summary file\r\n"},
        Protected{"TOLVAN1X.DAT",
                  "? Error: Protected file error in file TOLVAN1X.DAT\r\n  Error Code 1043, Status 000B\r\n"
                  "  Stopped while creating unit 8, the trace file\r\n"}),
    [](const auto& info) { return std::string(info.param.file).substr(0, 8); });

// The protected file keeps its mode too, and a writable one beside it in a
// writable folder is still replaced by a new file.
TEST(ProtectedOutputFile, KeepsItsMode) {
  std::string why;
  if (!protection_can_be_tested(why)) GTEST_SKIP() << why;
  const Problem p = problem("flexible_two_overlays", "FX22.DAT");
  Scratch work, side;
  work.put(p.inputs + kOlderOutputs);
  hand_over(work.dir());
  ASSERT_EQ(::chmod((work.dir() / "TOLVAN1S.DAT").c_str(), 0400), 0);
  const Outcome r = finish(start(work.dir(), side.dir(), {}, Environment{.as_other_user = true}), side.dir());
  EXPECT_EQ(r.status, 1);
  struct stat st {};
  ASSERT_EQ(::stat((work.dir() / "TOLVAN1S.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0400u);
  // Made writable again, it is replaced like the others.
  ASSERT_EQ(::chmod((work.dir() / "TOLVAN1S.DAT").c_str(), 0600), 0);
  const Outcome again = finish(start(work.dir(), side.dir(), {}, Environment{.as_other_user = true}), side.dir());
  EXPECT_EQ(again.status, 0) << again.console;
  EXPECT_EQ(again.console, p.console);
  EXPECT_EQ(files_of(work.dir()), p.inputs + p.outputs);
}

// A folder the user may not write: older files that the user may write are
// emptied and written in place; without them, the first new file cannot be
// made and nothing is.
TEST(ReadOnlyFolder, WritesOlderFilesInPlaceOrStopsAtTheFirst) {
  std::string why;
  if (!protection_can_be_tested(why)) GTEST_SKIP() << why;
  const Problem p = problem("rigid_rigid_overlay", "RR61.DAT");
  const auto read_only = [](const fs::path& dir) {
    ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
  };
  const Outcome in_place = run_in(p.inputs + kOlderOutputs, {}, Environment{.as_other_user = true}, read_only);
  EXPECT_EQ(in_place.status, 0) << in_place.console;
  EXPECT_EQ(in_place.files, p.inputs + p.outputs);

  const Outcome none = run_in(p.inputs, {}, Environment{.as_other_user = true}, read_only);
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.console.find("? Error: Protected file error in file TOLVAN1P.DAT\r\n"
                              "  Error Code 1043, Status 000B\r\n"
                              "  Stopped while creating unit 6, the report\r\n"),
            std::string::npos)
      << none.console;
  EXPECT_EQ(none.files, p.inputs);
}

// ------------------------------------------------------------------ race

// Two runs started at the same moment in one folder, on different problems
// named on the command line: each output file is wholly one run's, and the
// three files are those of one run that ended normally. A run that finds the
// folder taken stops with "File in use" and touches nothing.
TEST(TwoRunsInOneFolder, NeverMixTheirFiles) {
  const Problem a = problem("flexible_two_overlays", "FX22.DAT");
  const Problem b = problem("rigid_rigid_overlay", "RR61.DAT");
  Scratch work, side_a, side_b;
  work.put({{"TOLVAN1N.DAT", "\r\n"},
            {"FX22.DAT", a.inputs.at("FX22.DAT")},
            {"RR61.DAT", b.inputs.at("RR61.DAT")}});
  const std::string in_use = crlf({"", "Analysis Program Running ...", "",
                                   "? Error: File in use error in file TOLVAN1P.DAT",
                                   "  Error Code 1041, Status 000C",
                                   "  Stopped while creating unit 6, the report: another run in this folder "
                                   "is writing its files"});
  int both_ended_normally = 0, one_stopped = 0;
  for (int i = 0; i < 300; ++i) {
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t pa = start(work.dir(), side_a.dir(), {"FX22.DAT"}, {}, go);
    const pid_t pb = start(work.dir(), side_b.dir(), {"RR61.DAT"}, {}, go);
    ::close(go[0]);
    ::close(go[1]);  // both go
    const Outcome ra = finish(pa, side_a.dir()), rb = finish(pb, side_b.dir());
    ASSERT_TRUE(ra.status == 0 || rb.status == 0) << "pass " << i << ":\n" << ra.console << rb.console;
    for (const Outcome* r : {&ra, &rb}) {
      if (r->status != 0) {
        ASSERT_EQ(r->status, 1) << "pass " << i;
        ASSERT_EQ(r->console, in_use) << "pass " << i;
      }
    }
    Files outputs = files_of(work.dir());
    for (const char* input : {"TOLVAN1N.DAT", "FX22.DAT", "RR61.DAT"}) outputs.erase(input);
    const bool from_a = outputs == a.outputs, from_b = outputs == b.outputs;
    ASSERT_TRUE(from_a || from_b) << "pass " << i << ": the output files are not those of one run";
    ASSERT_TRUE((from_a && ra.status == 0) || (from_b && rb.status == 0)) << "pass " << i;
    if (ra.status == 0 && rb.status == 0) ++both_ended_normally;
    else ++one_stopped;
  }
  std::cout << "passes with both runs ending normally: " << both_ended_normally
            << ", with one stopped: " << one_stopped << "\n";
}

// --------------------------------------------------------------- console

struct ConsoleCase {
  const char* name;
  Environment env;
  bool input_missing;  // the name file names a file that does not exist
  int status;
  const char* errors;  // what standard error receives
};

void PrintTo(const ConsoleCase& c, std::ostream* os) { *os << c.name; }

class BrokenConsole : public ::testing::TestWithParam<ConsoleCase> {};

// The console failing does not stop the design: the files are written
// whole, and standard error says afterwards what the console could not show
// and that it could not be written. No signal ends the run.
TEST_P(BrokenConsole, RunGoesOnAndStandardErrorSaysSo) {
  const ConsoleCase& c = GetParam();
  const Problem p = problem("flexible_two_overlays", "FX22.DAT");
  const Files inputs = c.input_missing ? Files{{"TOLVAN1N.DAT", "NOSUCH.DAT\r\n"}} : p.inputs;
  const Outcome r = run_in(inputs, {}, c.env);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.errors, c.errors);
  // No file receives what the console could not take.
  EXPECT_EQ(r.files, c.input_missing ? inputs : p.inputs + p.outputs);
}

constexpr const char* kClosedNote =
    "\r\n? Error: File system error in file CON\r\n  Error Code 1039, Status 0004\r\n"
    "  The console (standard output) could not be written; the run went on without it\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenConsole,
    ::testing::Values(
        ConsoleCase{"closed", {.console = Environment::Console::Closed}, false, 1, kClosedNote},
        ConsoleCase{"full",
                    {.console = Environment::Console::Full},
                    false,
                    1,
                    "\r\n? Error: Device full error in file CON\r\n  Error Code 1058, Status 0008\r\n"
                    "  The console (standard output) could not be written; the run went on without it\r\n"},
        ConsoleCase{"pipe_without_reader",
                    {.console = Environment::Console::BrokenPipe},
                    false,
                    1,
                    "\r\n? Error: File system error in file CON\r\n  Error Code 1062, Status 0004\r\n"
                    "  The console (standard output) could not be written; the run went on without it\r\n"},
        ConsoleCase{"closed_with_standard_error",
                    {.console = Environment::Console::Closed, .close_standard_error = true},
                    false,
                    1,
                    ""},
        ConsoleCase{"closed_on_a_failing_run",
                    {.console = Environment::Console::Closed},
                    true,
                    1,
                    "\r\n? Error: File not found error in file NOSUCH.DAT\r\n  Error Code 1032, Status 000A\r\n"
                    "  Stopped while opening unit 5, the input data file named in TOLVAN1N.DAT\r\n"
                    "\r\n? Error: File system error in file CON\r\n  Error Code 1039, Status 0004\r\n"
                    "  The console (standard output) could not be written; the run went on without it\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A standard error that is closed takes no run file's place either: with
// the console open, the run is as usual.
TEST(ClosedStandardError, ChangesNothing) {
  const Problem p = problem("rigid_rigid_overlay", "RR61.DAT");
  const Outcome r = run_in(p.inputs, {}, {.close_standard_error = true});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console, p.console);
  EXPECT_EQ(r.files, p.inputs + p.outputs);
}

// ------------------------------------------------------- file-size limit

// A write beyond the file-size limit is refused like one on a full device:
// the program is not killed, the report keeps what the limit let through,
// and the message goes to the console and to the trace, which can take it.
TEST(FileSizeLimit, IsADeviceFullFailure) {
  const Problem p = problem("flexible_two_overlays", "FX22.DAT");
  const std::string& report = p.outputs.at("TOLVAN1P.DAT");
  const std::string& trace = p.outputs.at("TOLVAN1X.DAT");
  constexpr std::size_t kLimit = 4096;
  ASSERT_GT(report.size(), kLimit);
  ASSERT_LT(trace.size() + 200, kLimit);
  const Outcome r = run_in(p.inputs, {}, {.file_size_limit = kLimit});
  EXPECT_EQ(r.signal, 0) << "ended by signal " << r.signal;
  EXPECT_EQ(r.status, 1);
  const std::string message = crlf({"? Error: Device full error in file TOLVAN1P.DAT",
                                    "  Error Code 1057, Status 0008", "  Stopped while writing TOLVAN1P.DAT"});
  EXPECT_EQ(r.console, crlf({"", "Analysis Program Running ...", ""}) + message);
  EXPECT_TRUE(same_bytes(report.substr(0, kLimit), r.files.at("TOLVAN1P.DAT")));
  EXPECT_TRUE(same_bytes(trace + " \r\n" + message, r.files.at("TOLVAN1X.DAT")));
}

// ---------------------------------------------------------- command line

// --help, -h and --version answer and touch no file.
TEST(CommandLine, HelpAndVersionTouchNoFile) {
  const Problem p = problem("flexible_two_overlays", "FX22.DAT");
  const Files files = p.inputs + kOlderOutputs;
  for (const char* option : {"--help", "-h"}) {
    const RunResult r = run_program(files, option);
    EXPECT_EQ(r.status, 0) << option;
    EXPECT_EQ(r.files, files) << option;
    EXPECT_EQ(r.console.rfind("Usage: tolvan1a [INPUT]\n", 0), 0u) << r.console;
    for (const char* mention : {"TOLVAN1N.DAT", "TOLVAN1P.DAT", "TOLVAN1S.DAT", "TOLVAN1X.DAT",
                                "README", "tolvan --help"})
      EXPECT_NE(r.console.find(mention), std::string::npos) << option << " does not mention " << mention;
  }
  const RunResult v = run_program(files, "--version");
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.console, std::string("tolvan1a ") + TOLVAN_VERSION + "\n");
  EXPECT_EQ(v.files, files);
}

// Any other command line keeps its meaning: its first word names the input
// data file when the name file's first line is blank, options included.
TEST(CommandLine, OtherWordsNameTheInputFile) {
  const Problem p = problem("rigid_rigid_overlay", "RR61.DAT");
  const Files files = {{"TOLVAN1N.DAT", "\r\n"}, {"RR61.DAT", p.inputs.at("RR61.DAT")}};
  const RunResult run = run_program(files, "RR61.DAT --help");
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_EQ(run.console, p.console);
  EXPECT_EQ(run.files, files + p.outputs);

  const RunResult option = run_program(files, "-x");
  EXPECT_EQ(option.status, 1);
  EXPECT_NE(option.console.find("? Error: File not found error in file -x\r\n"), std::string::npos)
      << option.console;
}

// ------------------------------------------------------- links and FIFOs

// A symbolic link at an output name, to another file or to nothing, is
// replaced by the new file: what it names is never written.
TEST(LinkAtAnOutputName, IsReplacedNeverWrittenThrough) {
  const Problem p = problem("flexible_two_overlays", "FX22.DAT");
  Scratch side;
  const fs::path victim = side.dir() / "victim.txt";
  std::ofstream(victim, std::ios::binary) << "another file\n";
  const Outcome r = run_in(p.inputs, {}, {}, [&](const fs::path& dir) {
    fs::create_symlink(victim, dir / "TOLVAN1P.DAT");
    fs::create_symlink(side.dir() / "nowhere.txt", dir / "TOLVAN1S.DAT");
  });
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(r.console, p.console);
  EXPECT_EQ(r.files, p.inputs + p.outputs);
  EXPECT_EQ(slurp(victim), "another file\n");
  EXPECT_FALSE(fs::exists(fs::symlink_status(side.dir() / "nowhere.txt")));
}

// A FIFO named as the name file or the input data file would keep the run
// waiting for a writer for ever: it is refused at once.
TEST(FifoAsAnInput, IsRefusedAtOnce) {
  const Problem p = problem("flexible_two_overlays", "FX22.DAT");
  for (const std::string fifo : {"TOLVAN1N.DAT", "FX22.DAT"}) {
    SCOPED_TRACE(fifo);
    Scratch work, side;
    Files files = p.inputs;
    files.erase(fifo);
    work.put(files);
    ASSERT_EQ(::mkfifo((work.dir() / fifo).c_str(), 0600), 0);
    const Outcome r = finish(start(work.dir(), side.dir(), {}, {}), side.dir());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.console.find(fifo + " is a FIFO or socket, not a file"), std::string::npos) << r.console;
    for (const char* out : {"TOLVAN1P.DAT", "TOLVAN1S.DAT", "TOLVAN1X.DAT"}) EXPECT_FALSE(fs::exists(work.dir() / out));
  }
}

}  // namespace
}  // namespace tolvan::testing
