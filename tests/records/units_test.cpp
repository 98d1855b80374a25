// Output files on disk: a new file replaces an older one of the same name,
// however long the older one was and however the run ends.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "records/units.h"
#include "support/run_program.h"

namespace tolvan::rec {
namespace {
namespace fs = std::filesystem;

class OutputFile : public ::testing::Test {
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

TEST_F(OutputFile, ReplacesALongerFile) {
  put("OUT.DAT", old_text_);
  Units io;
  io.open_new(6, "OUT.DAT", "creating");
  io.out(6).record("AB");
  io.out(6).record("");
  io.close_all();
  EXPECT_EQ(get("OUT.DAT"), "AB\r\n \r\n");
}

TEST_F(OutputFile, NothingWrittenLeavesItEmpty) {
  put("OUT.DAT", old_text_);
  Units io;
  io.open_new(6, "OUT.DAT", "creating");
  io.open_new(7, "NEW.DAT", "creating");
  io.close_all();
  EXPECT_EQ(get("OUT.DAT"), "");
  ASSERT_TRUE(fs::exists("NEW.DAT"));
  EXPECT_EQ(fs::file_size("NEW.DAT"), 0u);
}

TEST_F(OutputFile, RewoundFileKeepsOnlyTheLaterText) {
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
TEST_F(OutputFile, UnitsDroppedWithoutClosingStillCut) {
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

// A file that the run reads and then creates anew is empty from the moment
// it is created, as the reader sees it.
TEST_F(OutputFile, FileAlsoReadIsEmptiedAtItsCreation) {
  put("SAME.DAT", "RECORD 1\r\nRECORD 2\r\n");
  Units io;
  io.open_existing(5, "SAME.DAT", "opening");
  io.open_new(6, "SAME.DAT", "creating");
  std::string_view rec;
  EXPECT_FALSE(io.in(5).next(rec));
  io.close_all();
  EXPECT_EQ(get("SAME.DAT"), "");
}

TEST_F(OutputFile, DeviceIsWrittenWithoutCutting) {
  Units io;
  io.open_new(6, "/dev/null", "creating");
  io.out(6).record("TO NOWHERE");
  EXPECT_NO_THROW(io.out(6).close());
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
