#pragma once
// Units: the run files and the console, by number. A unit is opened once,
// either as an existing file to be read or as a new file (created empty,
// replacing any file of that name), and stays open to the end of the run.
//
// Input records end only at the pair CR LF; a lone CR or LF is an ordinary
// character. Code 26, or the physical end, ends the file, and a last line
// without CR LF is still a record. Output records end with CR LF, and a
// record without characters is written as one blank. On the console the
// first character of a record is carriage control instead.
//
// A new file is created empty and replaces an existing one of the same name.
// A file that the run reads is never replaced: the run stops instead of
// losing the problem it reads. Nor is a file the user may not write, nor a
// folder. The new files of a run are checked together before the first is
// made, and each is made exclusively, so that two runs in one folder never
// write into the same file.

#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tolvan::rec {

// The longest input line the reader accepts.
inline constexpr std::size_t kMaxLine = 131;

// An owned file descriptor, closed with its owner.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(o.release()) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

class InUnit {
 public:
  // A file unit reads the open file descriptor through its own buffer and
  // closes it.
  static InUnit file(int fd, std::string name);
  static InUnit memory(std::string content, std::string name);

  // The next record, or false at the end of the file. Throws RunFailure for a
  // line longer than kMaxLine or a hardware read error.
  bool next(std::string_view& record);
  void rewind();
  const std::string& name() const { return name_; }
  int records_read() const { return nrec_; }
  // Whether a record read so far held a line feed (a file whose lines end in
  // LF alone reads as one long record).
  bool saw_line_feed() const { return saw_lf_; }
  // Whether the unit reads the file of this device and inode number.
  bool reads(unsigned long long dev, unsigned long long ino) const {
    return identified_ && dev == dev_ && ino == ino_;
  }
  void identify(unsigned long long dev, unsigned long long ino) {
    dev_ = dev;
    ino_ = ino;
    identified_ = true;
  }
  // The size the file had when it was opened: its bytes are read in pieces
  // of about that size (at most 4096), one piece for most input files.
  void expect(long long size) { chunk_ = size >= 0 && size < 4095 ? static_cast<std::size_t>(size) + 1 : 4096; }

 private:
  int get();
  int peek();
  bool refill();

  Fd fd_;
  std::string name_;
  std::string buf_;
  std::size_t pos_ = 0;
  std::size_t chunk_ = 4096;
  bool started_ = false;  // the file has been read from
  bool eof_ = false;  // code 26 or the physical end has been met
  std::string line_;
  int nrec_ = 0;
  bool saw_lf_ = false;
  unsigned long long dev_ = 0, ino_ = 0;
  bool identified_ = false;
};

class OutUnit {
 public:
  enum class Mode { File, Memory, Console, Discard };
  // A file at its beginning, on an open file descriptor that the unit closes.
  // The unit writes its whole buffer at once.
  static OutUnit file(int fd, std::string name);
  static OutUnit memory(std::string name);
  // The console on a stream (made unbuffered), or none: a console that
  // cannot be written (standard output closed).
  static OutUnit console(std::FILE* f);
  // A console whose text is kept in memory (contents()).
  static OutUnit console_in_memory();
  // A unit that takes records and keeps nothing: statements on it are not
  // even formatted.
  static OutUnit discard(std::string name);
  bool discards() const { return mode_ == Mode::Discard; }

  // Writes one record. On the console its first character is carriage
  // control: "0" skips a line, "1" begins a new page, anything else (a blank)
  // begins a new line.
  void record(std::string_view rec);
  // Console only: text as it stands (failure lines, the prompt). It goes out
  // at once, with the records before it.
  void raw(std::string_view text);
  // Writes out what the unit holds; throws RunFailure when the system refuses
  // the write. The console never throws: a console that cannot be written
  // drops its text and keeps the system's error number (console_error).
  void flush();
  void close();   // flush and close; throws like flush
  void rewind();  // back to the beginning: what was written is dropped
  const std::string& name() const { return name_; }
  // Everything written to a memory unit.
  const std::string& contents() const { return buf_; }
  // Everything written to a memory unit, moved out: the unit is left empty.
  std::string take_contents() { return std::move(buf_); }
  // Room for n bytes of text, taken at once.
  void reserve(std::size_t n) { buf_.reserve(n); }
  // The system's error number of the first refused console write, or 0.
  int console_error() const { return console_error_; }
  // A scratch buffer that a statement builds its record in.
  std::string& scratch() { return scratch_; }

 private:
  OutUnit(Mode mode, std::string name) : mode_(mode), name_(std::move(name)) {}

  Fd fd_;                        // a file the unit owns
  std::FILE* console_ = nullptr; // the console stream, not owned
  int console_error_ = 0;
  Mode mode_ = Mode::Memory;
  std::string name_;
  std::string buf_;
  std::string scratch_;
  bool written_ = false;
};

class Units {
 public:
  static constexpr int kUnits = 10;

  InUnit& in(int n);
  OutUnit& out(int n);
  bool is_open(int n) const;

  // Opens unit n on an existing file to be read. Trailing blanks of the name
  // are not part of it. `where` says what the run was doing, for a failure.
  void open_existing(int n, std::string_view name, const std::string& where);
  // A new file for unit `unit`.
  struct NewFile {
    int unit;
    std::string_view name;
    std::string where;
  };
  // Opens units on new files, each replacing the file of its name. Every
  // file is checked before the first is made: a file the run reads, a folder,
  // or a file the user may not write stops the run with nothing touched. The
  // folder is reserved for this run while its units are open; a second run
  // there stops ("File in use"), and so does a run that finds one of its new
  // files made by another at the same moment.
  void open_new(std::initializer_list<NewFile> files);
  void open_new(int n, std::string_view name, const std::string& where);
  void attach(int n, InUnit u);
  void attach(int n, OutUnit u);
  void rewind(int n);
  // Writes out everything that output units hold; throws on a refusal.
  void flush_all();
  // Closes every unit. After a failure nothing more is reported.
  void close_all() noexcept;

 private:
  std::optional<InUnit> in_[kUnits];
  std::optional<OutUnit> out_[kUnits];
  Fd lock_;  // the folder of the new files, locked while they are written
};

// The name with its trailing blanks dropped.
std::string_view trim_name(std::string_view name);
// Throws the "File name" failure when the name is empty or holds a blank or a
// control character.
void check_name(std::string_view name, const std::string& where);

}  // namespace tolvan::rec
