// The one output writer of the companion, through the real program: every
// command that writes files against every attack its surroundings can make
// (a link at an output name, to an input or to another file or to nothing,
// an input at an output name, a second run holding the folder, a file-size
// limit, a read-only file), and kills at random moments, after each of which
// every file present is wholly one run's and no table stands beside results
// it does not describe.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/companion_support.h"
#include "app/files/output.h"

namespace tolvan::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kFlex = fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT";

// A command that writes files, the folder it locks (empty: none) and one of
// its outputs, attacked in turn.
struct Command {
  std::string name;
  std::string line;    // after $TOLVAN
  std::string folder;  // locked for the run
  std::string output;  // an output name
  bool reads_input = true;
};

const std::vector<Command>& commands() {
  static const std::vector<Command> c = {
      {"run", "run FLEX.DAT -o out -q", "out", "out/FLEX/TOLVAN1S.DAT"},
      {"run table", "run FLEX.DAT -o out -q", "out", "out/results.csv"},
      {"sweep grid", "sweep FLEX.DAT --vary RELIAB=80:95:3 -o sw -q", "sw", "sw/sweep.csv"},
      {"sweep Monte Carlo", "sweep FLEX.DAT --samples 20 --dist 'RELIAB=normal(90,2)' -o mc -q", "mc",
       "mc/summary.csv"},
      {"optimise", "optimise FLEX.DAT --vary RELIAB=80:95:3 -o opt -q", "opt", "opt/best.DAT"},
      {"optimise best/", "optimise FLEX.DAT --vary RELIAB=80:95:3 -o opt -q", "opt", "opt/best/TOLVAN1P.DAT"},
      {"draw", "draw FLEX.DAT -o pics", "pics", "pics/costs.svg"},
      {"report", "report FLEX.DAT -o page.html -q", "", "page.html"},
      {"convert --force", "convert FLEX.DAT -o FLEX.toml --force", "", "FLEX.toml"},
      {"check -o", "check FLEX.DAT -o listing.txt", "", "listing.txt"},
      {"new --force", "new flexible -o new.toml --force", "", "new.toml", false},
  };
  return c;
}

// No file of the folder (at any depth) is left under a temporary name.
void expect_no_temporary_files(const fs::path& dir) {
  for (const auto& e : fs::recursive_directory_iterator(dir))
    EXPECT_FALSE(e.path().filename().string().ends_with(".part")) << e.path();
}

void prepare(const Scratch& s, const Command& c) {
  fs::copy_file(kFlex, s / "FLEX.DAT");
  fs::create_directories((s / c.output).parent_path());
}

