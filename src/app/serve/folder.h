#pragma once
// The project folder of `tolvan serve`: the problems in it by name, read
// and saved there and nowhere else. A name is a plain file name (no folder
// part, no "..", not hidden) of valid UTF-8 without control characters, at
// most kLongestName bytes, ending in .toml, .dat or .DAT; a name that is a
// symbolic link, a file with another hard link, or whose file resolves
// outside the folder, is refused.
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvan::app::serve {

// Why a name or a file is refused, with the HTTP status that says it.
// The longest name of a problem, in bytes: with the writer's temporary name
// made from it (".NAME.PID.part") it stays within a file name's 255 bytes.
inline constexpr std::size_t kLongestName = 200;

struct Refusal {
  int status = 400;  // 400 a malformed name, 403 a link or a file outside, 404 none
  std::string message;
};

class Folder {
 public:
  // The folder as its real path; throws std::runtime_error when it is not one.
  explicit Folder(const std::filesystem::path& dir);

  const std::filesystem::path& root() const { return root_; }

  // Why the name cannot name a problem of the folder, or nullopt.
  static std::optional<Refusal> bad_name(std::string_view name);

  // The problem files (regular files of one link with a good name, no
  // symbolic links), sorted by name.
  std::vector<std::string> list() const;

  // The bytes of the named problem (opened without following a link, at
  // most a problem file's largest size), or why not.
  std::optional<Refusal> read(std::string_view name, std::string& bytes) const;

  // Writes the bytes through the companion's output writer (a new file
  // beside the old one, renamed over it: a crash leaves the old file or the
  // new one whole, never a part), one save at a time, with the folder locked
  // as a run locks it (409 while a run writes into it). A name that is a
  // link or not a regular file is refused.
  std::optional<Refusal> save(std::string_view name, const std::string& bytes) const;

 private:
  std::optional<Refusal> confine(std::string_view name, bool must_exist) const;
  std::filesystem::path root_;
  mutable std::mutex saving_;
};

}  // namespace tolvan::app::serve
