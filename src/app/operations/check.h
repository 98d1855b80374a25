#pragma once
// What `tolvan check` finds in an input data file: every record as TOLVAN1A
// reads it, field by field, and the warnings about what it reads
// differently from what the file seems to say.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/operations/toml_problem.h"
#include "tolvan/engine.h"

namespace tolvan::app {

// Something in the file that TOLVAN1A reads otherwise than it looks, or
// cannot run as it stands. `record` 0 stands for the file as a whole.
struct CheckWarning {
  int record = 0;
  int last_record = 0;   // a range of records when greater than `record`
  int first_column = 0;  // 0: the whole record
  int last_column = 0;
  std::string field;     // the input's name, "columns not read", or empty
  std::string text;      // what TOLVAN1A does and what to do about it
  // "record 10, columns 18-25, ESAL0: ..."
  std::string line() const;
};

// One field of a record as it was read.
struct CheckField {
  const engine::NamedInput* input = nullptr;  // nullptr: columns that no field reads
  int first_column = 0;  // where it was read (a comma earlier in the record moves it)
  int last_column = 0;
  std::string text;      // the characters of the record in those columns
  bool read = true;      // false: the reading stopped at or before it
  bool failed = false;   // the reading stopped on this field
  std::string value;     // the value read, as text
  std::string remark;    // "the line ends inside it", ...
  std::vector<int> warnings;  // numbers (from 1) of the warnings about it
};

struct CheckRecord {
  int number = 0;
  std::string title;  // "traffic and performance"
  std::string line;   // the record's characters
  bool read = true;   // false: after the last record the problem needs
  std::vector<CheckField> fields;
  std::vector<int> warnings;  // warnings about the record as a whole
};

struct CheckReport {
  std::string file;                   // the name the messages use
  std::string shape;                  // "flexible with a flexible overlay", as far as the reading got
  int records_needed = 0;
  int records_present = 0;
  std::vector<CheckRecord> records;
  std::vector<CheckWarning> warnings;
  std::optional<std::string> failure;  // TOLVAN1A's message when it stops reading, lines joined by "\n"
  int failure_record = 0;              // the record it stops at
  std::string note;                    // how the text was read ("LF line ends read as CR LF")
};

// Checks the bytes of an input data file named `file`: reads them as
// TOLVAN1A does (a text whose lines all end in LF alone as if each LF were
// CR LF, and says so). `typed`: the numbers as a TOML problem gave them, of
// which each that its columns hold more than 0.5 % off is warned of.
CheckReport check_text(const std::string& bytes, const std::string& file, std::span<const TypedNumber> typed = {});

// How far off the columns hold a number as typed, beyond which check warns:
// 0.5 %.
inline constexpr double kTypedShare = 0.005;

// The records under a column ruler with every field's name, columns, text,
// value and unit; each warning is marked by its number.
std::string check_listing(const CheckReport& report);

}  // namespace tolvan::app
