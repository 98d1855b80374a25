#pragma once
// The files of `tolvan sweep` and `tolvan optimise`: one buffered writer a
// file, fed by the pool's in-order consumer alone, written under a temporary
// name and renamed into place when closed (see output.h).
#include <filesystem>
#include <string_view>

#include "app/files/output.h"

namespace tolvan::app {

class CsvWriter : public OutputFile {
 public:
  using OutputFile::OutputFile;
  // Flushes, closes and renames the file into place; throws
  // std::runtime_error when the bytes did not all reach the file.
  void close() { commit(); }
};

}  // namespace tolvan::app
