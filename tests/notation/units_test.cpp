// Run files on disk: a new file replaces an older one of the same name,
// however long the older one was and however the run ends; an input file is
// read in chunks into the same records as its bytes in memory.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "notation/failure.h"
#include "notation/units.h"
#include "support/run_program.h"

namespace tolvan::rec {
namespace {
namespace fs = std::filesystem;

class RunFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "tolvan-units-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  static void put(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string get(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  const std::string old_text_ = std::string(20000, 'x') + "\r\n";

 private:
  fs::path dir_, old_;
};

TEST_F(RunFile, ReplacesALongerFile) {
  put("OUT.DAT", old_text_);
  Units io;
  io.open_new(6, "OUT.DAT", "creating");
  io.out(6).record("AB");
  io.out(6).record("");
  io.close_all();
  EXPECT_EQ(get("OUT.DAT"), "AB\r\n \r\n");
}

TEST_F(RunFile, NothingWrittenLeavesItEmpty) {
  put("OUT.DAT", old_text_);
  Units io;
  io.open_new(6, "OUT.DAT", "creating");
  io.open_new(7, "NEW.DAT", "creating");
  io.close_all();
  EXPECT_EQ(get("OUT.DAT"), "");
  ASSERT_TRUE(fs::exists("NEW.DAT"));
  EXPECT_EQ(fs::file_size("NEW.DAT"), 0u);
}

TEST_F(RunFile, RewoundFileKeepsOnlyTheLaterText) {
  Units io;
  io.open_new(8, "OUT.DAT", "creating");
  io.out(8).record("A RECORD THAT THE REWIND DROPS");
  io.flush_all();
  io.rewind(8);
  io.out(8).record("B");
  io.close_all();
  EXPECT_EQ(get("OUT.DAT"), "B\r\n");
}

// A run that ends without closing its units keeps what reached the file,
// and nothing of the older file.
TEST_F(RunFile, UnitsDroppedWithoutClosingKeepWhatReachedTheFile) {
  put("OUT.DAT", old_text_);
  {
    Units io;
    io.open_new(6, "OUT.DAT", "creating");
    io.out(6).record("WRITTEN");
    io.flush_all();
    io.out(6).record("STILL IN THE BUFFER");
  }
  EXPECT_EQ(get("OUT.DAT"), "WRITTEN\r\n");
}

// A file that the run reads is never replaced by one it creates: the run
// stops, and the file keeps the problem.
TEST_F(RunFile, FileTheRunReadsIsNeverReplaced) {
  put("SAME.DAT", "RECORD 1\r\nRECORD 2\r\n");
  Units io;
  io.open_existing(5, "SAME.DAT", "opening");
  try {
    io.open_new(6, "SAME.DAT", "creating unit 6");
    FAIL() << "the input file was replaced";
  } catch (const RunFailure& f) {
    EXPECT_EQ(f.kind, kFileInUse);
    EXPECT_EQ(f.file, "SAME.DAT");
  }
  std::string_view rec;
  ASSERT_TRUE(io.in(5).next(rec));
  EXPECT_EQ(rec, "RECORD 1");
  io.close_all();
  EXPECT_EQ(get("SAME.DAT"), "RECORD 1\r\nRECORD 2\r\n");
}

// The old file is replaced, not written through: another name of the old
// file keeps the old text.
TEST_F(RunFile, ReplacedFileIsANewFile) {
  put("OUT.DAT", old_text_);
  fs::create_hard_link("OUT.DAT", "OLD.DAT");
  Units io;
  io.open_new(6, "OUT.DAT", "creating");
  io.out(6).record("NEW");
  io.close_all();
  EXPECT_EQ(get("OUT.DAT"), "NEW\r\n");
  EXPECT_EQ(get("OLD.DAT"), old_text_);
}

TEST_F(RunFile, DeviceIsWritten) {
  Units io;
  io.open_new(6, "/dev/null", "creating");
  io.out(6).record("TO NOWHERE");
  EXPECT_NO_THROW(io.out(6).close());
}

// The folder is reserved while one set of units has new files open there:
// another set stops with "File in use" and touches nothing, until the first
// is closed.
TEST_F(RunFile, FolderIsReservedWhileItsNewFilesAreOpen) {
  put("OUT.DAT", old_text_);
  Units first;
  first.open_new(6, "OUT.DAT", "creating unit 6");
  first.open_new(7, "MORE.DAT", "creating unit 7");  // the same run: still its folder
  {
    Units second;
    try {
      second.open_new({{6, "OTHER.DAT", "creating unit 6"}, {7, "OUT.DAT", "creating unit 7"}});
      FAIL() << "a second run wrote into a reserved folder";
    } catch (const RunFailure& f) {
      EXPECT_EQ(f.kind, kFileInUse);
      EXPECT_EQ(f.file, "OTHER.DAT");
    }
    EXPECT_FALSE(fs::exists("OTHER.DAT"));
  }
  first.out(6).record("FIRST");
  first.close_all();
  Units third;
  EXPECT_NO_THROW(third.open_new(6, "OUT.DAT", "creating unit 6"));
  third.close_all();
  EXPECT_EQ(get("OUT.DAT"), "");
}

// Records read from a file, in chunks, are those read from the same bytes in
// memory, also where a CR LF or a lone CR falls at the end of a chunk.
TEST_F(RunFile, FileRecordsMatchTheSameBytesInMemory) {
  std::vector<std::string> contents;
  // 30 records of 131 characters, then one of 105: its CR is byte 4096.
  std::string at_edge;
  for (int i = 0; i < 30; ++i) at_edge += std::string(131, static_cast<char>('A' + i % 26)) + "\r\n";
  at_edge += std::string(105, 'Z') + "\r\n" + "NEXT\r\n";
  contents.push_back(at_edge);
  std::string lone = at_edge.substr(0, 3990) + std::string(105, 'Y') + "\rX\r\nEND";
  contents.push_back(lone);
  std::string mixed;
  for (int i = 0; mixed.size() < 13000; ++i)
    mixed += std::string(static_cast<std::size_t>(i * 37 % 120), static_cast<char>('0' + i % 10)) +
             (i % 7 == 0 ? "\rA\nB" : "") + "\r\n";
  contents.push_back(mixed);
  contents.push_back(mixed.substr(0, 5000) + "\x1a" + mixed.substr(5000));
  for (const std::string& bytes : contents) {
    put("IN.DAT", bytes);
    Units io;
    io.open_existing(5, "IN.DAT", "opening");
    io.attach(6, InUnit::memory(bytes, "MEM.DAT"));
    std::string_view a, b;
    int n = 0;
    while (true) {
      const bool more = io.in(5).next(a);
      ASSERT_EQ(more, io.in(6).next(b)) << "record " << n + 1;
      if (!more) break;
      ASSERT_EQ(a, b) << "record " << n + 1;
      ++n;
    }
    EXPECT_GT(n, 2);
  }
}

// A file is read in pieces of about the size it had when it was opened
// (the bytes of most input files in one piece): small files, and a file that
// grows after it is opened, read in pieces of a few bytes with CR LF and a
// lone CR split across them, give the records of the same bytes in memory.
TEST_F(RunFile, PiecesOfTheOpeningSizeGiveTheRecordsOfTheBytesInMemory) {
  std::string grown;
  for (int i = 0; grown.size() < 6000; ++i)
    grown += std::string(static_cast<std::size_t>(i * 13 % 40), static_cast<char>('a' + i % 26)) +
             (i % 5 == 0 ? "\rq" : "") + "\r\n";
  const struct {
    std::string at_open, added;
  } cases[] = {{"AB\r\nCD\r\n", ""}, {"A\rB\r\n", ""}, {"", ""}, {"X", ""}, {"ONE\r\n", grown},
               {"\r", "\nTWO\r\n"}, {std::string(4094, 'Z').substr(0, 120) + "\r\n", grown}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.at_open.size() << " + " << c.added.size() << " bytes");
    put("IN.DAT", c.at_open);
    Units io;
    io.open_existing(5, "IN.DAT", "opening");
    if (!c.added.empty()) put("IN.DAT", c.at_open + c.added);
    io.attach(6, InUnit::memory(c.at_open + c.added, "MEM.DAT"));
    std::string_view a, b;
    for (int n = 1;; ++n) {
      const bool more = io.in(5).next(a);
      ASSERT_EQ(more, io.in(6).next(b)) << "record " << n;
      if (!more) break;
      ASSERT_EQ(a, b) << "record " << n;
    }
  }
}

// The whole program over older and longer output files of a problem writes
// the same three files as in an empty directory.
TEST(OutputFiles, OlderOutputFilesAreReplacedWhole) {
  using tolvan::testing::run_program;
  using tolvan::testing::same_bytes;
  const std::map<std::string, std::string> problem = {
      {"TOLVAN1N.DAT", "PROB.DAT\r\n"},
      {"PROB.DAT", tolvan::testing::read_fixture("input/flexible.dat")}};
  const auto clean = run_program(problem);
  ASSERT_EQ(clean.status, 0) << clean.console;
  auto stale = problem;
  for (const char* name : {"TOLVAN1P.DAT", "TOLVAN1S.DAT", "TOLVAN1X.DAT"})
    stale[name] = std::string(50000, '#') + "\r\n";
  const auto again = run_program(stale);
  ASSERT_EQ(again.status, 0) << again.console;
  for (const char* name : {"TOLVAN1P.DAT", "TOLVAN1S.DAT", "TOLVAN1X.DAT"}) {
    ASSERT_TRUE(clean.file(name) && again.file(name)) << name;
    EXPECT_TRUE(same_bytes(*clean.file(name), *again.file(name))) << name;
  }
}

}  // namespace
}  // namespace tolvan::rec
