/*
 * Exercises formatted reading and writing on units held in memory. Field conversion is tested
 * first through read_real and read_integer, which return a status; then come whole statements,
 * where a bad field or the end of the input arrives as a thrown RunFailure. A read statement takes
 * as many records as its format and items call for, so the order of the reads in a test has to
 * follow the lines of its content.
 */
#include <gtest/gtest.h>

#include <string>

#include "notation/failure.h"
#include "notation/statement.h"

namespace tolvan::rec {
namespace {

constexpr int kIn = 5, kOut = 6;

Units with_input(std::string content) {
  Units io;
  io.attach(kIn, InUnit::memory(std::move(content), "PROB.DAT"));
  io.attach(kOut, OutUnit::memory("OUT.DAT"));
  return io;
}

// --------------------------------------------------------- reading numbers

struct RealCase { const char* field; real value; };

TEST(ReadReal, FieldsOfOneDescriptor) {
  // Blanks before a number are skipped, but once it has begun a blank or tab counts as a zero: "12
  // " is 12000 and "1 .5" is 10.5. A sign alone can start an exponent, so "1.5-3" is 1.5e-3.
  // "1E-50" underflows to zero and is still Ok, and 16777217 rounds to the nearest 32-bit real.
  const RealCase cases[] = {
      {"  12.", 12},      {"   12", 12},     {"12   ", 12000},  {"12", 12},
      {"", 0},            {"     ", 0},      {"-", 0},          {".", 0},
      {"+.", 0},          {"  -5", -5},      {"- 5", -5},       {"1.5-3", 1.5e-3f},
      {"1.5E-3", 1.5e-3f}, {"1.5d2", 150},   {"2e1", 20},       {"1 .5", 10.5f},
      {"1.E 2", 100},     {"\t\t12", 12},    {"1\t2", 102},     {"0.1", 0.1f},
      {"1E-50", 0},       {"+3.25", 3.25f},  {"16777217", 16777216.0f},
  };
  for (const auto& c : cases) {
    // No case expects -99, so a zero in the table has to have been stored by the call.
    real v = -99;
    EXPECT_EQ(read_real(c.field, 0, v), FieldStatus::Ok) << '"' << c.field << '"';
    EXPECT_EQ(v, c.value) << '"' << c.field << '"';
  }
}

TEST(ReadReal, ScaleWithoutAPoint) {
  real v = 0;
  // The second argument places the point only when the field has none: "1234" with 2 gives 12.34,
  // while "12.34" ignores the 3.
  ASSERT_EQ(read_real("1234", 2, v), FieldStatus::Ok);
  EXPECT_EQ(v, 12.34f);
  ASSERT_EQ(read_real("12.34", 3, v), FieldStatus::Ok);
  EXPECT_EQ(v, 12.34f);
}

TEST(ReadReal, NotNumbers) {
  // A lone sign or point reads as zero, yet an exponent needs a digit before it and after it:
  // "E5", ".E1" and "1E+" are refused.
  for (const char* f : {"1.2.3", "abc", "12a", "1E", "1E+", "E5", "--1", "1,5", "1-", ".E1"}) {
    real v = 0;
    EXPECT_EQ(read_real(f, 0, v), FieldStatus::NotANumber) << '"' << f << '"';
  }
  real v = 0;
  EXPECT_EQ(read_real("1E39", 0, v), FieldStatus::OutOfRange);
  EXPECT_EQ(read_real("-9E99999999", 0, v), FieldStatus::OutOfRange);
}

TEST(ReadInteger, Fields) {
  integer v = 0;
  EXPECT_EQ(read_integer("    2", v), FieldStatus::Ok);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(read_integer("2    ", v), FieldStatus::Ok);
  EXPECT_EQ(v, 20000);
  EXPECT_EQ(read_integer(" -12", v), FieldStatus::Ok);
  EXPECT_EQ(v, -12);
  EXPECT_EQ(read_integer("-2147483648", v), FieldStatus::Ok);
  EXPECT_EQ(v, -2147483647 - 1);
  EXPECT_EQ(read_integer("2147483648", v), FieldStatus::OutOfRange);
  EXPECT_EQ(read_integer("1.", v), FieldStatus::NotANumber);
  EXPECT_EQ(read_integer("1E2", v), FieldStatus::NotANumber);
}

// ------------------------------------------------------------ statements

TEST(ReadStatement, ColumnsBeyondTheLineReadAsNothing) {
  // "12" at the very end of a line is 12; followed by blanks in a line that
  // goes on, it is 12000.
  auto io = with_input("   12\r\n12   9\r\n   1212\r\n");
  real a = 0, b = 0;
  read<"(F5.0)">(io, kIn, a);
  EXPECT_EQ(a, 12);
  read<"(2F5.0)">(io, kIn, a, b);
  EXPECT_EQ(a, 12000);
  EXPECT_EQ(b, 9);  // column 6 holds 9 and the line ends there
  // Columns 4-8 are asked for but the line ends at column 7. The absent column adds no zero, so
  // this is 1212 and not 12120.
  read<"(3X,F5.0)">(io, kIn, a);
  EXPECT_EQ(a, 1212);
}

TEST(ReadStatement, CommaEndsTheField) {
  // The comma closes a five-column field after one character, and the next field starts just past
  // it. This happens before conversion; read_real itself refuses "1,5".
  auto io = with_input("1,2\r\n");
  Arr<real, 8> v;
  read<"(8F5.0)">(io, kIn, v);
  EXPECT_EQ(v(1), 1);
  EXPECT_EQ(v(2), 2);
  for (int i = 3; i <= 8; ++i) EXPECT_EQ(v(i), 0);
}

TEST(ReadStatement, EmptyLineGivesZeros) {
  auto io = with_input("\r\nX\r\n");
  Arr<real, 8> v;
  // The old value shows whether an absent field stores zero or leaves its item alone. The record X
  // would fail as a number if the statement went on to it.
  v(3) = 7;
  read<"(8F5.0)">(io, kIn, v);
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(v(i), 0);
}

TEST(ReadStatement, ReversionReadsFurtherRecords) {
  auto io = with_input("TITLE ONE\r\nTITLE TWO\r\n    1    2    3    4    5    6    7    8    9   10   11   12\r\n"
                       "   13\r\nZ\r\n");
  Arr<Text<60>, 2> title;
  read<"(A60)">(io, kIn, title);
  EXPECT_EQ(title(1).view().substr(0, 10), "TITLE ONE ");
  EXPECT_EQ(title(2).view().substr(0, 9), "TITLE TWO");
  Arr<real, 24> rmod;
  // Twenty-four items on twelve descriptors take two records. The second ends after 13, so the
  // other eleven items become zero, and the Z read next shows that no third record was taken.
  read<"(12F5.0)">(io, kIn, rmod);
  for (int i = 1; i <= 13; ++i) EXPECT_EQ(rmod(i), static_cast<real>(i));
  for (int i = 14; i <= 24; ++i) EXPECT_EQ(rmod(i), 0);
  Text<1> code;
  read<"(2A1)">(io, kIn, code);
  EXPECT_EQ(code.view(), "Z");
}

TEST(ReadStatement, TwoA1WithOneItemSkipsTheRest) {
  auto io = with_input("AB\r\nCD\r\n");
  Text<1> c1, c2;
  read<"(2A1)">(io, kIn, c1);
  read<"(2A1)">(io, kIn, c2);
  EXPECT_EQ(c1.view(), "A");
  EXPECT_EQ(c2.view(), "C");
}

TEST(ReadStatement, TextWidthAgainstLength) {
  auto io = with_input("ABCDEFGH\r\nAB\r\n");
  Text<4> last;
  read<"(A6)">(io, kIn, last);  // w > n: the last n of the w columns
  EXPECT_EQ(last.view(), "CDEF");
  Text<4> padded;
  read<"(A3)">(io, kIn, padded);  // w < n: the w columns, then blanks
  EXPECT_EQ(padded.view(), "AB  ");
}

TEST(InputRecords, EndOnlyAtCrLf) {
  std::string content = "A\rB\nC\r\nlast";
  auto io = with_input(content);
  Text<5> t;
  read<"(A5)">(io, kIn, t);
  EXPECT_EQ(t.view(), "A\rB\nC");
  read<"(A5)">(io, kIn, t);  // a last line without CR LF is still a record
  EXPECT_EQ(t.view(), "last ");
  EXPECT_THROW(read<"(A5)">(io, kIn, t), RunFailure);
}

TEST(InputRecords, Code26EndsTheFile) {
  auto io = with_input(std::string("ONE\r\nTW\x1aO\r\nTHREE\r\n"));
  Text<3> t;
  read<"(A3)">(io, kIn, t);
  read<"(A3)">(io, kIn, t);
  // Code 26 ends both the record and the file: TW is padded to three characters, and neither the O
  // nor THREE can be reached.
  EXPECT_EQ(t.view(), "TW ");
  try {
    read<"(A3)">(io, kIn, t);
    FAIL() << "no failure at the end of the file";
  } catch (const RunFailure& f) {
    EXPECT_EQ(f.kind, kOperation);
    EXPECT_EQ(f.code, 1298);
    EXPECT_EQ(f.file, "PROB.DAT");
  }
}

TEST(InputRecords, LineOver131CharactersFails) {
  // Length is checked for the whole record, so 132 characters fail even though A1 needs one
  // column; 131 is the longest accepted.
  auto io = with_input(std::string(131, '1') + "\r\n" + std::string(132, '1') + "\r\n");
  Text<1> t;
  read<"(A1)">(io, kIn, t);
  try {
    read<"(A1)">(io, kIn, t);
    FAIL();
  } catch (const RunFailure& f) {
    EXPECT_EQ(f.kind, kDataFormat);
    EXPECT_EQ(f.code, 1273);
  }
}

TEST(ReadStatement, UnreadableFieldsFailWithTheirCodes) {
  struct Case { const char* line; int code; };
  for (const Case c : {Case{" 1.2.", 1236}, Case{"    x", 1236}, Case{"1E40", 1236}}) {
    auto io = with_input(std::string(c.line) + "\r\n");
    real v = 0;
    try {
      read<"(F5.0)">(io, kIn, v);
      FAIL() << c.line;
    } catch (const RunFailure& f) {
      EXPECT_EQ(f.kind, kDataFormat) << c.line;
      EXPECT_EQ(f.code, c.code) << c.line;
      EXPECT_NE(f.where.find("columns 1-5"), std::string::npos) << f.where;
    }
  }
  auto io = with_input("  2.5\r\n");
  integer n = 0;
  try {
    read<"(I5)">(io, kIn, n);
    FAIL();
  } catch (const RunFailure& f) {
    EXPECT_EQ(f.code, 1274);
  }
}

// ---------------------------------------------------------------- writing

// What the statements of `statements` write on a memory unit.
template <class Statements>
std::string written(Statements&& statements) {
  auto io = with_input("");
  statements(io);
  return io.out(kOut).contents();
}

TEST(WriteStatement, EmptyRecordsAreOneBlank) {
  // Each slash closes a record; the two before 8X close empty ones, written as one blank each.
  EXPECT_EQ(written([](Units& io) { write<"(//8X,'ROADBED SOIL RESILIENT MODULI')">(io, kOut); }),
            " \r\n \r\n        ROADBED SOIL RESILIENT MODULI\r\n");
}

TEST(WriteStatement, TrailingLiteralsAreStillWritten) {
  EXPECT_EQ(written([](Units& io) {
              write<"(' DIN = ',F8.2,',  THPCC =',F8.2,' END'/' NEXT')">(io, kOut, 10.0f, 9.449f);
            }),
            " DIN =    10.00,  THPCC =    9.45 END\r\n NEXT\r\n");
}

TEST(WriteStatement, StopsAtTheFirstDescriptorWithoutItem) {
  EXPECT_EQ(written([](Units& io) { write<"(F5.1,F10.0,I5)">(io, kOut, 20.0f, 5000000.0f); }),
            " 20.0  5000000.\r\n");
}

TEST(WriteStatement, ReversionWritesOneRecordPerCycle) {
  EXPECT_EQ(written([](Units& io) {
              auto w = writer<"(A11,F9.2)">(io, kOut);
              // The third put finds the format used up, so the first record is closed and A11 is
              // met again.
              w.put(Text<11>::from("SURFACE")).put(4.5f).put(Text<11>::from("BASE")).put(12.5f);
              w.end();
            }),
            "SURFACE         4.50\r\nBASE           12.50\r\n");
}

TEST(WriteStatement, BlanksAndDoubledApostrophesInFormats) {
  EXPECT_EQ(written([](Units& io) { write<"(  8X , 'IT''S'   'TWO'  ,  2 I 3 , ' X')">(io, kOut, 1, 22); }),
            "        IT'STWO  1 22 X\r\n");
}

TEST(WriteStatement, FormatsJoinedFromPartsWriteAsOne) {
  static constexpr FixedString kTail = "8X,'TAIL',F6.1)";
  static_assert((FixedString("(/") + kTail).sv() == "(/8X,'TAIL',F6.1)");
  static_assert((FixedString("(//") + kTail).size() == 18);
  EXPECT_EQ(written([](Units& io) {
              write<FixedString("(/") + kTail>(io, kOut, 1.5f);
              write<FixedString("(//") + kTail>(io, kOut, 2.5f);
            }),
            written([](Units& io) {
              write<"(/8X,'TAIL',F6.1)">(io, kOut, 1.5f);
              write<"(//8X,'TAIL',F6.1)">(io, kOut, 2.5f);
            }));
  EXPECT_EQ(written([](Units& io) { write<FixedString("(") + FixedString("'A',") + FixedString("I2)")>(io, kOut, 7); }),
            "A 7\r\n");
}

TEST(WriteStatement, RuntimeItemOfTheWrongKindIsRefused) {
  auto io = with_input("");
  auto w = writer<"(I3)">(io, kOut);
  // The write statement checks its items when it is compiled; put meets its descriptor at run
  // time, so the mismatch is a std::logic_error here.
  EXPECT_THROW(w.put(1.0f), std::logic_error);
}

TEST(Console, CarriageControl) {
  Units io;
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  io.attach(0, OutUnit::console(f));
  write<"(/' Analysis Program Running ...')">(io, 0);
  write<"('0SKIP')">(io, 0);
  // The units are closed before the file is read back, so that the text has reached it; f itself
  // stays open and is closed below.
  io.close_all();
  std::rewind(f);
  char buf[256] = {};
  const auto n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  // The first character of a record is control and is not shown: a blank gives a plain line, '0'
  // puts an empty line before SKIP. The leading slash of the first format makes the opening empty
  // line.
  EXPECT_EQ(std::string(buf, n), "\r\nAnalysis Program Running ...\r\n\r\nSKIP\r\n");
}

TEST(FailureLines, FourLinesWithCodeAndStatus) {
  const RunFailure f(kFileNotFound, 1032, "TOLVAN1N.DAT", "opening unit 4");
  EXPECT_EQ(failure_lines(f),
            "\r\n? Error: File not found error in file TOLVAN1N.DAT\r\n"
            "  Error Code 1032, Status 000A\r\n"
            "  Stopped while opening unit 4\r\n");
  // The status follows the kind: a data format failure shows 000E where file not found shows 000A.
  EXPECT_NE(failure_lines(RunFailure(kDataFormat, 1236, "P")).find("Status 000E"), std::string::npos);
}

}  // namespace
}  // namespace tolvan::rec
