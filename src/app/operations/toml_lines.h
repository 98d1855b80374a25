#pragma once
// The byte offsets of a TOML text's lines, and the parser's positions in it
// (1-based lines, columns counted in characters) as byte offsets: where an
// edit of the text in place finds a value or a line.
#include <cstddef>
#include <string_view>
#include <vector>

namespace tolvan::app {

class TomlLines {
 public:
  explicit TomlLines(std::string_view t) : t_(t) {
    starts_.push_back(0);
    for (std::size_t i = 0; i < t.size(); ++i)
      if (t[i] == '\n') starts_.push_back(i + 1);
  }
  // The byte at a line and column of the parser (the end of the text for a
  // line beyond it).
  std::size_t offset(std::size_t line, std::size_t column) const {
    if (line == 0 || line > starts_.size()) return t_.size();
    std::size_t at = starts_[line - 1];
    for (std::size_t c = 1; c < column && at < t_.size() && t_[at] != '\n'; ++c) {
      ++at;
      while (at < t_.size() && (static_cast<unsigned char>(t_[at]) & 0xC0) == 0x80) ++at;
    }
    return at;
  }
  // The first byte of line n (1-based) and the byte after its line end.
  std::size_t begin(std::size_t n) const { return starts_[n - 1]; }
  std::size_t end(std::size_t n) const { return n < starts_.size() ? starts_[n] : t_.size(); }
  std::size_t count() const { return starts_.size(); }
  std::string_view text() const { return t_; }

 private:
  std::string_view t_;
  std::vector<std::size_t> starts_;
};

}  // namespace tolvan::app
