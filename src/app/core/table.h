#pragma once
// The results table of `tolvan run`, `sweep` and `optimise`: one row a
// problem, CSV with one header line naming each column and its unit, or JSON
// with one object a problem. Values are written in full (the shortest text
// that reads back to the same 32-bit value), never as asterisks.
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/core/error.h"
#include "app/core/number.h"
#include "app/core/road_section.h"
#include "app/core/si_units.h"
#include "tolvan/engine.h"

namespace tolvan::app {

// One problem's row: where it came from, its result and a note (how it was
// read, e.g. "LF line ends read as CR LF"); the SHA-256 of the input file's
// bytes and the cost of the section of road it gives, when known.
struct Row {
  std::string input;
  engine::Result result;
  std::string note;
  std::string sha256 = {};
  std::optional<SectionCost> section = {};
};

// The row of an input that could not be read as a problem at all: a read
// failure with the failure's message, or, when the reading met a fault of
// the program, a program fault.
Row unread_row(const std::string& input, const Failure& failure);

// The text of a status: "ok", "read failure", "design failure".
std::string status_text(engine::Status s);
// The status a results table shows: "ok", "review" (findings to look at),
// "unacceptable" (a finding rejects the design), or the failure's status.
std::string review_status(const engine::Result& r);
// The codes of a result's findings, each once, separated by spaces.
std::string finding_codes_text(const engine::Result& r);
// The findings as a JSON array of objects.
nlohmann::json findings_json(const engine::Result& r);
// A field quoted for CSV where it needs quoting.
std::string csv_field(const std::string& s);

// A column of a results table: its header (with its unit) and whether its
// cells are texts or numbers (a number cell may be empty).
struct Column {
  std::string name;
  bool text = false;
};
// The result columns, in the order of result_cells.
std::vector<Column> result_columns();
// The header names of the result columns, each with its unit.
std::vector<std::string> result_header();
// The cells of a row as values, each in the order of result_columns: the
// texts of the text columns, and the 32-bit numbers of the others (nullopt
// where the row has none). The message column joins the failure message,
// the note and the fields TOLVAN1A prints as asterisks.
struct ResultValues {
  std::vector<std::string> texts;
  std::vector<std::optional<float>> numbers;
};
ResultValues result_values(const Row& row);
// The places of the status and the message among the texts.
inline constexpr std::size_t kStatusText = 3, kMessageText = 4;
// The cells of a row, in the header's order: result_values written out, each
// number in the fewest digits that read back to it.
std::vector<std::string> result_cells(const Row& row);
// The same for values already made.
std::vector<std::string> result_cells(ResultValues values);
// One CSV line of cells, ended by "\n".
std::string csv_line(const std::vector<std::string>& cells);

// One problem as a JSON object with nested layers and overlays; with the
// section's cost ("section_cost", dollars, and "section") when the row has
// one, and its manifest when the row knows its file's SHA-256.
nlohmann::json result_json(const Row& row);

// What made a result: the program and its version, the input file's
// SHA-256 and the units of the figures.
nlohmann::json manifest_json(const std::string& sha256, Units units);
// "tolvan 1.1.0".
std::string program_text();

// The table of `tolvan run`: the result columns, then the section's cost
// ($) and the manifest (the input's SHA-256, the program, the units), each
// figure in the units asked for.
std::vector<std::string> run_header(Units units);
std::vector<std::string> run_cells(const Row& row, Units units, Units typed = Units::Customary);

}  // namespace tolvan::app
