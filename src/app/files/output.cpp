#include "app/files/output.h"

#include <dirent.h>

#include "app/core/error.h"
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tolvan::app {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBuffer = std::size_t{1} << 20;

Error cannot(const fs::path& path, const char* what, int err) {
  return Error(ErrorKind::File, path.string() + ": " + what + " cannot be written (" + std::strerror(err) + ")");
}

Error cannot_write(const fs::path& path, int err) {
  return Error(ErrorKind::File, path.string() + ": cannot be written (" + std::strerror(err) + ")");
}

Error cannot_flush(const fs::path& path, int err) {
  return Error(ErrorKind::File, path.string() + ": cannot be flushed to disk (" + std::strerror(err) + ")");
}

Error linked_folder(const fs::path& path) {
  return Error(ErrorKind::Refused, path.string() + ": is a symbolic link, not a folder of this run's results: remove it");
}

// Writes every byte, through interruptions; false with errno set otherwise.
bool write_all(int fd, std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    at += static_cast<std::size_t>(n);
  }
  return true;
}

// A name within a folder: the folder's descriptor (AT_FDCWD when the name is
// a path) and the path that names it in messages.
struct At {
  int dir;
  std::string name;
  fs::path shown;
};

At at_path(const fs::path& path) { return {AT_FDCWD, path.string(), path}; }

At at_name(const OutputFolder& folder, const std::string& name) { return {folder.fd(), name, folder.path() / name}; }

// Makes the temporary file: exclusively, so never through a link, and one
// left by a killed run of this process number is made again.
int create_temporary(int dir, const std::string& temporary) {
  constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::openat(dir, temporary.c_str(), flags, 0666);
  if (fd < 0 && errno == EEXIST && ::unlinkat(dir, temporary.c_str(), 0) == 0)
    fd = ::openat(dir, temporary.c_str(), flags, 0666);
  return fd;
}

Error replaces_input(const fs::path& shown, const char* what) {
  return Error(ErrorKind::Refused, shown.string() + ": " + what + " would replace an input of this run");
}

// Whether the name leads, through any link, to an input of the run.
bool leads_to_input(const InputFiles& inputs, const At& a) {
  struct stat st {};
  return ::fstatat(a.dir, a.name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode) && inputs.is_input(st.st_dev, st.st_ino);
}

bool check_at(const InputFiles& inputs, const At& a, const char* what) {
  struct stat st {};
  if (::fstatat(a.dir, a.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return false;  // made anew
    throw cannot(a.shown, what, errno);
  }
  if (S_ISLNK(st.st_mode)) {
    // The link is replaced and what it names not touched; but a link to an
    // input at an output name is a mistake said at once.
    if (leads_to_input(inputs, a)) throw replaces_input(a.shown, what);
    return true;
  }
  if (S_ISREG(st.st_mode) && inputs.is_input(st.st_dev, st.st_ino)) throw replaces_input(a.shown, what);
  if (S_ISDIR(st.st_mode)) throw cannot(a.shown, what, EISDIR);
  // A file its user may not write is not replaced, though the folder would
  // let it be. Its owner's write permission, or root, needs no asking.
  const uid_t euid = ::geteuid();
  const bool surely_writable = euid == 0 || (st.st_uid == euid && (st.st_mode & S_IWUSR));
  if (!surely_writable && ::faccessat(a.dir, a.name.c_str(), W_OK, AT_EACCESS) != 0) throw cannot(a.shown, what, errno);
  return true;
}

// Puts the temporary file in place of the name. Over a file, the two are
// exchanged and the old one then removed: renaming over a file would make
// the file system write the new one out at once (its guard for programs that
// replace a file without syncing it), which made a second run into a folder
// twice as slow as the first. A reader still sees the old file or the new.
bool put_in_place(int dir, const std::string& temporary, const std::string& name, bool replacing) {
  if (replacing) {
    if (::renameat2(dir, temporary.c_str(), dir, name.c_str(), RENAME_EXCHANGE) == 0) {
      ::unlinkat(dir, temporary.c_str(), 0);
      return true;
    }
    // Nothing there after all, or a file system that cannot exchange.
    if (errno != ENOENT && errno != EINVAL && errno != ENOSYS) return false;
  }
  return ::renameat(dir, temporary.c_str(), dir, name.c_str()) == 0;
}

// Whether a file (or link) is at the name.
bool occupied(int dir, const std::string& name) {
  struct stat st {};
  return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The whole file under its temporary name, then in place; `flushed`: its
// bytes reach the disk before it is renamed.
void write_at(const At& a, std::string_view bytes, bool replacing, bool flushed) {
  const std::string temporary = temporary_name(a.name).string();
  const int fd = create_temporary(a.dir, temporary);
  if (fd < 0) throw cannot_write(a.shown, errno);
  bool written = write_all(fd, bytes) && (!flushed || ::fsync(fd) == 0);
  int err = errno;
  const bool closed = ::close(fd) == 0;
  if (written && !closed) err = errno;
  if (written && closed && put_in_place(a.dir, temporary, a.name, replacing)) return;
  if (written && closed) err = errno;
  ::unlinkat(a.dir, temporary.c_str(), 0);
  throw cannot_write(a.shown, err);
}

void remove_at(const InputFiles& inputs, const At& a, const char* what) {
  if (leads_to_input(inputs, a)) throw replaces_input(a.shown, what);
  if (::unlinkat(a.dir, a.name.c_str(), 0) == 0 || errno == ENOENT) return;
  throw Error(ErrorKind::File, a.shown.string() + ": " + what + " of an earlier run cannot be removed (" +
                           std::strerror(errno) + ")");
}

// The folder of a path's file, opened as the path gives it, and flushed.
void flush_folder_of(const fs::path& path) {
  const fs::path parent = path.parent_path();
  OutputFolder::open(parent.empty() ? fs::path(".") : parent).flush();
}

}  // namespace

OutputFolder OutputFolder::open(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) return OutputFolder(fd, path, true);
  // A folder its user may write but not list: written by a descriptor
  // for lookups alone.
  if (errno == EACCES) fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) return OutputFolder(fd, path, false);
  throw Error(ErrorKind::File, path.string() + ": cannot be opened as a folder (" + std::strerror(errno) + ")");
}

