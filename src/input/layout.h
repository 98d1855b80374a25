#pragma once
// Where the reader takes the fields of a record from its text: the read
// statement of the record in a problem of a given shape walked over the
// record's characters as the reader walks it.
#include <string_view>
#include <vector>

#include "input/schema.h"

namespace tolvan::input {

struct Taken {
  const Field* field = nullptr;  // nullptr: columns skipped, or the rest of the line
  int first_column = 0;
  int last_column = 0;
  bool comma = false;            // a comma ended the number (last_column is the comma's)
};

// The fields of record `number` of a problem of this shape as the reader
// takes them from `line`; empty when such a problem has no such record.
std::vector<Taken> fields_taken(std::string_view line, int number, const engine::Shape& shape);

}  // namespace tolvan::input
