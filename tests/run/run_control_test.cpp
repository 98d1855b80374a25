// The run control through the real program: the name file, the run files,
// the failure messages and the exit status.
#include <gtest/gtest.h>

#include "support/run_program.h"

namespace tolvan::testing {
namespace {

// Runs the real program in a scratch directory with a chosen set of files, command line and
// console input, then checks the console text, the exit status and the files left behind. The
// cases follow the search for the input file name: first the name file, then the command line if
// the name is blank, then a prompt at the console. Most of them let the search end at a file that
// does not exist, because the failure message then shows which name was formed and where it came
// from.
const std::string kStart = crlf({"", "Analysis Program Running ..."});

// The last line names the directory searched, the scratch directory of the
// run, so that a run from the wrong directory is obvious.
TEST(RunControl, MissingNameFile) {
  const auto r = run_program({});
  EXPECT_NE(r.status, 0);
  // The expected text stops at the slash that opens the directory, since the rest of the path
  // differs from run to run.
  const std::string head = kStart + crlf({"", "? Error: File not found error in file TOLVAN1N.DAT",
                                          "  Error Code 1032, Status 000A"}) +
                           "  Stopped while opening unit 4, the name file: looked in /";
  // Stops the test here if the console text is too short, as the substr calls below count on its
  // length.
  ASSERT_GT(r.console.size(), head.size());
  EXPECT_TRUE(same_bytes(head, r.console.substr(0, head.size())));
  // Starting one character early keeps the slash, which the search for the scratch directory
  // needs.
  const std::string dir = r.console.substr(head.size() - 1);
  EXPECT_NE(dir.find("/tolvan-e2e-"), std::string::npos) << dir;
  // The first line break is also the end of the text, so nothing is printed after the directory.
  EXPECT_EQ(dir.find("\r\n"), dir.size() - 2) << dir;
  EXPECT_TRUE(r.files.empty());
}

TEST(RunControl, NameFileNamingAMissingInputFile) {
  // The word behind the blanks must not become part of the name: the message shows PROB1.DAT
  // alone.
  const auto r = run_program({{"TOLVAN1N.DAT", "PROB1.DAT                               extra\r\n"}});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.console.find("? Error: File not found error in file PROB1.DAT\r\n"
                           "  Error Code 1032, Status 000A\r\n"),
            std::string::npos)
      << r.console;
  EXPECT_EQ(r.files.size(), 1u);  // nothing created
}

TEST(RunControl, MissingDirectoryOfTheInputFile) {
  // A missing directory has its own error code, 1033 against 1032 for a missing file, with the
  // same status 000A.
  const auto r = run_program({{"TOLVAN1N.DAT", "NODIR/PROB1.DAT\r\n"}});
  EXPECT_NE(r.console.find("? Error: File not found error in file NODIR/PROB1.DAT\r\n"
                           "  Error Code 1033, Status 000A\r\n"),
            std::string::npos)
      << r.console;
}

TEST(RunControl, BlankInsideTheName) {
  // A blank between two parts does not end the name. The whole text is reported as a bad name,
  // with 1027 instead of the 1032 of a missing file.
  const auto r = run_program({{"TOLVAN1N.DAT", "PROB 1.DAT\r\n"}});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.console.find("? Error: File name error in file PROB 1.DAT\r\n"
                           "  Error Code 1027, Status 0007\r\n"),
            std::string::npos)
      << r.console;
  // The one file is the name file that the test itself supplied.
  EXPECT_EQ(r.files.size(), 1u);
}

TEST(RunControl, EmptyNameFileIsTheEndOfFileCase) {
  // With no record at all the read fails, unlike a blank record, which sends the program on to the
  // command line or the console.
  const auto r = run_program({{"TOLVAN1N.DAT", ""}});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.console.find("? Error: Operation error in file TOLVAN1N.DAT\r\n"
                           "  Error Code 1298, Status 0003\r\n"),
            std::string::npos)
      << r.console;
}