OutputFolder::OutputFolder(OutputFolder&& o) noexcept : fd_(o.fd_), readable_(o.readable_), path_(std::move(o.path_)) {
  o.fd_ = -1;
}

OutputFolder& OutputFolder::operator=(OutputFolder&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.fd_;
    readable_ = o.readable_;
    path_ = std::move(o.path_);
    o.fd_ = -1;
  }
  return *this;
}

OutputFolder::~OutputFolder() {
  if (fd_ >= 0) ::close(fd_);
}

// Each folder on the way by the descriptor of the one above it: made first
// when `make`; never through a link. nullopt when one is missing and not
// made.
std::optional<OutputFolder> OutputFolder::open_within(const fs::path& relative, bool make) const {
  std::optional<OutputFolder> here;
  fs::path shown = path_;
  for (const fs::path& part : relative) {
    if (part.empty() || part == ".") continue;
    const int dir = here ? here->fd_ : fd_;
    shown /= part;
    if (make && ::mkdirat(dir, part.c_str(), 0777) != 0 && errno != EEXIST)
      throw Error(ErrorKind::File, shown.string() + ": cannot be made a folder (" + std::strerror(errno) + ")");
    int fd = ::openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const bool readable = fd >= 0;
    if (fd < 0 && errno == EACCES) fd = ::openat(dir, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      const int err = errno;
      struct stat st {};
      const bool there = ::fstatat(dir, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
      // A link there, or one that was there when it was opened and has been
      // swapped since (what is opened without following a link and is not
      // a folder is refused with ENOTDIR or ELOOP).
      if ((there && S_ISLNK(st.st_mode)) || ((err == ENOTDIR || err == ELOOP) && (!there || S_ISDIR(st.st_mode))))
        throw linked_folder(shown);
      if (!there && !make && err == ENOENT) return std::nullopt;
      throw Error(ErrorKind::File, shown.string() + ": cannot be made a folder (" +
                               std::strerror(there && !S_ISDIR(st.st_mode) ? ENOTDIR : err) + ")");
    }
    here = OutputFolder(fd, shown, readable);
  }
  if (here) return here;
  const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) throw Error(ErrorKind::File, path_.string() + ": cannot be opened as a folder (" + std::strerror(errno) + ")");
  return OutputFolder(fd, path_, readable_);
}

OutputFolder OutputFolder::within(const fs::path& relative) const { return *open_within(relative, true); }

std::optional<OutputFolder> OutputFolder::existing(const fs::path& relative) const {
  return open_within(relative, false);
}

void OutputFolder::flush() const {
  // A folder opened for lookups alone cannot be flushed by itself: the
  // whole file system is.
  if (!readable_) return flush_written(*this);
  if (::fsync(fd_) != 0 && errno != EINVAL) throw cannot_flush(path_, errno);
}

void flush_written(const OutputFolder& folder) {
  if (::syncfs(folder.fd()) == 0) return;
  if (errno != EBADF) throw cannot_flush(folder.path(), errno);
  ::sync();
}

