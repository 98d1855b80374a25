#pragma once
// The files of `tolvan sweep` and `tolvan optimise`: one buffered writer a
// file, fed by the pool's in-order consumer alone.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace tolvan::app {

class CsvWriter {
 public:
  // Creates the file (anew). Throws std::runtime_error naming it.
  explicit CsvWriter(const std::filesystem::path& path);
  CsvWriter(const CsvWriter&) = delete;
  CsvWriter& operator=(const CsvWriter&) = delete;
  ~CsvWriter();
  void write(std::string_view text);
  // Flushes and closes; throws std::runtime_error when the bytes did not
  // all reach the file.
  void close();

 private:
  std::filesystem::path path_;
  std::FILE* f_ = nullptr;
  std::string buffer_;
};

// Writes a whole file. Throws std::runtime_error naming it.
void write_text(const std::filesystem::path& path, std::string_view text);

}  // namespace tolvan::app
