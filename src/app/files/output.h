#pragma once
// The one writer of the companion's outputs. Every file a subcommand writes
// goes through it:
// - no output replaces an input of the run, whatever name or link (hard or
//   symbolic) leads to it; this is decided before anything is written;
// - no symbolic link at an output name is followed (a dangling one neither):
//   each file is made under a temporary name beside it, which is never a
//   link, and renamed into place, so that a reader sees the old file or the
//   whole new one, and the link itself is what is replaced;
// - the folders of a run are opened once, each folder within the run's
//   folder by the descriptor of the one above it and never through a
//   symbolic link, and every file is made, renamed and removed by its
//   folder's descriptor: a folder swapped for a link during the run is
//   refused or not seen, never followed;
// - every output of one problem is checked before the first is replaced;
// - the folder of a run's outputs is locked for the whole run (the lock
//   TOLVAN1A takes on its folder), so that a second run into it is refused
//   once a short wait for the lock (kLockWait) has passed;
// - a run's table is its last file: everything the run wrote before it is
//   flushed to disk before the table is renamed into place, so that a
//   folder with its table holds the whole run, after a kill or a power cut.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/files/inputs.h"

namespace tolvan::app {

// A folder opened once, for writing by its descriptor. Moving keeps the
// descriptor; it is closed when the object goes.
class OutputFolder {
 public:
  OutputFolder() = default;
  // The folder at the path, followed as it is given (the folder a command
  // was told to write into). Throws std::runtime_error naming it.
  static OutputFolder open(const std::filesystem::path& path);
  OutputFolder(OutputFolder&& o) noexcept;
  OutputFolder& operator=(OutputFolder&& o) noexcept;
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;
  ~OutputFolder();

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // The path the folder was opened by, for messages.
  const std::filesystem::path& path() const { return path_; }

  // The folder within this one (a relative path of folders), each of them
  // made when missing and opened by the descriptor of the one above it,
  // never through a symbolic link: a link there is refused ("PATH: is a
  // symbolic link, not a folder of this run's results: remove it"). Throws
  // std::runtime_error.
  OutputFolder within(const std::filesystem::path& relative) const;
  // The same, making nothing: nullopt when a folder on the way is missing.
  std::optional<OutputFolder> existing(const std::filesystem::path& relative) const;

  // The folder's entries (the names made, renamed and removed in it)
  // flushed to disk. Throws std::runtime_error naming it.
  void flush() const;

 private:
  OutputFolder(int fd, std::filesystem::path path, bool readable) : fd_(fd), readable_(readable), path_(std::move(path)) {}
  std::optional<OutputFolder> open_within(const std::filesystem::path& relative, bool make) const;
  int fd_ = -1;
  bool readable_ = false;  // false: opened for lookups alone (a folder its user may not list)
  std::filesystem::path path_;
};

// Everything written into the file system of the folder reaches the disk
// (one syncfs). Throws std::runtime_error naming the folder.
void flush_written(const OutputFolder& folder);

// How long a lock held by another is waited for before the folder is
// refused: a save of `tolvan serve` holds its folder's lock for the few
// milliseconds of one file, and a run started meanwhile waits for it (as a
// save waits for a short run) instead of failing at once.
inline constexpr std::chrono::milliseconds kLockWait{1000};

// A lock on a folder for as long as the object lives: the same lock that
// TOLVAN1A takes on the folder it writes into. While another holds it, it is
// tried again for up to `wait`; then refused, naming the folder and, where
// the system says, the process that holds it. A file system without locks
// leaves the folder unlocked, and open.
class FolderLock {
 public:
  FolderLock() = default;
  // Makes the folder when it is missing, opens and locks it. Throws
  // std::runtime_error.
  explicit FolderLock(const std::filesystem::path& folder, std::chrono::milliseconds wait = kLockWait);
  FolderLock(FolderLock&&) noexcept = default;
  FolderLock& operator=(FolderLock&&) noexcept = default;
  bool held() const { return held_; }
  // The folder locked, opened by its path; every output of the run is
  // written through it.
  const OutputFolder& folder() const { return folder_; }

