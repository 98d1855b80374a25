/*
 * Gathers text in memory and passes it to a C stream in blocks of about 1 MiB, so that many small
 * rows cost few writes. Callers end with close(), which throws when the last block does not reach
 * the file; the destructor writes it too but must not throw.
 */
#include "app/files/sweep_output.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace tolvan::app {

namespace {
constexpr std::size_t kBuffer = std::size_t{1} << 20;
}

CsvWriter::CsvWriter(const std::filesystem::path& path) : path_(path) {
  f_ = std::fopen(path.string().c_str(), "wb");
  if (!f_) throw std::runtime_error("cannot create " + path.string() + " (" + std::strerror(errno) + ")");
  // The spare 4096 bytes take the piece that carries the buffer past kBuffer, so pieces up to that
  // size cause no reallocation.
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
      throw std::runtime_error("cannot write " + path_.string() + " (" + std::strerror(errno) + ")");
    buffer_.clear();
  }
}

void CsvWriter::close() {
  if (!f_) return;
  const bool ok = std::fwrite(buffer_.data(), 1, buffer_.size(), f_) == buffer_.size();
  buffer_.clear();
  const bool flushed = std::fflush(f_) == 0;
  // Kept before fclose, which may change errno; the later value is used only when the close alone
  // failed.
  const int e = errno;
  const bool closed = std::fclose(f_) == 0;
  f_ = nullptr;
  if (!ok || !flushed || !closed)
    throw std::runtime_error("cannot write " + path_.string() + " (" + std::strerror(ok && flushed ? errno : e) + ")");
}

void write_text(const std::filesystem::path& path, std::string_view text) {
  CsvWriter w(path);
  w.write(text);
  w.close();
}

}  // namespace tolvan::app