TEST(RunControl, BlankNameComesFromTheCommandLine) {
  // The comma ends the name, so OTHER is left out, and the last message line tells that the name
  // came from the command line.
  const auto r = run_program({{"TOLVAN1N.DAT", "      \r\n"}}, "MISSING.DAT,OTHER");
  EXPECT_NE(r.console.find("File not found error in file MISSING.DAT\r\n  Error Code 1032, Status 000A\r\n"
                           "  Stopped while opening unit 5, the input data file named on the command line\r\n"),
            std::string::npos)
      << r.console;
  EXPECT_EQ(r.console.find("Please enter name"), std::string::npos);
}

TEST(RunControl, BlankNameAsksAtTheConsoleUntilAWordComes) {
  // The empty line and the line with only blanks and a comma give no word, so each brings the
  // prompt back; the third answer ends at its blank and gives TYPED.DAT. That makes three prompts
  // in all. The typed text is not part of the captured console, so the next message follows
  // directly after the question.
  const auto r = run_program({{"TOLVAN1N.DAT", "\r\n"}}, "", "\n  ,  \nTYPED.DAT rest\n");
  EXPECT_TRUE(same_bytes(kStart + crlf({"File name missing or blank - Please enter name"}) + "UNIT 5? " +
                             crlf({"File name missing or blank - Please enter name"}) + "UNIT 5? " +
                             crlf({"File name missing or blank - Please enter name"}) + "UNIT 5? " +
                             crlf({"", "? Error: File not found error in file TYPED.DAT",
                                   "  Error Code 1032, Status 000A",
                                   "  Stopped while opening unit 5, the input data file typed at the console"}),
                         r.console));
}

TEST(RunControl, ConsoleInputEndingWithoutANameStops) {
  // Here the console input is at its end before the first answer; the run has to stop with an
  // error on CON.
  const auto r = run_program({{"TOLVAN1N.DAT", "\r\n"}}, "", "");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.console.find("? Error: Operation error in file CON\r\n"), std::string::npos) << r.console;
}

TEST(RunControl, OnlyColumnsOneToFortyFormTheName) {
  // 40 characters of name; column 41 onwards is ignored.
  const std::string name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.DAT";
  // A shorter name would let XYZ slip into the first 40 columns and change what is tested: 26
  // letters, 10 digits and .DAT make exactly 40.
  ASSERT_EQ(name.size(), 40u);
  const auto r = run_program({{"TOLVAN1N.DAT", name + "XYZ\r\nsecond line\r\n"}});
  // The line break right behind the name makes the match fail if even one character of XYZ were
  // taken in.
  EXPECT_NE(r.console.find("File not found error in file " + name + "\r\n"), std::string::npos)
      << r.console;
}

}  // namespace
}  // namespace tolvan::testing

namespace tolvan::testing {
namespace {

// An input data file named like one of the run's new files is never
// replaced by it: the run stops before the problem is lost.
TEST(RunControl, InputNamedLikeAnOutputFileIsKept) {
  const std::string problem = read_fixture("input/analysis.dat");
  // The name file points to TOLVAN1S.DAT, which holds a real problem, so the clash of names is the
  // only reason to stop.
  const auto r = run_program({{"TOLVAN1N.DAT", "TOLVAN1S.DAT\r\n"}, {"TOLVAN1S.DAT", problem}});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find("? Error: File in use error in file TOLVAN1S.DAT\r\n"
                           "  Error Code 1046, Status 000C\r\n"),
            std::string::npos)
      << r.console;
  // Must hold before the next line dereferences the result; the contents are then compared whole,
  // so a file emptied or rewritten under the same name fails too.
  ASSERT_TRUE(r.file("TOLVAN1S.DAT"));
  EXPECT_EQ(*r.file("TOLVAN1S.DAT"), problem);
}

}  // namespace
}  // namespace tolvan::testing
