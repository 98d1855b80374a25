/*
 * Collects text in memory and writes it to a file in blocks of about 1 MiB or more. Callers finish
 * with close(), which reports a failed last write by throwing; the destructor writes what is left
 * but drops any error.
 */
#include "app/sweep_output.h"

#include <stdexcept>

namespace tolvan::app {

namespace {
constexpr std::size_t kBuffer = std::size_t{1} << 20;
}

CsvWriter::CsvWriter(const std::filesystem::path& path) : path_(path) {
  f_ = std::fopen(path.string().c_str(), "wb");
  if (!f_) throw std::runtime_error("cannot create " + path.string());
  // The slack lets an append of up to 4096 bytes cross the flush threshold without reallocating.
  buffer_.reserve(kBuffer + 4096);
}

CsvWriter::~CsvWriter() {
  if (f_) {
    std::fwrite(buffer_.data(), 1, buffer_.size(), f_);
    std::fclose(f_);
  }
}

void CsvWriter::write(std::string_view text) {
  buffer_.append(text);
  if (buffer_.size() >= kBuffer) {
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), f_) != buffer_.size())
      throw std::runtime_error("cannot write " + path_.string());
    buffer_.clear();
  }
}

void CsvWriter::close() {
  if (!f_) return;
  const bool ok = std::fwrite(buffer_.data(), 1, buffer_.size(), f_) == buffer_.size();
  buffer_.clear();
  const bool closed = std::fclose(f_) == 0;
  // Cleared before the throw, so the destructor does not close the file again.
  f_ = nullptr;
  if (!ok || !closed) throw std::runtime_error("cannot write " + path_.string());
}

void write_text(const std::filesystem::path& path, std::string_view text) {
  CsvWriter w(path);
  w.write(text);
  w.close();
}

}  // namespace tolvan::app
