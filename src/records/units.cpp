/*
 * Reads and writes the records of numbered units. An input unit cuts records out of a buffer that
 * is refilled from its stream, or that holds the whole text of a memory unit. An output unit
 * gathers finished records in its buffer and hands them to the stream in flush. Units keeps
 * separate input and output slots under the same numbers, and compares file identities before it
 * makes a new file, so the files to be read must be opened first.
 */
#include "records/units.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "records/failure.h"

namespace tolvan::rec {

// ---------------------------------------------------------------- input

InUnit InUnit::file(std::FILE* f, std::string name) {
  InUnit u;
  // The unit reads in blocks of its own, so the stream needs no buffer. This has to come before
  // the first read on the stream.
  std::setvbuf(f, nullptr, _IONBF, 0);
  u.f_.reset(f);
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
  // A memory unit has no stream: the end of its text is the physical end, and buf_ stays whole for
  // a rewind.
  if (!f_) return false;
  buf_.resize(4096);
  const std::size_t n = std::fread(buf_.data(), 1, buf_.size(), f_.get());
  buf_.resize(n);
  pos_ = 0;
  // No bytes means either the end or a read error. When an error follows some bytes, those bytes
  // are used first.
  if (n == 0 && std::ferror(f_.get()))
    throw system_failure(errno ? errno : EIO, name_, "reading record " + std::to_string(nrec_ + 1));
  return n > 0;
}

int InUnit::get() {
  if (pos_ >= buf_.size() && !refill()) return -1;
  // Going through unsigned char keeps a byte of 128 or more apart from the -1 that marks the end.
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
    // Checked before the characters are added: a record of 131 passes, and one more character
    // throws.
    if (line_.size() + n > kMaxLine)
      throw RunFailure(kDataFormat, kCodeLineTooLong, name_,
                       "reading record " + std::to_string(nrec_ + 1) + ", a line longer than " +
                           std::to_string(kMaxLine) + " characters");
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
      // Back to the top, since the block may be used up: a record can run over several blocks.
      continue;
    }
    ++pos_;
    if (*p == 26) {
      // Characters before code 26 still make a last record; eof_ makes the next call return false.
      eof_ = true;
      if (!any) return false;
      break;
    }
    any = true;
    // peek may refill buf_, so a CR at the end of one block still meets its LF in the next. The
    // pointers into the old block are not valid after this call.
    if (peek() == '\n') {
      get();
      break;
    }
    add("\r", 1);  // a lone CR
  }
  ++nrec_;
  // The record is a view of line_, so it holds only until the next call overwrites it.
  record = line_;
  return true;
}

void InUnit::rewind() {
  // Only a file unit drops its buffer, which can be read again from the stream. For a memory unit
  // the buffer is the text itself.
  if (f_) {
    std::rewind(f_.get());
    buf_.clear();
  }
  pos_ = 0;
  eof_ = false;
  nrec_ = 0;
}

// --------------------------------------------------------------- output

namespace {
// A file unit writes its text out when it holds this much.
constexpr std::size_t kFlushAt = 1u << 16;
}  // namespace

OutUnit OutUnit::file(std::FILE* f, std::string name) {
  OutUnit u;
  std::setvbuf(f, nullptr, _IONBF, 0);
  u.f_.reset(f);
  u.mode_ = Mode::File;
  u.name_ = std::move(name);
  return u;
}

OutUnit OutUnit::memory(std::string name) {
  OutUnit u;
  u.mode_ = Mode::Memory;
  u.name_ = std::move(name);
  return u;
}

OutUnit OutUnit::console(std::FILE* f) {
  OutUnit u;
  // Every record goes out whole at once: the stream needs no buffer of its own.
  if (f) std::setvbuf(f, nullptr, _IONBF, 0);
  u.console_ = f;
  u.mode_ = Mode::Console;
  u.name_ = "CON";
  return u;
}

OutUnit OutUnit::discard(std::string name) {
  OutUnit u;
  u.mode_ = Mode::Discard;
  u.name_ = std::move(name);
  return u;
}

void OutUnit::record(std::string_view rec) {
  if (mode_ == Mode::Discard) return;
  // The console branch takes rec[0] and substr(1), so the record must have at least one character.
  if (rec.empty()) rec = " ";
  written_ = true;
  if (mode_ == Mode::Console) {
    // The control character itself is not shown: "0ABC" goes out as an empty line and then ABC, "
    // ABC" as ABC alone.
    const char ctl = rec[0];
    if (ctl == '0') buf_ += "\r\n";
    else if (ctl == '1') buf_ += '\f';
    buf_.append(rec.substr(1));
    buf_ += "\r\n";
    flush();
    return;
  }
  buf_.append(rec);
  buf_ += "\r\n";
  // Tested after a whole record is added, so this flush does not split a record between two
  // writes.
  if (mode_ == Mode::File && buf_.size() >= kFlushAt) flush();
}

void OutUnit::raw(std::string_view text) {
  if (mode_ == Mode::Discard) return;
  written_ = true;
  buf_.append(text);
  if (mode_ == Mode::Console) flush();
}

