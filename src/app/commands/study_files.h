#pragma once
// The table of a study as `tolvan sweep` and `tolvan optimise` write it: the
// run's folder taken (locked, the earlier run's files removed) once the
// study has been checked, then each task's rows written as CSV lines, in
// order, as they are handed back.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/files/output.h"
#include "app/files/sweep_output.h"
#include "app/operations/study.h"

namespace tolvan::app {

class CsvRows : public RowSink {
 public:
  // `replaced`: every file of the run, as begin_run removes them; `table`:
  // the one the rows go to (a name among them), under its header; with
  // `keep_offsets` a part file of the rows alone, where each task's lines
  // start kept (to be written again in another order).
  CsvRows(std::filesystem::path dir, std::vector<std::filesystem::path> inputs, std::vector<std::string> replaced,
          std::string table, Units units, bool keep_offsets = false);

  void begin(const std::vector<StudyColumn>& columns, std::size_t tasks, std::size_t rows_per_task) override;
  void rows(std::size_t task, std::vector<CellRow>&& rows) override;
  void ready(std::size_t end) override;

  // Renames the table into place, the run's last file (everything written
  // into the folder flushed first); `last` false: a file the run reads
  // again (the candidates in their order), renamed as it is.
  void close(bool last = true);
  // The run's folder, for the files written before the table (once the
  // rows have begun).
  const OutputFolder& folder() const;
  // The header written (in the units asked for).
  const std::vector<std::string>& header() const { return header_; }
  // With keep_offsets, where each task's lines start in the table (after the
  // header): offsets()[i] to offsets()[i + 1].
  const std::vector<std::uint64_t>& offsets() const { return offsets_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path dir_, path_;
  std::vector<std::filesystem::path> inputs_;
  std::vector<std::string> replaced_;
  Units units_;
  bool keep_offsets_;
  std::optional<FolderLock> lock_;
  std::optional<CsvWriter> csv_;
  std::vector<StudyColumn> columns_;
  std::vector<std::string> header_;
  std::vector<std::string> lines_;  // [task], from its worker until it is written
  std::vector<std::uint64_t> offsets_;
};

}  // namespace tolvan::app
