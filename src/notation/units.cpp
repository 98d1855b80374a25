#include "notation/units.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "notation/failure.h"

namespace tolvan::rec {

// ------------------------------------------------------------ descriptors

void Fd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

namespace {

// Writes all of `data`, going on after a partial write; false with errno set
// when the system refuses.
bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- input

InUnit InUnit::file(int fd, std::string name) {
  InUnit u;
  u.fd_ = Fd(fd);
  u.name_ = std::move(name);
  return u;
}

InUnit InUnit::memory(std::string content, std::string name) {
  InUnit u;
  u.buf_ = std::move(content);
  u.name_ = std::move(name);
  return u;
}

bool InUnit::refill() {
  if (!fd_) return false;
  started_ = true;
  buf_.resize(chunk_);
  ssize_t n = 0;
  do n = ::read(fd_.get(), buf_.data(), buf_.size());
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    const int err = errno;
    buf_.clear();
    pos_ = 0;
    RunFailure f = system_failure(err, name_, "reading record " + std::to_string(nrec_ + 1));
    f.record = nrec_ + 1;
    throw f;
  }
  buf_.resize(static_cast<std::size_t>(n));
  pos_ = 0;
  return n > 0;
}

int InUnit::get() {
  if (pos_ >= buf_.size() && !refill()) return -1;
  return static_cast<unsigned char>(buf_[pos_++]);
}

int InUnit::peek() {
  if (pos_ >= buf_.size() && !refill()) return -1;
  return static_cast<unsigned char>(buf_[pos_]);
}

bool InUnit::next(std::string_view& record) {
  if (eof_) return false;
  line_.clear();
  bool any = false;  // a record has begun
  // Adds ordinary characters to the record, which holds at most kMaxLine.
  auto add = [&](const char* chars, std::size_t n) {
    if (line_.size() + n > kMaxLine) {
      RunFailure f(kDataFormat, kCodeLineTooLong, name_,
                   "reading record " + std::to_string(nrec_ + 1) + ", a line longer than " +
                       std::to_string(kMaxLine) + " characters");
      if (line_.find('\n') != std::string::npos || std::string_view(chars, n).find('\n') != std::string_view::npos)
        f.hint = kLineFeedHint;
      f.record = nrec_ + 1;
      throw f;
    }
    line_.append(chars, n);
  };
  while (true) {
    if (pos_ >= buf_.size() && !refill()) {
      eof_ = true;
      if (!any) return false;
      break;
    }
    // Everything up to the next CR or code 26 is ordinary.
    const char* from = buf_.data() + pos_;
    const char* end = buf_.data() + buf_.size();
    const char* p = from;
    while (p < end && *p != '\r' && *p != 26) ++p;
    if (p > from) {
      any = true;
      add(from, static_cast<std::size_t>(p - from));
      pos_ += static_cast<std::size_t>(p - from);
      continue;
    }
    ++pos_;
    if (*p == 26) {
      eof_ = true;
      if (!any) return false;
      break;
    }
    any = true;
    if (peek() == '\n') {
      get();
      break;
    }
    add("\r", 1);  // a lone CR
  }
  ++nrec_;
  if (line_.find('\n') != std::string::npos) saw_lf_ = true;
  record = line_;
  return true;
}

void InUnit::rewind() {
  if (fd_) {
    // A file not read yet is at its beginning already.
    if (started_ && ::lseek(fd_.get(), 0, SEEK_SET) < 0)
      throw system_failure(errno, name_, "rewinding " + name_);
    started_ = false;
    buf_.clear();
  }
  pos_ = 0;
  eof_ = false;
  nrec_ = 0;
  saw_lf_ = false;
}

// --------------------------------------------------------------- output

namespace {
// A file unit writes its text out when it holds this much.
constexpr std::size_t kFlushAt = 1u << 16;
}  // namespace

OutUnit OutUnit::file(int fd, std::string name) {
  OutUnit u(Mode::File, std::move(name));
  u.fd_ = Fd(fd);
  return u;
}

OutUnit OutUnit::memory(std::string name) { return OutUnit(Mode::Memory, std::move(name)); }

OutUnit OutUnit::console(std::FILE* f) {
  OutUnit u(Mode::Console, "CON");
  // Its text goes out whole at once: the stream needs no buffer of its own.
  if (f) std::setvbuf(f, nullptr, _IONBF, 0);
  else u.console_error_ = EBADF;
  u.console_ = f;
  return u;
}

OutUnit OutUnit::console_in_memory() { return OutUnit(Mode::Console, "CON"); }

OutUnit OutUnit::discard(std::string name) { return OutUnit(Mode::Discard, std::move(name)); }

void OutUnit::record(std::string_view rec) {
  if (mode_ == Mode::Discard) return;
  if (rec.empty()) rec = " ";
  written_ = true;
  if (mode_ == Mode::Console) {
    // Held until the statement's caller flushes the console, or raw text
    // follows: a message of several records goes out in one write.
    const char ctl = rec[0];
    if (ctl == '0') buf_ += "\r\n";
    else if (ctl == '1') buf_ += '\f';
    buf_.append(rec.substr(1));
    buf_ += "\r\n";
    return;
  }
  buf_.append(rec);
  buf_ += "\r\n";
  if (mode_ == Mode::File && buf_.size() >= kFlushAt) flush();
}

void OutUnit::raw(std::string_view text) {
  if (mode_ == Mode::Discard) return;
  written_ = true;
  buf_.append(text);
  if (mode_ == Mode::Console) flush();
}

void OutUnit::flush() {
  if (mode_ == Mode::Memory || buf_.empty()) return;
  if (mode_ == Mode::Console) {
    // A console in memory keeps its text.
    if (!console_ && console_error_ == 0) return;
    if (console_error_ == 0) {
      errno = 0;
      const bool ok = std::fwrite(buf_.data(), 1, buf_.size(), console_) == buf_.size() &&
                      std::fflush(console_) == 0;
      if (!ok) console_error_ = errno ? errno : EIO;
    }
    buf_.clear();
    return;
  }
  if (!fd_) return;
  const bool ok = write_all(fd_.get(), buf_.data(), buf_.size());
  const int err = errno;
  buf_.clear();
  if (!ok) throw system_failure(err ? err : EIO, name_, "writing " + name_);
}

void OutUnit::close() {
  flush();
  if (mode_ == Mode::File && fd_) {
    if (::close(fd_.release()) != 0 && errno != EINTR)
      throw system_failure(errno ? errno : EIO, name_, "closing " + name_);
  }
}

void OutUnit::rewind() {
  if (!written_) return;  // just opened: nothing to do
  buf_.clear();
  if (mode_ == Mode::File && fd_) {
    // What the file held is dropped: it is empty again, as when created.
    struct stat st {};
    if (::fstat(fd_.get(), &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd_.get(), 0) != 0)
      throw system_failure(errno, name_, "rewinding " + name_);
    ::lseek(fd_.get(), 0, SEEK_SET);
  }
  written_ = false;
}

// ---------------------------------------------------------------- units

namespace {
void check_unit(int n) {
  if (n < 0 || n >= Units::kUnits) throw std::logic_error("no such unit " + std::to_string(n));
}

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

std::string_view trim_name(std::string_view name) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

void check_name(std::string_view name, const std::string& where) {
  bool bad = name.empty();
  for (unsigned char c : name)
    if (c <= ' ' || c == 127) bad = true;
  if (bad) {
    RunFailure f(kFileName, kCodeBadName, std::string(name), where);
    f.hint = name_hint(name);
    throw f;
  }
}

InUnit& Units::in(int n) {
  check_unit(n);
  if (!in_[n]) throw RunFailure(kFileNotOpen, kCodeSystemBase, "UNIT " + std::to_string(n), "reading");
  return *in_[n];
}

OutUnit& Units::out(int n) {
  check_unit(n);
  if (!out_[n]) throw RunFailure(kFileNotOpen, kCodeSystemBase, "UNIT " + std::to_string(n), "writing");
  return *out_[n];
}

bool Units::is_open(int n) const {
  return n >= 0 && n < kUnits && (in_[n].has_value() || out_[n].has_value());
}

void Units::open_existing(int n, std::string_view raw, const std::string& where) {
  check_unit(n);
  const std::string name(trim_name(raw));
  check_name(name, where);
  // Opened without waiting: a FIFO at the name would wait for a writer for
  // ever. It is refused below; anything else reads as it would have.
  Fd fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) {
      const auto slash = name.rfind('/');
      const bool dir_ok = slash == std::string::npos || is_directory(name.substr(0, slash + 1));
      RunFailure f(kFileNotFound, dir_ok ? kCodeNotFound : kCodeNoDirectory, name, where);
      f.hint = name_hint(name);
      throw f;
    }
    throw system_failure(err, name, where);
  }
  struct stat st {};
  const bool known = ::fstat(fd.get(), &st) == 0;
  if (known && S_ISDIR(st.st_mode))
    throw system_failure(EISDIR, name, where + ": " + visible(name) + " is a folder, not a file");
  if (known && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)))
    throw system_failure(ENXIO, name, where + ": " + visible(name) + " is a FIFO or socket, not a file");
  if (!known || !S_ISREG(st.st_mode)) ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  in_[n] = InUnit::file(fd.release(), name);
  if (known) {
    in_[n]->identify(st.st_dev, st.st_ino);
    if (S_ISREG(st.st_mode)) in_[n]->expect(st.st_size);
  }
}

