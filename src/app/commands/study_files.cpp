/*
 * Writes a study's rows to a CSV table in a locked output folder. begin takes the lock, opens the
 * writer and makes one text slot per task; rows formats a task's cells into its slot; ready writes
 * a slot out and close finishes the table. rows changes only its own task's slot, while ready
 * appends to the one file, so the order of its calls is the order of the table.
 */
#include "app/commands/study_files.h"

#include "app/core/table.h"

#include <stdexcept>

namespace tolvan::app {

CsvRows::CsvRows(std::filesystem::path dir, std::vector<std::filesystem::path> inputs,
                 std::vector<std::string> replaced, std::string table, Units units, bool keep_offsets)
    : dir_(std::move(dir)),
      path_(dir_ / table),
      inputs_(std::move(inputs)),
      replaced_(std::move(replaced)),
      units_(units),
      keep_offsets_(keep_offsets) {}

void CsvRows::begin(const std::vector<StudyColumn>& columns, std::size_t tasks, std::size_t) {
  lock_.emplace(begin_run(dir_, InputFiles(inputs_), replaced_));
  csv_.emplace(lock_->folder(), path_.filename().string());
  columns_ = columns;
  header_.clear();
  for (const StudyColumn& c : columns_) header_.push_back(column_name(c, units_));
  if (!keep_offsets_) csv_->write(csv_line(header_));
  lines_.assign(tasks, std::string());
  // The leading 0 makes n tasks give n + 1 offsets: texts of 10 and 25 bytes give 0, 10, 35.
  if (keep_offsets_) offsets_.assign(1, 0);
}

void CsvRows::rows(std::size_t task, std::vector<CellRow>&& rows) {
  std::string& out = lines_[task];
  std::vector<std::string> cells(columns_.size());
  for (const CellRow& row : rows) {
    for (std::size_t c = 0; c < columns_.size(); ++c) cells[c] = cell_text(columns_[c], row[c], units_);
    out += csv_line(cells);
  }
}

void CsvRows::ready(std::size_t end) {
  // end counts tasks from 1, so the slot written is the one before it.
  std::string& line = lines_[end - 1];
  csv_->write(line);
  if (keep_offsets_) offsets_.push_back(offsets_.back() + line.size());
  // Swapping with a temporary releases the text's memory, which clear() need not do.
  std::string().swap(line);
}

void CsvRows::close(bool last) {
  // The table is the run's last file: everything else flushed before it.
  if (!csv_) return;
  if (last) csv_->commit_last(lock_->folder());
  else csv_->close();
}

const OutputFolder& CsvRows::folder() const {
  if (!lock_) throw std::logic_error("the study's folder is taken when its rows begin");
  return lock_->folder();
}

}  // namespace tolvan::app
