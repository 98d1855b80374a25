#pragma once
// The inputs of the companion command: input data files in the fixed-column
// format and readable .toml problems, one path or a folder of them.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/core/si_units.h"
#include "tolvan/engine.h"

namespace tolvan::app {

// The problem files an argument stands for: the file itself, or the *.DAT,
// *.dat and *.toml files of a folder and of the folders inside it, sorted by
// their path (TOLVAN1A's own files left out). Throws std::runtime_error for
// a path that does not exist or a folder that cannot be searched.
std::vector<std::filesystem::path> expand_inputs(const std::vector<std::string>& args);

// The name of each input in tables, pages and charts: its file name, with as
// many of its folders as tell it apart from another input of the same name
// ("a/FLEX.DAT" and "b/FLEX.DAT").
std::vector<std::string> input_labels(const std::vector<std::filesystem::path>& files);

// The text with every LF that has no CR before it made CR LF, when the text
// holds LF and no CR LF at all; otherwise nullopt.
std::optional<std::string> lf_as_crlf(const std::string& text);

// The files a command reads, by device and inode: no output may replace
// one, whatever name or link leads to it.
class InputFiles {
 public:
  explicit InputFiles(const std::vector<std::filesystem::path>& files);
  // Throws std::runtime_error ("PATH: WHAT would replace an input of this
  // run") when writing the path would replace an input. "-" (standard
  // output) and a file that does not exist yet are never an input.
  void refuse(const std::string& path, const char* what) const;
  // Whether the file of that device and inode is an input.
  bool is_input(std::uintmax_t device, std::uintmax_t inode) const { return ids_.count({device, inode}) > 0; }

 private:
  std::set<std::pair<std::uintmax_t, std::uintmax_t>> ids_;
};

// Makes the folder (and the folders above it) unless it is one already.
// Throws std::runtime_error naming it and saying why.
void make_folder(const std::filesystem::path& path);

// The largest problem file read, in bytes: a problem is a few dozen records,
// and a larger file is refused rather than read into memory whole.
inline constexpr long long kLargestInput = 16LL << 20;

// The bytes of a regular file of at most kLargestInput bytes. Throws
// std::runtime_error naming it (also for a folder, FIFO or device).
std::string read_file(const std::filesystem::path& path);

// The units a problem file is written in: SI for a .toml problem that says
// `units = "SI"`, customary for any other, and for one that cannot be read
// (that is said when the problem is read).
Units units_of_file(const std::filesystem::path& path);

}  // namespace tolvan::app
