#include "app/files/output.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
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

std::runtime_error cannot(const fs::path& path, const char* what, int err) {
  return std::runtime_error(path.string() + ": " + what + " cannot be written (" + std::strerror(err) + ")");
}

std::runtime_error cannot_write(const fs::path& path, int err) {
  return std::runtime_error(path.string() + ": cannot be written (" + std::strerror(err) + ")");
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

// Makes the temporary file: exclusively, so never through a link, and one
// left by a killed run of this process number is made again.
int create_temporary(const fs::path& temporary) {
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0 && errno == EEXIST && ::unlink(temporary.c_str()) == 0)
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  return fd;
}

}  // namespace

FolderLock::FolderLock(const fs::path& folder, std::chrono::milliseconds wait) {
  make_folder(folder);
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;  // not readable: the outputs say why
  // Tried again every few milliseconds until the wait is over: a lock held
  // for a moment is taken as soon as it is free.
  const auto until = std::chrono::steady_clock::now() + wait;
  auto pause = std::chrono::milliseconds(2);
  int err = 0;
  for (;;) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    err = errno;
    if (err == EINTR) continue;
    const auto now = std::chrono::steady_clock::now();
    if (err != EWOULDBLOCK || now >= until) break;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, until - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(25));
  }
  ::close(fd_);
  fd_ = -1;
  if (err != EWOULDBLOCK) return;  // a file system without locks
  const pid_t holder = lock_holder(folder);
  throw std::runtime_error(folder.string() + ": another run is writing into this folder (" +
                           (holder > 0 ? "process " + std::to_string(holder) : std::string("a process")) +
                           ", still after " + std::to_string(wait.count()) +
                           " ms); wait for it to end or write elsewhere");
}

FolderLock& FolderLock::operator=(FolderLock&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.fd_;
    o.fd_ = -1;
  }
  return *this;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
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
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return false;  // made anew
    throw cannot(path, what, errno);
  }
  if (S_ISLNK(st.st_mode)) {
    // The link is replaced and what it names not touched; but a link to an
    // input at an output name is a mistake said at once.
    inputs.refuse(path.string(), what);
    return true;
  }
  if (S_ISREG(st.st_mode) && inputs.is_input(st.st_dev, st.st_ino)) inputs.refuse(path.string(), what);  // throws
  if (S_ISDIR(st.st_mode)) throw cannot(path, what, EISDIR);
  // A file its user may not write is not replaced, though the folder would
  // let it be. Its owner's write permission, or root, needs no asking.
  const uid_t euid = ::geteuid();
  const bool surely_writable = euid == 0 || (st.st_uid == euid && (st.st_mode & S_IWUSR));
  if (!surely_writable && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) throw cannot(path, what, errno);
  return true;
}

namespace {

// Puts the temporary file in place of the name. Over a file, the two are
// exchanged and the old one then removed: renaming over a file would make
// the file system write the new one out at once (its guard for programs that
// replace a file without syncing it), which made a second run into a folder
// twice as slow as the first. A reader still sees the old file or the new.
bool put_in_place(const fs::path& temporary, const fs::path& path, bool replacing) {
  if (replacing) {
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
      ::unlink(temporary.c_str());
      return true;
    }
    // Nothing there after all, or a file system that cannot exchange.
    if (errno != ENOENT && errno != EINVAL && errno != ENOSYS) return false;
  }
  return ::rename(temporary.c_str(), path.c_str()) == 0;
}

void write_in_place(const fs::path& path, std::string_view bytes, bool replacing) {
  const fs::path temporary = temporary_name(path);
  const int fd = create_temporary(temporary);
  if (fd < 0) throw cannot_write(path, errno);
  const bool written = write_all(fd, bytes);
  int err = errno;
  const bool closed = ::close(fd) == 0;
  if (written && !closed) err = errno;
  if (written && closed && put_in_place(temporary, path, replacing)) return;
  if (written && closed) err = errno;
  ::unlink(temporary.c_str());
  throw cannot_write(path, err);
}