void OutUnit::flush() {
  std::FILE* f = fp();
  // A memory unit keeps its text here, since buf_ is what contents() returns.
  if (mode_ == Mode::Memory || !f || buf_.empty()) return;
  // Cleared so that an older error number is not reported; if the write fails without setting one,
  // EIO stands in.
  errno = 0;
  const std::size_t n = std::fwrite(buf_.data(), 1, buf_.size(), f);
  const bool ok = n == buf_.size() && std::fflush(f) == 0;
  // Dropped even when the write was refused, so that a later flush or close does not send the same
  // text again.
  buf_.clear();
  if (!ok) throw system_failure(errno ? errno : EIO, name_, "writing " + name_);
}

void OutUnit::close() {
  flush();
  if (mode_ == Mode::File && f_) {
    // The stream is gone after fclose even when that fails, so ownership is given up first and it
    // cannot be closed twice.
    std::FILE* f = f_.release();
    errno = 0;
    if (std::fclose(f) != 0) throw system_failure(errno ? errno : EIO, name_, "closing " + name_);
  }
}

void OutUnit::rewind() {
  if (!written_) return;  // just opened: nothing to do
  buf_.clear();
  if (mode_ == Mode::File && f_) {
    // What the file held is dropped: it is empty again, as when created.
    std::fflush(f_.get());
    struct stat st {};
    // Only a regular file is cut to length zero; a device or pipe has no length to cut.
    if (::fstat(fileno(f_.get()), &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fileno(f_.get()), 0) != 0)
      throw system_failure(errno, name_, "rewinding " + name_);
    // Cutting the file does not move the write position. Without this step the next record would
    // land at the old offset, after a gap of zero bytes.
    std::rewind(f_.get());
  }
  written_ = false;
}

// ---------------------------------------------------------------- units

namespace {
void check_unit(int n) {
  // A wrong unit number is a mistake in the program, not a failure of the run, hence another
  // exception type.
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
  // As unsigned values, bytes from 128 up pass, so names with UTF-8 letters are accepted.
  for (unsigned char c : name)
    if (c <= ' ' || c == 127) bad = true;
  if (bad) throw RunFailure(kFileName, kCodeBadName, std::string(name), where);
}

InUnit& Units::in(int n) {
  check_unit(n);
  // A number open only for output fails here too, because the two tables are separate.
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
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) {
      const auto slash = name.rfind('/');
      // The slash is kept so that "/x" tests "/" and not an empty path. For "data/in" the code is
      // 1032 if "data/" is a folder, otherwise 1033.
      const bool dir_ok = slash == std::string::npos || is_directory(name.substr(0, slash + 1));
      throw RunFailure(kFileNotFound, dir_ok ? kCodeNotFound : kCodeNoDirectory, name, where);
    }
    throw system_failure(err, name, where);
  }
  struct stat st {};
  const bool known = ::fstat(fileno(f), &st) == 0;
  // On Linux fopen can open a folder for reading, so it is turned away here, before a read fails.
  if (known && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    throw system_failure(EISDIR, name, where);
  }
  in_[n] = InUnit::file(f, name);
  // Device and inode let open_new recognise this file under another path or through a link.
  if (known) in_[n]->identify(st.st_dev, st.st_ino);
}

void Units::open_new(int n, std::string_view raw, const std::string& where) {
  check_unit(n);
  const std::string name(trim_name(raw));
  check_name(name, where);
  // Replacing a file that the run reads would lose the problem it reads.
  struct stat st {};
  // stat follows links, so a link to an input file is caught as well. A name that does not exist
  // yet has nothing to compare.
  if (::stat(name.c_str(), &st) == 0)
    for (const auto& u : in_)
      if (u && u->reads(st.st_dev, st.st_ino))
        throw RunFailure(kFileInUse, kCodeSystemBase + EBUSY, name,
                         where + ": that file is read by this run (" + u->name() + ")");
  // Created empty, replacing the file of that name. A regular file is removed
  // and made anew rather than emptied in place: emptying it would make the
  // file system write it out at its closing, and the next run wait for that.
  // Should the removal be refused, the opening below empties the file or
  // reports the refusal.
  struct stat lst {};
  // lstat looks at the name itself: a symbolic link is not removed, and the opening below goes
  // through it.
  if (::lstat(name.c_str(), &lst) == 0 && S_ISREG(lst.st_mode)) ::unlink(name.c_str());
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw system_failure(errno, name, where);
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    // Saved first, because close may change errno.
    const int err = errno;
    ::close(fd);
    throw system_failure(err, name, where);
  }
  out_[n] = OutUnit::file(f, name);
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
  // Both slots of a number may be filled, and then both go back to the beginning.
  if (in_[n]) in_[n]->rewind();
  if (out_[n]) out_[n]->rewind();
}

void Units::flush_all() {
  // The first refusal ends the loop by its exception; units after it keep their text unwritten.
  for (auto& u : out_)
    if (u) u->flush();
}

void Units::close_all() noexcept {
  for (auto& u : out_) {
    if (!u) continue;
    // Each unit has its own try, so a refusal on one does not keep the next from closing, and no
    // exception leaves this noexcept function.
    try {
      u->close();
    } catch (...) {
    }
  }
  // Input units are removed, while output units stay in their slots, so the text of a memory unit
  // can still be fetched.
  for (auto& u : in_) u.reset();
}

}  // namespace tolvan::rec
