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
// losing the problem it reads.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tolvan::rec {

// The longest input line the reader accepts.
inline constexpr std::size_t kMaxLine = 131;

class InUnit {
 public:
  // A file unit reads the file through its own buffer: the stream is made
  // unbuffered.
  static InUnit file(std::FILE* f, std::string name);
  static InUnit memory(std::string content, std::string name);

  // The next record, or false at the end of the file. Throws RunFailure for a
  // line longer than kMaxLine or a hardware read error.
  bool next(std::string_view& record);
  void rewind();
  const std::string& name() const { return name_; }
  int records_read() const { return nrec_; }
  // Whether the unit reads the file of this device and inode number.
  bool reads(unsigned long long dev, unsigned long long ino) const {
    return identified_ && dev == dev_ && ino == ino_;
  }
  void identify(unsigned long long dev, unsigned long long ino) {
    dev_ = dev;
    ino_ = ino;
    identified_ = true;
  }

 private:
  int get();
  int peek();
  bool refill();

  struct Closer { void operator()(std::FILE* f) const { if (f) std::fclose(f); } };
  std::unique_ptr<std::FILE, Closer> f_;
  std::string name_;
  std::string buf_;
  std::size_t pos_ = 0;
  bool eof_ = false;  // code 26 or the physical end has been met
  std::string line_;
  int nrec_ = 0;
  unsigned long long dev_ = 0, ino_ = 0;
  bool identified_ = false;
};

class OutUnit {
 public:
  enum class Mode { File, Memory, Console, Discard };
  // A file at its beginning. The unit writes its whole buffer at once: the
  // stream is made unbuffered.
  static OutUnit file(std::FILE* f, std::string name);
  static OutUnit memory(std::string name);
  static OutUnit console(std::FILE* f);
  // A unit that takes records and keeps nothing: statements on it are not
  // even formatted.
  static OutUnit discard(std::string name);
  bool discards() const { return mode_ == Mode::Discard; }

  // Writes one record. On the console its first character is carriage
  // control: "0" skips a line, "1" begins a new page, anything else (a blank)
  // begins a new line.
  void record(std::string_view rec);
  // Console only: text as it stands (failure lines, the prompt).
  void raw(std::string_view text);
  void flush();   // throws RunFailure when the system refuses the write
  void close();   // flush and close; throws like flush
  void rewind();  // back to the beginning: what was written is dropped
  const std::string& name() const { return name_; }
  // Everything written to a memory unit.
  const std::string& contents() const { return buf_; }
  // A scratch buffer that a statement builds its record in.
  std::string& scratch() { return scratch_; }

 private:
  std::FILE* fp() const { return f_ ? f_.get() : console_; }

  struct Closer { void operator()(std::FILE* f) const { if (f) std::fclose(f); } };
  std::unique_ptr<std::FILE, Closer> f_;  // a file the unit owns
  std::FILE* console_ = nullptr;          // the console stream, not owned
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
  // Opens unit n on a new file, replacing one of the same name.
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
};

// The name with its trailing blanks dropped.
std::string_view trim_name(std::string_view name);
// Throws the "File name" failure when the name is empty or holds a blank or a
// control character.
void check_name(std::string_view name, const std::string& where);

}  // namespace tolvan::rec
