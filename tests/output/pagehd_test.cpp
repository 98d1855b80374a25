/*
 * Checks the page header that PAGEHD writes against text built here. Each test fills a
 * DesignRecord, sets the page number itself, lets PAGEHD write to the units of a MemoryRun and
 * then reads that run's report.
 */
#include <gtest/gtest.h>

#include <string>

#include "output/pagehd.h"
#include "run/memory_run.h"
#include "support/run_program.h"

namespace tolvan {
namespace {

using testing::crlf;
using testing::same_bytes;

// The page number must come two columns wide and the other texts already padded to 6 and 60
// characters, since nothing is padded here. The control character and its three NULs are a record
// of their own.
std::string header(char control, const std::string& probno, const std::string& page,
                   const std::string& t1, const std::string& t2) {
  const std::string b8(8, ' '), b10(10, ' ');
  return std::string(1, control) + std::string(3, '\0') + "\r\n" +
         crlf({" ", " ", " ",
               b8 + "TOLVAN (1) - BRIMEL DESIGN OF NEW PAVEMENT STRUCTURES PROGRAM",
               b8 + std::string(13, ' ') + "VERSION 1 - SEPTEMBER 1986",
               " ",
               b8 + "PROBLEM NO. " + probno + std::string(40, ' ') + "Page" + page,
               b10 + t1, b10 + t2});
}

TEST(Pagehd, TenRecordsWithPageControl) {
  DesignRecord d;
  d.IOUT = 6;
  d.PROBNO = Text<6>::from("P-17");
  d.TITLE(1) = Text<60>::from("FIRST TITLE LINE");
  d.TITLE(2) = Text<60>::from("SECOND");
  MemoryRun run;
  rec::Units& io = run.io;
  d.IPAGE = 1;
  PAGEHD(d, io);
  d.IPAGE = 2;
  PAGEHD(d, io);
  d.IPAGE = 12;
  PAGEHD(d, io);
  EXPECT_EQ(d.IPAGE, 12);  // PAGEHD never changes the page counter
  const std::string t1 = "FIRST TITLE LINE" + std::string(44, ' ');
  const std::string t2 = "SECOND" + std::string(54, ' ');
  // Page 1 starts with a carriage return, pages 2 and 12 with a form feed.
  EXPECT_TRUE(same_bytes(header('\r', "P-17  ", " 1", t1, t2) + header('\f', "P-17  ", " 2", t1, t2) +
                             header('\f', "P-17  ", "12", t1, t2),
                         run.report()));
}

TEST(Pagehd, UnreadTextsAreWrittenAsTheirNuls) {
  DesignRecord d;  // texts start NUL-filled
  d.IOUT = 6;
  d.IPAGE = 1;
  MemoryRun run;
  rec::Units& io = run.io;
  PAGEHD(d, io);
  const std::string& s = run.report();
  EXPECT_NE(s.find("PROBLEM NO. " + std::string(6, '\0') + std::string(40, ' ') + "Page 1\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace tolvan
