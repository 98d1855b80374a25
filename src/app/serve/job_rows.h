#pragma once
// The rows of a job's table kept compactly in memory: each row a few bytes
// of which cells are empty and which hold a value as typed, then each number
// as the 32-bit value or the double it is (and its value as typed, where it
// has one) and each text as the number of one copy kept of it, in blocks of
// 1 MiB. A page of them is written as JSON when it is asked for.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/operations/study.h"

namespace tolvan::app::serve {

class RowStore {
 public:
  static constexpr std::size_t kBlock = std::size_t{1} << 20;

  void set_columns(std::vector<StudyColumn> columns, Units units);
  const std::vector<StudyColumn>& columns() const { return columns_; }
  Units units() const { return units_; }

  // Encodes the row and gives the bytes that keeping it adds (a new block,
  // its place, the texts not kept before, which stay kept); append() then
  // keeps it.
  std::size_t prepare(const CellRow& row);
  void append();
  std::size_t size() const { return at_.size(); }
  // The memory held (blocks, texts, the index of rows).
  std::size_t bytes() const { return bytes_; }

  // Row k as JSON: texts as strings, numbers as numbers in the units asked
  // for, an empty cell as null.
  nlohmann::json row(std::size_t k) const;
  // Row k's cells as the command's CSV writes them (cell_text), in the
  // units asked for.
  std::vector<std::string> cells(std::size_t k) const;

 private:
  // Row k's cells, an empty one as nothing.
  std::vector<std::optional<Cell>> decoded(std::size_t k) const;
  std::uint32_t text_id(const std::string& s, std::size_t& added);
  bool needs_block() const;
  std::vector<StudyColumn> columns_;
  Units units_ = Units::Customary;
  std::vector<std::string> blocks_;
  std::vector<std::uint64_t> at_;  // block << 32 | offset of each row
  std::vector<std::string> texts_;
  std::unordered_map<std::string, std::uint32_t> ids_;
  std::string pending_;  // the row prepared
  std::size_t bytes_ = 0;
};

}  // namespace tolvan::app::serve