 private:
  OutputFolder folder_;
  bool held_ = false;
};

// The process that holds a lock on the file or folder (from the system's
// table of locks), or 0 when it is not known.
pid_t lock_holder(const std::filesystem::path& path);

// The name under which an output is written before it is renamed into
// place: hidden, beside it, and this process's own.
std::filesystem::path temporary_name(const std::filesystem::path& path);

// Throws std::runtime_error ("PATH: WHAT cannot be written (REASON)") unless
// the path can be replaced by a new file: not an input of the run (by device
// and inode, through any link), not a folder, and, when a file is there, one
// that its user may write. A symbolic link there is replaced, not followed.
// Returns whether anything is at the name now.
bool check_output(const InputFiles& inputs, const std::filesystem::path& path, const char* what);
// The same for a name within a folder.
bool check_output(const InputFiles& inputs, const OutputFolder& folder, const std::string& name, const char* what);

// Writes the whole file: made under its temporary name, written, and renamed
// over the name. Throws std::runtime_error naming the file and the reason;
// nothing is left under the temporary name then.
void write_output(const std::filesystem::path& path, std::string_view bytes);
// The same for a name within a folder.
void write_output(const OutputFolder& folder, const std::string& name, std::string_view bytes);

// One file a command writes, or standard output for "-": check_output, then
// write_output. Throws std::runtime_error naming it and the reason (also for
// a full or closed standard output).
void write_result(const InputFiles& inputs, const std::string& path, std::string_view bytes, const char* what);

// The last file of a run (its table, or standard output for "-"):
// flush_written for the run's folder, then write_result with the file's
// bytes flushed before it is renamed into place and its folder flushed
// after. A file within the run's folder is written by the folder's
// descriptor.
void write_last_result(const InputFiles& inputs, const OutputFolder& run, const std::string& path,
                       std::string_view bytes, const char* what);

// check_output, unless the path is empty or "-" (standard output).
void check_output_unless_stdout(const InputFiles& inputs, const std::string& path, const char* what);

// Checks every path (check_output), then writes each: all of one problem's
// files or, when one of them may not be written, none.
struct OutputText {
  std::filesystem::path path;
  std::string_view bytes;
};
void write_outputs(const InputFiles& inputs, const std::vector<OutputText>& files, const char* what);
// The same for names within a folder. `flushed`: each file's bytes flushed
// before it is renamed into place, and the folder after the last.
void write_outputs(const InputFiles& inputs, const OutputFolder& folder, const std::vector<OutputText>& files,
                   const char* what, bool flushed = false);

// Removes the file of an earlier run at the name (a link there is removed,
// not what it names), unless it is an input; nothing there is no failure.
// Throws std::runtime_error naming it when it cannot be removed.
void remove_output(const InputFiles& inputs, const std::filesystem::path& path, const char* what);
// The same for a name within a folder.
void remove_output(const InputFiles& inputs, const OutputFolder& folder, const std::string& name, const char* what);

// The start of a run into a folder: the folder made and locked for the whole
// run, then each file (named within it) that an earlier run left and this
// run replaces is checked (check_output) and removed, every check before the
// first removal. A run killed part way so never leaves an earlier run's
// tables beside its own new results. A symbolic link at a folder between the
// run's folder and a name is refused, never followed. Temporary files a
// killed run left in the folder itself go too. The lock, and the folder
// every output of the run is written through, are held by the object
// returned. Throws std::runtime_error.
FolderLock begin_run(const std::filesystem::path& folder, const InputFiles& inputs,
                     const std::vector<std::string>& replaced);

// A file written in pieces (a table of many rows): under its temporary name
// until commit() renames it into place. Destroyed without commit(), the
// temporary file is removed and the name keeps what it had.
class OutputFile {
 public:
  // Creates the temporary file. Throws std::runtime_error naming the file.
  explicit OutputFile(const std::filesystem::path& path);
  // The same for a name within a folder, which outlives the object.
  OutputFile(const OutputFolder& folder, const std::string& name);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();
  void write(std::string_view text);
  // Writes what is held, closes and renames the file into place; throws
  // std::runtime_error naming it when the bytes did not all reach the file.
  void commit();
  // commit() as the last file of the run into `run`: flush_written, then
  // the file's bytes flushed before it is renamed into place, and its folder
  // flushed after.
  void commit_last(const OutputFolder& run);
  const std::filesystem::path& path() const { return path_; }

 private:
  void flush_buffer();
  void finish(bool flushed);
  int dir_;                   // the folder's descriptor, or AT_FDCWD with names that are paths
  std::string name_;          // within dir_
  std::string temporary_;     // within dir_
  std::filesystem::path path_;  // for messages
  int fd_ = -1;
  std::string buffer_;
};

}  // namespace tolvan::app
