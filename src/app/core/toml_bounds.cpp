#include "app/core/toml_bounds.h"

#include <cstring>
#include <stdexcept>
#include <vector>

namespace tolvan::app {

namespace {

std::string limit_text(std::size_t n) { return std::to_string(n); }

// One pass over the text: strings and comments skipped, keys counted in
// their parts, arrays and inline tables in their nesting, lines in their
// bytes; the first thing beyond a bound in the text is the one said.
class Scan {
 public:
  explicit Scan(std::string_view text) : t_(text) {}

  std::optional<TomlBeyond> run() {
    // Where a key may begin: the start of a line outside any value, and
    // after the "{" or a "," of an inline table.
    bool key_expected = true;
    while (i_ < t_.size()) {
      const char c = t_[i_];
      if (c == '\n') {
        if (!newline()) return beyond_;
        key_expected = open_.empty() || open_.back() == '{';
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r') {
        ++i_;
        continue;
      }
      if (c == '#') {
        while (i_ < t_.size() && t_[i_] != '\n') ++i_;
        continue;
      }
      if (key_expected) {
        key_expected = false;
        if (open_.empty() && c == '[') {
          // A table header, [name] or [[name]]; its closing brackets close
          // nothing.
          ++i_;
          if (i_ < t_.size() && t_[i_] == '[') ++i_;
          const int at = line_;
          if (key_parts() > kTomlKeyParts)
            return TomlBeyond{at, "a table header of more than " + limit_text(kTomlKeyParts) + " dotted parts"};
          if (!ok_) return beyond_;
          continue;
        }
        const int at = line_;
        if (key_parts() > kTomlKeyParts)
          return TomlBeyond{at, "a key of more than " + limit_text(kTomlKeyParts) + " dotted parts"};
        if (!ok_) return beyond_;
        continue;
      }
      if (c == '"' || c == '\'') {
        // Not closed: the library refuses the text there, before anything
        // deeper.
        if (!skip_string()) return beyond_;
        continue;
      }
      if (c == '[' || c == '{') {
        open_.push_back(c);
        if (open_.size() > static_cast<std::size_t>(kTomlNesting))
          return TomlBeyond{line_, "arrays and inline tables nested more than " + limit_text(kTomlNesting) + " deep"};
        key_expected = c == '{';
        ++i_;
        continue;
      }
      if (c == ']' || c == '}') {
        if (!open_.empty()) open_.pop_back();
        ++i_;
        continue;
      }
      if (c == ',') key_expected = !open_.empty() && open_.back() == '{';
      ++i_;
    }
    if (!line_within(t_.size())) return beyond_;
    return std::nullopt;
  }

 private:
  // Whether the line that ends here (before its line end) is within the bound.
  bool line_within(std::size_t end) {
    std::size_t bytes = end - line_start_;
    if (bytes > 0 && end < t_.size() && t_[end - 1] == '\r') --bytes;
    if (bytes <= kTomlLineBytes) return true;
    beyond_ = TomlBeyond{line_, "a line of " + std::to_string(bytes) + " bytes: a line holds at most " +
                                    limit_text(kTomlLineBytes)};
    return false;
  }

  // Past the line end at i_; false when the line is too long.
  bool newline() {
    if (!line_within(i_)) return false;
    ++i_;
    ++line_;
    line_start_ = i_;
    return true;
  }

  void skip_blanks() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t')) ++i_;
  }

  // The parts of the key that begins here, counted up to one beyond the
  // bound; a bare part is anything up to a character that ends one, so that
  // no part the library would take is missed.
  int key_parts() {
    int parts = 0;
    while (parts <= kTomlKeyParts) {
      skip_blanks();
      if (i_ >= t_.size()) break;
      if (t_[i_] == '"' || t_[i_] == '\'') {
        if (!skip_string()) {
          ok_ = false;
          break;
        }
      } else {
        const std::size_t from = i_;
        while (i_ < t_.size() && !std::strchr(" \t.=#\r\n,{}[]\"'", t_[i_])) ++i_;
        if (i_ == from) break;
      }
      ++parts;
      skip_blanks();
      if (i_ >= t_.size() || t_[i_] != '.') break;
      ++i_;
    }
    return parts;
  }

  // Past the string that begins here: basic ("...", with escapes), literal
  // ('...'), and either of them multi-line (three quotes). False when it is
  // not closed.
  bool skip_string() {
    const char q = t_[i_];
    const bool multi = t_.compare(i_, 3, std::string(3, q)) == 0;
    i_ += multi ? 3 : 1;
    while (i_ < t_.size()) {
      const char c = t_[i_];
      if (c == '\\' && q == '"' && !(i_ + 1 < t_.size() && t_[i_ + 1] == '\n')) {
        i_ += 2;
        continue;
      }
      if (c == '\n') {
        if (!multi || !newline()) return false;
        continue;
      }
      if (c == q && (!multi || t_.compare(i_, 3, std::string(3, q)) == 0)) {
        i_ += multi ? 3 : 1;
        // Up to two quotes more end a multi-line string's text.
        for (int k = 0; multi && k < 2 && i_ < t_.size() && t_[i_] == q; ++k) ++i_;
        return true;
      }
      ++i_;
    }
    return false;
  }

  std::string_view t_;
  std::size_t i_ = 0;
  std::size_t line_start_ = 0;
  int line_ = 1;
  std::optional<TomlBeyond> beyond_;
  bool ok_ = true;
  std::vector<char> open_;  // the "[" and "{" of the values open
};

}  // namespace

std::optional<TomlBeyond> toml_beyond_bounds(std::string_view text) {
  return Scan(text).run();
}

void refuse_beyond_toml_bounds(std::string_view text, const std::string& file) {
  if (const auto b = toml_beyond_bounds(text)) throw std::runtime_error(file + ":" + std::to_string(b->line) + ": " + b->what);
}

std::optional<toml::table> toml_within_bounds(const std::string& text) {
  if (toml_beyond_bounds(text)) return std::nullopt;
  try {
    return toml::parse(text);
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
}

}  // namespace tolvan::app