FolderLock::FolderLock(const fs::path& folder, std::chrono::milliseconds wait) {
  make_folder(folder);
  folder_ = OutputFolder::open(folder);
  // Tried again every few milliseconds until the wait is over: a lock held
  // for a moment is taken as soon as it is free.
  const auto until = std::chrono::steady_clock::now() + wait;
  auto pause = std::chrono::milliseconds(2);
  int err = 0;
  for (;;) {
    if (::flock(folder_.fd(), LOCK_EX | LOCK_NB) == 0) {
      held_ = true;
      return;
    }
    err = errno;
    if (err == EINTR) continue;
    const auto now = std::chrono::steady_clock::now();
    if (err != EWOULDBLOCK || now >= until) break;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, until - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(25));
  }
  // A file system without locks, or a folder opened for lookups alone.
  if (err != EWOULDBLOCK) return;
  const pid_t holder = lock_holder(folder);
  throw Error(ErrorKind::Locked, folder.string() + ": another run is writing into this folder (" +
                                     (holder > 0 ? "process " + std::to_string(holder) : std::string("a process")) +
                                     ", still after " + std::to_string(wait.count()) +
                                     " ms); wait for it to end or write elsewhere");
}

pid_t lock_holder(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  // Lines such as "1: FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF", the
  // device in hexadecimal; "->" marks a process waiting, not holding.
  char id[64];
  std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    if (line.find("->") != std::string::npos) continue;
    std::istringstream in(line);
    std::string number, kind, advisory, mode, pid, file;
    if (!(in >> number >> kind >> advisory >> mode >> pid >> file)) continue;
    if (file == id) return static_cast<pid_t>(std::atol(pid.c_str()));
  }
  return 0;
}

fs::path temporary_name(const fs::path& path) {
  std::string name(1, '.');
  name += path.filename().native();
  name += '.';
  // The process's number, asked once: thousands of files are named so.
  static const pid_t pid = ::getpid();
  name += std::to_string(pid);
  name += ".part";
  return path.parent_path() / name;
}

bool check_output(const InputFiles& inputs, const fs::path& path, const char* what) {
  return check_at(inputs, at_path(path), what);
}

bool check_output(const InputFiles& inputs, const OutputFolder& folder, const std::string& name, const char* what) {
  return check_at(inputs, at_name(folder, name), what);
}

void write_output(const fs::path& path, std::string_view bytes) {
  write_at(at_path(path), bytes, occupied(AT_FDCWD, path.string()), false);
}

void write_output(const OutputFolder& folder, const std::string& name, std::string_view bytes) {
  write_at(at_name(folder, name), bytes, occupied(folder.fd(), name), false);
}

void check_output_unless_stdout(const InputFiles& inputs, const std::string& path, const char* what) {
  if (!path.empty() && path != "-") (void)check_output(inputs, path, what);
}

namespace {

void write_stdout(std::string_view bytes) {
  // A closed or full standard output, or a reader gone, is a failure.
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  if (std::fflush(stdout) != 0 || !written || std::ferror(stdout)) {
    const int e = errno;
    std::clearerr(stdout);  // said here, not again on the way out
    throw Error(ErrorKind::File, std::string("standard output: cannot be written (") + std::strerror(e) + ")");
  }
}

}  // namespace

void write_result(const InputFiles& inputs, const std::string& path, std::string_view bytes, const char* what) {
  if (path == "-") return write_stdout(bytes);
  write_at(at_path(path), bytes, check_output(inputs, path, what), false);
}

void write_last_result(const InputFiles& inputs, const OutputFolder& run, const std::string& path,
                       std::string_view bytes, const char* what) {
  flush_written(run);
  if (path == "-") return write_stdout(bytes);
  const fs::path p(path);
  if (p.parent_path() == run.path()) {
    const std::string name = p.filename().string();
    write_at(at_name(run, name), bytes, check_output(inputs, run, name, what), true);
    return run.flush();
  }
  write_at(at_path(p), bytes, check_output(inputs, p, what), true);
  flush_folder_of(p);
}

void write_outputs(const InputFiles& inputs, const std::vector<OutputText>& files, const char* what) {
  // At most a handful of files: whether each is there is kept on the stack.
  bool there[8];
  if (files.size() > std::size(there)) throw std::logic_error("more than 8 files of one problem");
  for (std::size_t i = 0; i < files.size(); ++i) there[i] = check_output(inputs, files[i].path, what);
  for (std::size_t i = 0; i < files.size(); ++i) write_at(at_path(files[i].path), files[i].bytes, there[i], false);
}

void write_outputs(const InputFiles& inputs, const OutputFolder& folder, const std::vector<OutputText>& files,
                   const char* what, bool flushed) {
  bool there[8];
  if (files.size() > std::size(there)) throw std::logic_error("more than 8 files of one problem");
  for (std::size_t i = 0; i < files.size(); ++i) there[i] = check_output(inputs, folder, files[i].path.string(), what);
  for (std::size_t i = 0; i < files.size(); ++i)
    write_at(at_name(folder, files[i].path.string()), files[i].bytes, there[i], flushed);
  if (flushed) folder.flush();
}