// Whether a file (or link) is at the name.
bool occupied(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

void write_output(const fs::path& path, std::string_view bytes) { write_in_place(path, bytes, occupied(path)); }

void check_output_unless_stdout(const InputFiles& inputs, const std::string& path, const char* what) {
  if (!path.empty() && path != "-") (void)check_output(inputs, path, what);
}

void write_result(const InputFiles& inputs, const std::string& path, std::string_view bytes, const char* what) {
  if (path != "-") return write_in_place(path, bytes, check_output(inputs, path, what));
  // A closed or full standard output, or a reader gone, is a failure.
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  if (std::fflush(stdout) != 0 || !written || std::ferror(stdout)) {
    const int e = errno;
    std::clearerr(stdout);  // said here, not again on the way out
    throw std::runtime_error(std::string("standard output: cannot be written (") + std::strerror(e) + ")");
  }
}

void write_outputs(const InputFiles& inputs, const std::vector<OutputText>& files, const char* what) {
  // At most a handful of files: whether each is there is kept on the stack.
  bool there[8];
  if (files.size() > std::size(there)) throw std::logic_error("more than 8 files of one problem");
  for (std::size_t i = 0; i < files.size(); ++i) there[i] = check_output(inputs, files[i].path, what);
  for (std::size_t i = 0; i < files.size(); ++i) write_in_place(files[i].path, files[i].bytes, there[i]);
}

void remove_output(const InputFiles& inputs, const fs::path& path, const char* what) {
  inputs.refuse(path.string(), what);
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return;
  throw std::runtime_error(path.string() + ": " + what + " of an earlier run cannot be removed (" +
                           std::strerror(errno) + ")");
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
void remove_left_temporaries(const fs::path& folder, const InputFiles& inputs) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!temporary_file_name(name) || !it->is_regular_file(ec)) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) == 0 && !inputs.is_input(st.st_dev, st.st_ino)) ::unlink(it->path().c_str());
  }
}

std::runtime_error linked_folder(const fs::path& path) {
  return std::runtime_error(path.string() + ": is a symbolic link, not a folder of this run's results: remove it");
}

// Refuses a symbolic link at any folder between the run's folder and the name.
void refuse_linked_folders(const fs::path& folder, const std::string& name) {
  fs::path at = folder;
  const fs::path within = fs::path(name).parent_path();
  for (const fs::path& part : within) {
    at /= part;
    struct stat st {};
    if (::lstat(at.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) throw linked_folder(at);
  }
}

}  // namespace

void make_output_folder(const fs::path& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return;
  if (errno == EEXIST) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) return;
      if (S_ISLNK(st.st_mode)) throw linked_folder(path);
      errno = ENOTDIR;
    }
  }
  throw std::runtime_error(path.string() + ": cannot be made a folder (" + std::strerror(errno) + ")");
}

FolderLock begin_run(const fs::path& folder, const InputFiles& inputs, const std::vector<std::string>& replaced) {
  FolderLock lock(folder);
  for (const std::string& name : replaced) refuse_linked_folders(folder, name);
  if (lock.held()) remove_left_temporaries(folder, inputs);
  for (const std::string& name : replaced) check_output(inputs, folder / name, "an output");
  for (const std::string& name : replaced) remove_output(inputs, folder / name, "an output");
  return lock;
}

OutputFile::OutputFile(const fs::path& path) : path_(path), temporary_(temporary_name(path)) {
  fd_ = create_temporary(temporary_);
  if (fd_ < 0) throw cannot_write(path_, errno);
  buffer_.reserve(kBuffer + 4096);
}

OutputFile::~OutputFile() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(temporary_.c_str());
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

void OutputFile::commit() {
  if (fd_ < 0) return;
  flush_buffer();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 || !put_in_place(temporary_, path_, occupied(path_))) {
    const int err = errno;
    ::unlink(temporary_.c_str());
    throw cannot_write(path_, err);
  }
}

}  // namespace tolvan::app
