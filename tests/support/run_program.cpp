/*
 * Runs the program under test through a shell and gives the tests byte-exact helpers for its
 * files. A run goes from a map of names to bytes, through a new temporary directory, back to a map
 * of what that directory holds afterwards, so a test can compare the two directly. Nothing is
 * shared between runs. Bytes are read and written in binary mode, which keeps CR LF endings
 * comparable.
 */
#include "support/run_program.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tolvan::testing {
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, with no error, so read_fixture checks
// existence first.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void spit(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

// Inside single quotes the shell takes every character literally except the quote itself, so that
// one closes, escapes and reopens: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

std::string visible(const std::string& line) {
  std::string v;
  // The unsigned type keeps bytes of 128 and above from turning negative and passing the control
  // test; they are copied unchanged, while byte 26 shows as \x1a.
  for (unsigned char c : line) {
    if (c == '\r') v += "\\r";
    else if (c == '\n') v += "\\n";
    else if (c == '\f') v += "\\f";
    else if (c < 32 || c == 127) { v += "\\x"; v += "0123456789abcdef"[c >> 4]; v += "0123456789abcdef"[c & 15]; }
    else v += static_cast<char>(c);
  }
  return v;
}

std::string line_at(const std::string& s, std::size_t pos) {
  // Searching from pos - 1 keeps a line feed at pos in the line it ends: in "ab\ncd\n", position 2
  // gives "ab\n" and position 3 gives "cd\n".
  const std::size_t b = s.rfind('\n', pos == 0 ? 0 : pos - 1);
  const std::size_t start = (b == std::string::npos || pos == 0) ? 0 : b + 1;
  const std::size_t e = s.find('\n', pos);
  return s.substr(start, e == std::string::npos ? std::string::npos : e - start + 1);
}

}  // namespace

std::optional<std::string> RunResult::file(const std::string& name) const {
  const auto it = files.find(name);
  if (it == files.end()) return std::nullopt;
  return it->second;
}

RunResult run_program(const std::map<std::string, std::string>& files, const std::string& args,
                      const std::string& console_input) {
  std::string templ = (fs::temp_directory_path() / "tolvan-e2e-XXXXXX").string();
  if (!::mkdtemp(templ.data())) throw std::runtime_error("cannot make a scratch directory");
  const fs::path dir = templ;
  for (const auto& [name, bytes] : files) {
    fs::create_directories((dir / name).parent_path());
    spit(dir / name, bytes);
  }
  spit(dir / ".console-in", console_input);
  // The arguments go in unquoted, so the shell splits them into words.
  const std::string cmd = "cd " + quote(dir.string()) + " && " + quote(TOLVAN_EXE) + " " + args +
                          " < .console-in > .console-out 2> .console-err";
  const int raw = std::system(cmd.c_str());
  RunResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.console = slurp(dir / ".console-out");
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    const std::string rel = fs::relative(entry.path(), dir).string();
    // The redirection files belong to the harness, so they stay out of the result; standard error
    // is dropped with them.
    if (rel.rfind(".console-", 0) == 0) continue;
    r.files[rel] = slurp(entry.path());
  }
  fs::remove_all(dir);
  return r;
}

std::string read_fixture(const std::string& relative) {
  const fs::path p = relative.empty() || relative[0] != '/' ? fs::path(TOLVAN_FIXTURES) / relative
                                                             : fs::path(relative);
  if (!fs::exists(p)) throw std::runtime_error("missing fixture " + p.string());
  return slurp(p);
}

::testing::AssertionResult same_bytes(const std::string& expected, const std::string& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  // When one string is a prefix of the other, i stops at the shorter length.
  std::size_t i = 0;
  while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) ++i;
  std::size_t line = 1, col = 1;
  for (std::size_t k = 0; k < i; ++k) {
    if (expected[k] == '\n') { ++line; col = 1; }
    else ++col;
  }
  auto r = ::testing::AssertionFailure();
  r << "first difference at record " << line << ", column " << col << " (byte " << i << ")\n"
    << "  expected: " << visible(line_at(expected, i)) << "\n"
    << "  actual:   " << visible(line_at(actual, i)) << "\n"
    << "  sizes: expected " << expected.size() << ", actual " << actual.size();
  return r;
}

std::string crlf(std::initializer_list<std::string> lines) {
  std::string s;
  for (const auto& l : lines) {
    s += l;
    s += "\r\n";
  }
  return s;
}

std::vector<std::string> split_records(const std::string& text) {
  std::vector<std::string> out;
  std::size_t b = 0;
  while (b < text.size()) {
    const std::size_t e = text.find("\r\n", b);
    // Text ending in CR LF yields no empty last record, and a lone line feed does not split.
    if (e == std::string::npos) {
      out.push_back(text.substr(b));
      break;
    }
    out.push_back(text.substr(b, e - b));
    b = e + 2;
  }
  return out;
}

std::string join_records(const std::vector<std::string>& recs, std::size_t count) {
  std::string s;
  for (std::size_t i = 0; i < recs.size() && i < count; ++i) s += recs[i] + "\r\n";
  return s;
}

}  // namespace tolvan::testing