void remove_output(const InputFiles& inputs, const fs::path& path, const char* what) {
  remove_at(inputs, at_path(path), what);
}

void remove_output(const InputFiles& inputs, const OutputFolder& folder, const std::string& name, const char* what) {
  remove_at(inputs, at_name(folder, name), what);
}

namespace {

// ".NAME.PID.part": a temporary file of this writer.
bool temporary_file_name(const std::string& name) {
  if (name.size() < 8 || name.front() != '.' || !name.ends_with(".part")) return false;
  const std::string stem = name.substr(0, name.size() - 5);
  const auto dot = stem.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == stem.size()) return false;
  return stem.find_first_not_of("0123456789", dot + 1) == std::string::npos;
}

// Temporary files that a killed run left in the folder: with the folder
// locked no other run is writing them.
void remove_left_temporaries(const OutputFolder& folder, const InputFiles& inputs) {
  // A descriptor of its own to list the folder by.
  const int fd = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return;
  }
  std::vector<std::string> left;
  while (const dirent* e = ::readdir(d))
    if (temporary_file_name(e->d_name)) left.emplace_back(e->d_name);
  ::closedir(d);
  for (const std::string& name : left) {
    struct stat st {};
    if (::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        !inputs.is_input(st.st_dev, st.st_ino))
      ::unlinkat(folder.fd(), name.c_str(), 0);
  }
}

}  // namespace

FolderLock begin_run(const fs::path& folder, const InputFiles& inputs, const std::vector<std::string>& replaced) {
  FolderLock lock(folder);
  const OutputFolder& run = lock.folder();
  // Each name's folder, opened without following a link (which is refused);
  // a folder missing holds nothing to replace.
  std::vector<std::optional<OutputFolder>> within;
  for (const std::string& name : replaced) within.push_back(run.existing(fs::path(name).parent_path()));
  if (lock.held()) remove_left_temporaries(run, inputs);
  for (std::size_t i = 0; i < replaced.size(); ++i)
    if (within[i]) check_output(inputs, *within[i], fs::path(replaced[i]).filename().string(), "an output");
  for (std::size_t i = 0; i < replaced.size(); ++i)
    if (within[i]) remove_output(inputs, *within[i], fs::path(replaced[i]).filename().string(), "an output");
  return lock;
}

OutputFile::OutputFile(const fs::path& path)
    : dir_(AT_FDCWD), name_(path.string()), temporary_(temporary_name(path).string()), path_(path) {
  fd_ = create_temporary(dir_, temporary_);
  if (fd_ < 0) throw cannot_write(path_, errno);
  buffer_.reserve(kBuffer + 4096);
}

OutputFile::OutputFile(const OutputFolder& folder, const std::string& name)
    : dir_(folder.fd()), name_(name), temporary_(temporary_name(name).string()), path_(folder.path() / name) {
  fd_ = create_temporary(dir_, temporary_);
  if (fd_ < 0) throw cannot_write(path_, errno);
  buffer_.reserve(kBuffer + 4096);
}

OutputFile::~OutputFile() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlinkat(dir_, temporary_.c_str(), 0);
}

void OutputFile::flush_buffer() {
  if (!write_all(fd_, buffer_)) throw cannot_write(path_, errno);
  buffer_.clear();
}

void OutputFile::write(std::string_view text) {
  if (fd_ < 0) throw std::logic_error(path_.string() + ": written after it was committed");
  buffer_.append(text);
  if (buffer_.size() >= kBuffer) flush_buffer();
}

void OutputFile::finish(bool flushed) {
  if (fd_ < 0) return;
  flush_buffer();
  if (flushed && ::fsync(fd_) != 0) throw cannot_write(path_, errno);  // the destructor removes it
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 || !put_in_place(dir_, temporary_, name_, occupied(dir_, name_))) {
    const int err = errno;
    ::unlinkat(dir_, temporary_.c_str(), 0);
    throw cannot_write(path_, err);
  }
}

void OutputFile::commit() { finish(false); }

void OutputFile::commit_last(const OutputFolder& run) {
  if (fd_ < 0) return;
  flush_written(run);
  finish(true);
  if (dir_ == AT_FDCWD) flush_folder_of(path_);
  else if (dir_ == run.fd()) run.flush();
  else if (::fsync(dir_) != 0 && errno != EINVAL && errno != EBADF) throw cannot_flush(path_.parent_path(), errno);
}

}  // namespace tolvan::app