namespace {

// What the opening of a new file found at its name.
enum class Found { Nothing, RegularFile, Link, Other };

// Reserves the folder of `name` for this run: a lock on the folder that
// another run there takes too. A folder that cannot be locked (a file system
// without locks) is not reserved; the exclusive creation still keeps the
// files apart.
Fd lock_folder(const std::string& name, const std::string& where) {
  const auto slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash + 1);
  Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK)
      throw RunFailure(kFileInUse, kCodeSystemBase + EWOULDBLOCK, name,
                       where + ": another run in this folder is writing its files");
    fd.reset();
  }
  return fd;
}

}  // namespace

void Units::open_new(int n, std::string_view name, const std::string& where) {
  open_new({NewFile{n, name, where}});
}

void Units::open_new(std::initializer_list<NewFile> files) {
  struct Plan {
    int unit;
    std::string name;
    const std::string* where;
    Found found;
  };
  Plan plan[kUnits];
  std::size_t count = 0;
  for (const NewFile& nf : files) {
    check_unit(nf.unit);
    if (count == kUnits) throw std::logic_error("more new files than units");
    plan[count++] = {nf.unit, std::string(trim_name(nf.name)), &nf.where, Found::Nothing};
  }
  for (std::size_t i = 0; i < count; ++i) check_name(plan[i].name, *plan[i].where);
  if (count > 0 && !lock_) lock_ = lock_folder(plan[0].name, *plan[0].where);

  // Every check before the first file is touched.
  const uid_t euid = ::geteuid();
  for (std::size_t i = 0; i < count; ++i) {
    Plan& p = plan[i];
    struct stat st {};
    if (::lstat(p.name.c_str(), &st) != 0) continue;  // nothing there: made below
    p.found = S_ISREG(st.st_mode) ? Found::RegularFile : S_ISLNK(st.st_mode) ? Found::Link : Found::Other;
    // Through a link, the file it names.
    if (S_ISLNK(st.st_mode) && ::stat(p.name.c_str(), &st) != 0) continue;
    // Replacing a file that the run reads would lose the problem it reads.
    for (const auto& u : in_)
      if (u && u->reads(st.st_dev, st.st_ino))
        throw RunFailure(kFileInUse, kCodeSystemBase + EBUSY, p.name,
                         *p.where + ": that file is read by this run (" + visible(u->name()) + ")");
    if (S_ISDIR(st.st_mode))
      throw system_failure(EISDIR, p.name, *p.where + ": " + visible(p.name) + " is a folder, not a file");
    // A file the user may not write is not replaced, though the folder would
    // let it be removed. Its owner's write permission, or root, needs no asking.
    const bool surely_writable = euid == 0 || (st.st_uid == euid && (st.st_mode & S_IWUSR));
    if (!surely_writable && ::faccessat(AT_FDCWD, p.name.c_str(), W_OK, AT_EACCESS) != 0)
      throw system_failure(errno, p.name, *p.where);
  }

  for (std::size_t i = 0; i < count; ++i) {
    const Plan& p = plan[i];
    // Created empty, replacing the file of that name. A regular file is
    // removed and made anew rather than emptied in place: emptying it would
    // make the file system write it out at its closing, and the next run wait
    // for that. Made exclusively: should another run make the file between
    // the removal and the making, this run stops rather than write into it.
    // Where the folder refuses the removal, the file is emptied in place; a
    // device or a link is written through.
    // A symbolic link at the name is removed, never written through (a
    // dangling one neither).
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
    if ((p.found == Found::RegularFile || p.found == Found::Link) && ::unlink(p.name.c_str()) != 0 &&
        errno != ENOENT)
      flags |= O_TRUNC;
    else if (p.found == Found::Other)
      flags |= O_TRUNC;
    else
      flags |= O_EXCL;
    const int fd = ::open(p.name.c_str(), flags, 0666);
    if (fd < 0) {
      if (errno == EEXIST)
        throw RunFailure(kFileInUse, kCodeSystemBase + EEXIST, p.name,
                         *p.where + ": another run made this file at the same moment");
      throw system_failure(errno, p.name, *p.where);
    }
    out_[p.unit] = OutUnit::file(fd, p.name);
  }
}

void Units::attach(int n, InUnit u) {
  check_unit(n);
  in_[n] = std::move(u);
}

void Units::attach(int n, OutUnit u) {
  check_unit(n);
  out_[n] = std::move(u);
}

void Units::rewind(int n) {
  check_unit(n);
  if (in_[n]) in_[n]->rewind();
  if (out_[n]) out_[n]->rewind();
}

void Units::flush_all() {
  for (auto& u : out_)
    if (u) u->flush();
}

void Units::close_all() noexcept {
  for (auto& u : out_) {
    if (!u) continue;
    try {
      u->close();
    } catch (...) {
    }
  }
  for (auto& u : in_) u.reset();
  lock_.reset();
}

}  // namespace tolvan::rec