TEST(OutputAttacks, EveryCommandAgainstEveryAttack) {
  const std::string original = slurp(kFlex);
  enum class Attack { LinkToInput, HardLinkOfInput, LinkToAnotherFile, DanglingLink, SecondRun, FileSizeLimit,
                      ReadOnlyFile };
  const std::map<Attack, const char*> names = {
      {Attack::LinkToInput, "a symbolic link to the input"}, {Attack::HardLinkOfInput, "a hard link of the input"},
      {Attack::LinkToAnotherFile, "a symbolic link to another file"}, {Attack::DanglingLink, "a dangling link"},
      {Attack::SecondRun, "another run holding the folder"}, {Attack::FileSizeLimit, "a file-size limit"},
      {Attack::ReadOnlyFile, "a read-only file"}};
  for (const Command& c : commands()) {
    for (const auto& [attack, attack_name] : names) {
      SCOPED_TRACE(c.name + " against " + attack_name);
      if ((attack == Attack::LinkToInput || attack == Attack::HardLinkOfInput) && !c.reads_input) continue;
      if (attack == Attack::SecondRun && c.folder.empty()) continue;
      // Root may write any file: the refusal cannot be seen then.
      if (attack == Attack::ReadOnlyFile && ::geteuid() == 0) continue;
      Scratch s;
      prepare(s, c);
      const fs::path out = s / c.output;
      spit(s / "other.txt", "another file\n");
      int held = -1;
      std::string line = "$TOLVAN " + c.line;
      int status = 1;
      std::string says;
      switch (attack) {
        case Attack::LinkToInput:
          fs::create_symlink(fs::relative(s / "FLEX.DAT", out.parent_path()), out);
          says = "would replace an input of this run";
          break;
        case Attack::HardLinkOfInput:
          fs::create_hard_link(s / "FLEX.DAT", out);
          says = "would replace an input of this run";
          break;
        case Attack::LinkToAnotherFile:
          fs::create_symlink(s / "other.txt", out);
          status = 0;
          break;
        case Attack::DanglingLink:
          fs::create_symlink(s / "nowhere.txt", out);
          status = 0;
          break;
        case Attack::SecondRun:
          fs::create_directories(s / c.folder);
          held = ::open((s / c.folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
          ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
          says = c.folder + ": another run is writing into this folder (process " + std::to_string(::getpid()) +
                 ", still after 1000 ms)";
          break;
        case Attack::FileSizeLimit:
          line = "ulimit -f 1; " + line;
          says = "(File too large)";
          break;
        case Attack::ReadOnlyFile:
          spit(out, "old\n");
          fs::permissions(out, fs::perms::owner_read);
          says = "(Permission denied)";
          break;
      }
      const Tolvan t = shell(s.dir(), line);
      if (held >= 0) ::close(held);
      EXPECT_NE(t.status, 124) << "still running after a minute";
      EXPECT_EQ(t.status, status) << t.err;
      if (!says.empty()) {
        EXPECT_NE(t.err.find(says), std::string::npos) << t.err;
      }
      EXPECT_EQ(slurp(s / "FLEX.DAT"), original);
      EXPECT_EQ(slurp(s / "other.txt"), "another file\n");
      EXPECT_FALSE(fs::exists(fs::symlink_status(s / "nowhere.txt")));
      if (status == 0) {
        // The link itself is replaced by the new file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out)));
        EXPECT_NE(slurp(out), "another file\n");
      }
      if (attack == Attack::ReadOnlyFile) {
        EXPECT_EQ(slurp(out), "old\n");
      }
      expect_no_temporary_files(s.dir());
    }
  }
}

// The input named again as the output of the natural next step: refused,
// never replaced or removed.
// A lock held for a moment (a save of tolvan serve into the folder) is
// waited for: a run started while it is held begins once it is released; a
// lock held for longer than the wait refuses the run after the wait.
TEST(OutputAttacks, ALockHeldForAMomentIsWaitedFor) {
  for (const Command& c : commands()) {
    if (c.name != "run" && c.name != "sweep grid" && c.name != "optimise" && c.name != "draw") continue;
    for (const int held_ms : {300, 1700}) {
      if (held_ms > app::kLockWait.count() && c.name != "run") continue;  // the refusal is one and the same
      SCOPED_TRACE(c.name + ", the lock held for " + std::to_string(held_ms) + " ms");
      Scratch s;
      prepare(s, c);
      fs::create_directories(s / c.folder);
      const int held = ::open((s / c.folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
      std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(held_ms));
        ::close(held);
      });
      const auto t0 = std::chrono::steady_clock::now();
      const Tolvan t = shell(s.dir(), "$TOLVAN " + c.line);
      const auto took = std::chrono::steady_clock::now() - t0;
      release.join();
      if (held_ms < app::kLockWait.count()) {
        EXPECT_EQ(t.status, 0) << t.err;
        EXPECT_TRUE(fs::exists(s / c.output));
        EXPECT_GE(took, std::chrono::milliseconds(held_ms));
      } else {
        EXPECT_EQ(t.status, 1) << t.err;
        EXPECT_NE(t.err.find("another run is writing into this folder"), std::string::npos) << t.err;
        EXPECT_FALSE(fs::exists(s / c.output));
        EXPECT_GE(took, app::kLockWait);
        EXPECT_LT(took, std::chrono::milliseconds(held_ms)) << "the lock was waited for until it was released";
      }
    }
  }
}

TEST(OutputAttacks, AnInputInTheOutputFolderIsNeverReplacedOrRemoved) {
  Scratch s;
  fs::copy_file(kFlex, s / "FLEX.DAT");
  Tolvan t = tolvan(s.dir(), {"optimise", "FLEX.DAT", "--vary", "RELIAB=80:95:3", "-q"});
  ASSERT_EQ(t.status, 0) << t.err;
  const std::string best = slurp(s / "optimise/best.DAT");
  for (const std::string vary : {"RELIAB=80:95:3", "RELIAB=100:100:1"}) {  // the second: no candidate solves
    SCOPED_TRACE(vary);
    t = tolvan(s.dir(), {"optimise", "optimise/best.DAT", "--vary", vary, "-q"});
    EXPECT_EQ(t.status, 1);
    EXPECT_NE(t.err.find("optimise/best.DAT: an output would replace an input of this run"), std::string::npos)
        << t.err;
    EXPECT_EQ(slurp(s / "optimise/best.DAT"), best);
  }
}

// A symbolic link at a folder of results (a problem's folder of a run, the
// winner's best/ of optimise) would lead its files out of the output
// folder: refused, and nothing written or removed where it points.
TEST(OutputAttacks, ALinkAtAFolderOfResultsIsRefused) {
  const struct {
    std::vector<std::string> args;
    std::string link;
  } cases[] = {
      {{"run", "FLEX.DAT", "-o", "out", "-q"}, "out/FLEX"},
      {{"optimise", "FLEX.DAT", "--vary", "RELIAB=80:95:3", "-o", "opt", "-q"}, "opt/best"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    Scratch s;
    fs::copy_file(kFlex, s / "FLEX.DAT");
    fs::create_directories((s / c.link).parent_path());
    fs::create_directories(s / "elsewhere");
    spit(s / "elsewhere/TOLVAN1P.DAT", "not this run's\n");
    fs::create_directory_symlink(s / "elsewhere", s / c.link);
    const Tolvan t = tolvan(s.dir(), c.args);
    EXPECT_EQ(t.status, 1);
    EXPECT_NE(t.err.find(c.link + ": is a symbolic link, not a folder of this run's results"), std::string::npos)
        << t.err;
    EXPECT_EQ(slurp(s / "elsewhere/TOLVAN1P.DAT"), "not this run's\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(s / "elsewhere"), fs::directory_iterator()), 1);
  }
}

// What a folder holds, to the last change: each entry's name, inode and
// bytes, and the folder's own time of change (any name made, renamed or
// removed in it moves it).
struct FolderState {
  std::map<std::string, std::pair<ino_t, std::string>> entries;
  struct timespec changed {};
  bool operator==(const FolderState& o) const {
    return entries == o.entries && changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
  }
};

FolderState state_of(const fs::path& dir) {
  FolderState f;
  struct stat st {};
  EXPECT_EQ(::stat(dir.c_str(), &st), 0);
  f.changed = st.st_mtim;
  for (const auto& e : fs::directory_iterator(dir)) {
    EXPECT_EQ(::lstat(e.path().c_str(), &st), 0);
    f.entries[e.path().filename().string()] = {st.st_ino, slurp(e.path())};
  }
  return f;
}

// A problem's folder of out/ exchanged for a link to another folder, over and
// over, while runs write into out/: a run sees the folder or the link, and
// the link is refused or the folder written through the descriptor it was
// opened by; nothing in the other folder ever changes.
TEST(OutputAttacks, AFolderSwappedForALinkDuringTheRunIsNeverFollowed) {
  Scratch s;
  const std::string flex = slurp(kFlex);
  for (int i = 0; i < 30; ++i) spit(s / "in" / ((i < 10 ? "P0" : "P") + std::to_string(i) + ".DAT"), flex);
  ASSERT_EQ(tolvan(s.dir(), {"run", "in", "-o", "out", "-q"}).status, 0);
  for (const char* f : {"TOLVAN1P.DAT", "TOLVAN1S.DAT", "TOLVAN1X.DAT"}) spit(s / "other" / f, "the other folder's\n");
  const FolderState before = state_of(s / "other");
  fs::create_directory_symlink(s / "other", s / "out/P15.link");
  const fs::path folder = s / "out/P15", link = s / "out/P15.link";

  std::atomic<bool> stop{false};
  std::atomic<long> swaps{0};
  std::thread swapper([&] {
    while (!stop) {
      if (::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
      std::this_thread::yield();
    }
  });
  int runs = 0, refused = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  while (std::chrono::steady_clock::now() < until) {
    const Tolvan t = tolvan(s.dir(), {"run", "in", "-o", "out", "-q", "-j", "2"});
    ++runs;
    if (t.status != 0) {
      ++refused;
      EXPECT_EQ(t.status, 1);
      EXPECT_NE(t.err.find("out/P15: is a symbolic link, not a folder of this run's results"), std::string::npos)
          << t.err;
    }
    ASSERT_TRUE(state_of(s / "other") == before) << "run " << runs << " changed the other folder";
  }
  stop = true;
  swapper.join();
  EXPECT_GT(swaps.load(), 1000);
  EXPECT_GT(runs, 10);
  EXPECT_GT(refused, 0);
  EXPECT_LT(refused, runs);  // some runs wrote the folder itself
  EXPECT_TRUE(state_of(s / "other") == before);
}

// A table named as one of the run's own outputs, or the table and the JSON
// as one file: refused before anything is solved.
TEST(OutputAttacks, TheTablesOfARunAreFilesOfTheirOwn) {
  Scratch s;
  fs::copy_file(kFlex, s / "FLEX.DAT");
  fs::create_directories(s / "out/FLEX");  // as an earlier run left it
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"--table", "t.csv", "--json", "t.csv"}, "--json t.csv: the same file as the results table"},
      {{"--table", "out/FLEX/TOLVAN1P.DAT"}, "out/FLEX/TOLVAN1P.DAT: a file this run writes for FLEX.DAT"},
      {{"--json", "./out/FLEX/../FLEX/TOLVAN1X.DAT"}, "a file this run writes for FLEX.DAT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    std::vector<std::string> args = {"run", "FLEX.DAT", "-o", "out", "-q"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Tolvan t = tolvan(s.dir(), args);
    EXPECT_EQ(t.status, 1);
    EXPECT_NE(t.err.find(c.says), std::string::npos) << t.err;
    EXPECT_TRUE(fs::is_empty(s / "out/FLEX"));
  }
}

TEST(OutputFile, DestroyedBeforeItIsCommittedItLeavesTheNameAsItWas) {
  Scratch s;
  spit(s / "t.csv", "old\n");
  {
    app::OutputFile f(s / "t.csv");
    f.write("new, never committed\n");
  }
  EXPECT_EQ(slurp(s / "t.csv"), "old\n");
  expect_no_temporary_files(s.dir());
  app::OutputFile f(s / "t.csv");
  f.write("new\n");
  EXPECT_EQ(slurp(s / "t.csv"), "old\n");  // a reader sees the old file until the end
  f.commit();
  EXPECT_EQ(slurp(s / "t.csv"), "new\n");
}

// The files of one command's run on variant A or B of a problem, by name.
using Files = std::map<std::string, std::string>;

Files files_of(const fs::path& dir) {
  Files f;
  if (!fs::exists(dir)) return f;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file() && !e.path().filename().string().ends_with(".part"))
      f[fs::relative(e.path(), dir).string()] = slurp(e.path());
  return f;
}

pid_t start(const fs::path& cwd, const std::vector<std::string>& args) {
  std::vector<std::string> all = {TOLVAN_APP_EXE};
  all.insert(all.end(), args.begin(), args.end());
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(cwd.c_str()) != 0) ::_exit(127);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

// The table of a run is its last file: present, it stands beside every file
// of its run and nothing else (the charts, the summary and histograms, the
// winner's files and the problems' folders written before it).
TEST(OutputKills, KillsAtRandomMomentsLeaveEveryFileWholeAndNoTableBesideResultsItDoesNotDescribe) {
  struct Kind {
    std::string name;
    std::vector<std::string> args;  // the output folder is "o"
    std::string table;              // the last file: present only beside the whole of its run; "" none
    int kills;
  };
  const std::vector<Kind> kinds = {
      {"run", {"run", "in", "-o", "o", "-q", "-j", "2"}, "results.csv", 80},
      {"sweep", {"sweep", "in/P00.DAT", "--vary", "RELIAB=80:95:40", "-o", "o", "-q", "-j", "2"}, "sweep.csv", 60},
      {"sweep Monte Carlo",
       {"sweep", "in/P00.DAT", "--samples", "400", "--dist", "RELIAB=normal(90,2)", "-o", "o", "-q", "-j", "2"},
       "samples.csv", 40},
      {"optimise", {"optimise", "in/P00.DAT", "--vary", "RELIAB=80:95:40", "-o", "o", "-q", "-j", "2"},
       "candidates.csv", 60},
      {"draw", {"draw", "in/P00.DAT", "-o", "o"}, "", 20},
  };
  std::mt19937 random(20261225);
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    // Two sets of inputs, A and B, that give different files; whole runs of
    // each give the files a killed run may leave.
    Scratch s;
    std::string flex = slurp(kFlex);
    Files whole[2];
    for (int v = 0; v < 2; ++v) {
      fs::remove_all(s / "in");
      fs::create_directories(s / "in");
      for (int i = 0; i < 30; ++i) {
        std::string text = flex;
        if (v == 1) text.replace(text.find("EX-F1"), 5, "EX-F2");  // another name of the problem
        spit(s / "in" / ((i < 10 ? "P0" : "P") + std::to_string(i) + ".DAT"), text);
      }
      fs::remove_all(s / "o");
      const Tolvan t = tolvan(s.dir(), k.args);
      ASSERT_EQ(t.status, 0) << t.err;
      whole[v] = files_of(s / "o");
      fs::copy(s / "in", s / ("in" + std::to_string(v)), fs::copy_options::recursive);
    }
    ASSERT_TRUE(whole[0] != whole[1]);
    int with_table = 0, part_way = 0;
    for (int n = 0; n < k.kills; ++n) {
      const int v = n % 2;
      fs::remove_all(s / "in");
      fs::copy(s / ("in" + std::to_string(v)), s / "in", fs::copy_options::recursive);
      const pid_t pid = start(s.dir(), k.args);
      ASSERT_GT(pid, 0);
      std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(random)));
      ::kill(pid, SIGKILL);
      int raw = 0;
      ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
      const Files now = files_of(s / "o");
      if (!now.empty() && (k.table.empty() || !now.count(k.table))) ++part_way;
      // Every file wholly A's or B's.
      for (const auto& [name, bytes] : now) {
        const bool from_a = whole[0].count(name) && whole[0].at(name) == bytes;
        const bool from_b = whole[1].count(name) && whole[1].at(name) == bytes;
        ASSERT_TRUE(from_a || from_b) << "kill " << n << ": " << name << " is neither run's whole file";
      }
      // A table only beside the results it describes: a run writes its table
      // last, and removes the earlier run's tables at its start.
      auto only_from = [&](const std::string& name, const std::string& bytes) {
        const bool a = whole[0].count(name) && whole[0].at(name) == bytes;
        const bool b = whole[1].count(name) && whole[1].at(name) == bytes;
        return a == b ? -1 : a ? 0 : 1;
      };
      if (k.table.empty()) continue;
      if (now.count(k.table)) {
        const int of = only_from(k.table, now.at(k.table));
        ASSERT_GE(of, 0);
        ASSERT_EQ(now, whole[of]) << "kill " << n << ": the table beside other than the whole of its run";
        ++with_table;
      } else if (k.name != "run") {
        int seen = -1;
        for (const auto& [name, bytes] : now) {
          const int of = only_from(name, bytes);
          if (of < 0) continue;
          if (seen >= 0) {
            ASSERT_EQ(of, seen) << "kill " << n << ": " << name << " beside another run's files";
          }
          seen = of;
        }
      }
    }
    std::printf("%s: %d kills, %d left the table, %d files without it\n", k.name.c_str(), k.kills, with_table,
                part_way);
    // Whatever was left, a whole run afterwards writes its files as ever,
    // and the temporary files killed runs left in the folder are gone.
    const Tolvan t = tolvan(s.dir(), k.args);
    EXPECT_EQ(t.status, 0) << t.err;
    EXPECT_EQ(files_of(s / "o"), whole[(k.kills - 1) % 2]);
    for (const auto& e : fs::directory_iterator(s / "o"))
      EXPECT_FALSE(e.path().filename().string().ends_with(".part")) << e.path();
  }
}

}  // namespace
}  // namespace tolvan::testing
